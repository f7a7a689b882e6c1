// timeout: 120
// The page's web process is killed twice (the companion kills it when the script
// asks): the first time the window loads the page again and logs why, and this
// script runs again in the new page; the second time, soon after, the window
// shows a plain message instead of reloading in a loop.
const logFile = E2E.home + "/.local/share/com.halvorn.quorvex/logs/quorvex.log";
const ends = async () => ((await readFile(logFile)) ?? "").split("\n").filter((line) => line.includes("Web process ended"));

await waitForRole("navigation", "Main");
const logged = await ends();
if (logged.length === 0) {
  await shot("before");
  log("end the web process");
  await sleep(60000);  // the page ends here
  check("the web process was ended", false, null);
} else {
  check("the end is logged with its reason, and the page reloaded", logged.length === 1 &&
        /^\[[-0-9]+\]\[[:0-9]+\]\[quorvex_lib\]\[WARN\] Web process ended: the web process crashed; reloading the page$/.test(logged[0]), logged);
  const settings = await invoke("get_settings");
  check("the reloaded page reaches the native side", settings.theme === "system", settings);
  await click("button", "Open settings");
  await waitForRole("dialog", "SETTINGS");
  await shot("reloaded");
  await expectPageEnd();
  log("end the web process");
  await sleep(60000);
  check("the web process was ended again", false, null);
}
