// After a restart the conversion is still in the history; the view starts empty.
await waitForRole("heading", "CONVERSION SETTINGS");
const entries = JSON.parse(localStorage.getItem("quorvex-history") ?? "null")?.state.entries ?? [];
check("history kept over the restart", entries.length === 1 && entries[0].inputName === "storm.jpg" &&
      entries[0].outputPath === E2E.home + "/out/storm.webp" && entries[0].newSize > 0, entries);
check("the output is still there", (await fileInfo(E2E.home + "/out/storm.webp")).isFile, null);
check("no image loaded after a start", byText("Drop your image here!") !== null, null);
await click("button", "HISTORY");
await sleep(300);
await shot("history");

// The next start has no default folder, so the save dialog is asked (convert.4.js).
const settings = await invoke("get_settings");
await invoke("save_settings", { settings: { ...settings, defaultOutputDir: null } });
check("default folder cleared", (await readSettings())?.defaultOutputDir == null, await readSettings());
