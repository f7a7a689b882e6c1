// The second run of harness: same HOME, no argument.
await waitForSelector("#root > *");
check("no argument this time", E2E.args.length === 0 && E2E.phase === 2, E2E);
check("settings kept over the restart", (await readSettings())?.theme === "dark", await readSettings());
check("copy kept over the restart", (await fileInfo(E2E.home + "/copy.jpg")).isFile, null);
check("a fresh dialog queue", (await post({ kind: "dialog.open", options: {} })) === null, null);
await shot("restarted");

// Finding and acting on the page itself.
const batch = await click("button", /^batch process$/i);
await waitUntil(() => batch.getAttribute("aria-current") === "page", "the batch view to be current");
await click("button", "Open settings");
const settingsWindow = await waitForRole("dialog", "SETTINGS");
await shot("settings-open");
await click("button", "Close settings");
await waitUntil(() => !settingsWindow.isConnected || !byRole("dialog", "SETTINGS"), "the settings window to close");
check("text found", byText(/^batch process$/i) !== null && byText("no such text") === null, null);

// Typing reaches the page's listeners as a user's typing does.
const field = document.createElement("label");
field.innerHTML = 'Scratch <input id="e2e-scratch">';
document.body.append(field);
let typed = "";
field.querySelector("input").addEventListener("input", (event) => { typed = event.target.value; });
await typeInto("Scratch", "hello");
check("typed into a labelled input", typed === "hello", typed);
field.remove();
