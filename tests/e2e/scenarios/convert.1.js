// The first start: the user sets a default output folder. The settings window
// stands in here as a settings save; the page reads the folder when it starts
// next (convert.2.js), so no save dialog is needed there.
await waitForRole("heading", "CONVERSION SETTINGS");
await waitForText("Drop your image here!");
check("nothing loaded at first", byText("No image selected") !== null, null);
await shot("empty");

const settings = await invoke("get_settings");
await invoke("save_settings", { settings: { ...settings, defaultOutputDir: E2E.home + "/out/" } });
check("default folder stored", (await readSettings())?.defaultOutputDir === E2E.home + "/out/", await readSettings());
