// args: "$CORPUS/photos/dragonfly.jpg"
// The harness itself, and the smallest example of a scenario with a restart:
// the dialog double, the test-only file services and a screenshot, then
// settings saved here that the second phase (harness.2.js) reads back.
const photo = E2E.args[0];
await waitForSelector("#root > *");
check("started with the photo", E2E.args.length === 1 && (await fileInfo(photo)).isFile, E2E.args);

// The open and save dialogs answer in order from the queue; an empty queue cancels.
await dialogs.answer([photo, photo], E2E.home + "/out", null, E2E.home + "/saved.webp");
const picked = await post({ kind: "dialog.open", options: { multiple: true, title: "Pick" } });
check("open with several", JSON.stringify(picked) === JSON.stringify([photo, photo]), picked);
const folder = await post({ kind: "dialog.open", options: { directory: true } });
check("open a folder", folder === E2E.home + "/out", folder);
check("cancelled open", (await post({ kind: "dialog.open", options: {} })) === null, null);
check("save", (await post({ kind: "dialog.save", options: { defaultPath: "a.webp" } })) === E2E.home + "/saved.webp", null);
check("nothing queued: cancelled", (await post({ kind: "dialog.save", options: {} })) === null, null);
await post({ kind: "dialog.message", title: "Done", message: "All converted" });
const asked = await dialogs.asked();
check("dialogs recorded in order", asked.map((d) => d.kind).join() === "open,open,open,save,save,message" &&
      asked[0].title === "Pick" && asked[0].multiple && asked[1].directory && asked[3].defaultPath === "a.webp" &&
      asked[5].message === "All converted", asked);

// Files and images through the native side.
const info = await imageInfo(photo);
check("image size", info.width > 0 && info.height > 0 && info.format.length > 0, info);
check("missing file", !(await fileInfo(E2E.home + "/none.png")).exists, null);
await copyFile(photo, E2E.home + "/copy.jpg");
const copied = await imageInfo(E2E.home + "/copy.jpg");
check("copied file", copied.width === info.width && copied.height === info.height, copied);
check("folder listing", (await listDir(E2E.home)).includes("copy.jpg"), await listDir(E2E.home));

// Settings written now must be there after the restart.
check("no settings file yet", (await readSettings()) === null, await settingsPath());
const settings = await invoke("get_settings");
await invoke("save_settings", { settings: { ...settings, theme: "dark" } });
check("settings file written", (await readSettings())?.theme === "dark", await readSettings());

const path = await shot("started");
check("screenshot written", (await fileInfo(path)).size > 0, path);
