// args: "$HOME/Pictures/red.png"
// The shell around the page: command calls, events, the security policy, local
// files and their scopes, and a file dropped onto the window from another
// window (frame.sh prepares the files and drags). The program was started with
// $HOME/Pictures/red.png as its argument; a file outside every allowed folder
// lies at $HOME/../outside/secret.png and a link to it at $HOME/link.png.
const HOME = E2E.home;
const rejection = async (message) => {
  try { await post(message); return null; } catch (e) { return String(e && e.message !== undefined ? e.message : e); }
};
const loads = (src) => new Promise((resolve) => {
  const image = new Image();
  image.onload = () => resolve(true);
  image.onerror = () => resolve(false);
  image.src = src;
});
const assetUrl = (path) => "quorvex-asset://localhost/" + encodeURIComponent(path);

// The page has rendered its interface.
for (let i = 0; i < 50 && document.getElementById("root").children.length === 0; i++) {
  await new Promise((r) => setTimeout(r, 100));
}
check("page rendered", document.getElementById("root").children.length > 0, document.body.innerHTML.slice(0, 200));
check("pre-render script ran (its hash is in the policy)",
      /\b(dark|light)\b/.test(document.documentElement.className), document.documentElement.className);

// A command call reaches the native table and comes back as JSON text.
const stats = await post({ kind: "invoke", cmd: "get_session_stats", args: {} });
check("get_session_stats", stats === "[0,0]", stats);
const initial = HOME + "/Pictures/red.png";
check("unknown command", (await rejection({ kind: "invoke", cmd: "convert_images", args: {} })) ===
      "Command convert_images not found", null);
check("service outside the permission list",
      (await rejection({ kind: "fs.writeFile", path: "/tmp/x" })) === "Command fs.writeFile not allowed by ACL", null);

// Events from native code reach the page's bridge (recorded on their way).
const events = [];
const bridge = window.__QUORVEX_BRIDGE__;
window.__QUORVEX_BRIDGE__ = { receive: (name, payload) => { events.push([name, payload]); bridge && bridge.receive(name, payload); } };
const home = HOME;
const waitForEvent = async (name, seconds) => {
  for (let i = 0; i < seconds * 10 && !events.some(([n]) => n === name); i++) await new Promise((r) => setTimeout(r, 100));
  return events.find(([n]) => n === name);
};
const batch = JSON.parse(await post({ kind: "invoke", cmd: "convert_batch",
  args: { request: { inputPaths: [], outputDir: home + "/out", options: {} } } }));
check("event delivered", await waitForEvent("conversion-complete", 5), { events, batch });

// The security policy: injected inline script does not run, the styled nonce is fresh.
window.__injected = false;
const injected = document.createElement("script");
injected.textContent = "window.__injected = true;";
document.head.appendChild(injected);
check("inline script without hash blocked", window.__injected === false, null);
const style = document.querySelector("style[nonce]");
check("style nonce filled in", style && /^[0-9]+$/.test(style.nonce), style && style.nonce);

// Local files: inside the folders they load, outside (also through a link) they do not.
check("asset inside scope loads", await loads(assetUrl(initial)), initial);
check("asset outside scope refused", !(await loads(assetUrl(home + "/../outside/secret.png"))), null);
check("asset through a link out refused", !(await loads(assetUrl(home + "/link.png"))), null);
const listing = await post({ kind: "fs.readDir", path: home + "/Pictures" });
check("folder listing", listing.some((e) => e.name === "red.png" && e.isFile && !e.isDirectory), listing);
check("folder listing outside refused", (await rejection({ kind: "fs.readDir", path: home + "/../outside" })) !== null, null);
check("opener refuses local paths", /^Not allowed to open url/.test(await rejection({ kind: "opener.openUrl", url: "file:///etc/passwd" })), null);
check("no new windows", window.open("https://example.invalid/") === null, null);

// The runner drags $HOME/Pictures/red.png from another window onto this one:
// the page hears of it with the real path, and the web view stays on the page.
const drop = await waitForEvent("drag-drop", 45);
check("drop delivered with its path", drop && drop[1].paths.length === 1 && drop[1].paths[0] === initial &&
      typeof drop[1].position.x === "number", events.filter(([n]) => n.startsWith("drag")));
const enter = events.find(([n]) => n === "drag-enter");
// The enter and over events depend on how many pointer moves a busy machine
// lets through (a drop may follow the enter before its data is there, leaving
// its path list empty); they must never be wrong or come after the drop.
check("drag-enter before the drop", !enter || (events.indexOf(enter) < events.indexOf(drop) &&
      (enter[1].paths.length === 0 || enter[1].paths[0] === initial)), enter);
check("drag-over with a position", events.every(([n, p]) => n !== "drag-over" || typeof p.position.y === "number"), null);
check("still on the page", location.href.startsWith("quorvex://localhost/"), location.href);
window.__QUORVEX_BRIDGE__ = bridge;
