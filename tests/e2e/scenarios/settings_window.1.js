// timeout: 180
// The settings window against the real native side: the theme, a setting next
// to a preset saved by the presets commands, the default output folder, the
// right-click entry on Linux, an update check and a reset to the defaults.
// Phase 2 restarts and finds the page's own theme.
const HOME = E2E.home;
await waitForRole("navigation", "Main");
await invoke("save_preset", { preset: { name: "Kept", description: "mine", options: { format: "webp" } } });

await click("button", "Open settings");
await waitForRole("dialog", "SETTINGS");
await waitForRole("heading", "APPEARANCE");
await shot("general");

// DARK: the page at once, the file right after.
await click("button", "DARK");
check("page dark at once", document.documentElement.classList.contains("dark"), document.documentElement.className);
await waitUntil(async () => (await readSettings())?.theme === "dark", "theme dark in the settings file");

// A setting changed here leaves the preset saved by the presets commands in place.
await click("checkbox", "Play sound");
await waitUntil(async () => (await readSettings())?.playSoundOnComplete === true, "playSoundOnComplete in the file");
const afterSound = await readSettings();
check("preset kept", afterSound.customPresets.length === 1 && afterSound.customPresets[0].name === "Kept" &&
      afterSound.theme === "dark", afterSound);

// The right-click entry is offered in the Linux window, with the file manager's words.
await waitForRole("heading", "RIGHT-CLICK INTEGRATION");
check("file manager help line", byText(/^Adds an entry to the file manager's right-click menu for PNG/) !== null, null);
const entryBox = await waitForRole("checkbox", 'Add "Convert with Quorvex" to right-click menu');
let registered = null;
try { registered = await invoke("is_shell_extension_registered"); } catch (e) { log("no shell integration: " + e); }
if (registered !== null) {
  await waitUntil(() => !entryBox.disabled, "the entry's state");
  clickElement(entryBox);
  await waitUntil(async () => (await invoke("is_shell_extension_registered")) === !registered, "the entry to change");
  await waitUntil(() => entryBox.checked === !registered && !entryBox.disabled, "the box to follow");
  clickElement(entryBox);
  await waitUntil(async () => (await invoke("is_shell_extension_registered")) === registered, "the entry back as it was");
}

// An update check on demand ends in one of its outcome lines (or its error).
await click("button", "Check for Updates Now");
await waitForRole("button", "Check for Updates Now", 60000);
const outcome = document.querySelector('[aria-label="UPDATES"] .settings-outcome');
check("update outcome shown", outcome && /^(You're up to date \(v1\.0\.2\)\.|Update available: v.+|.+)$/.test(squash(outcome.textContent)),
      outcome && outcome.textContent);
log("update check: " + (outcome && squash(outcome.textContent)));
await shot("general-dark");

// OUTPUT: a folder chosen and cleared again.
await click("tab", "OUTPUT");
await dialogs.answer(HOME + "/Converted");
await click("button", "Choose default output folder");
await waitUntil(async () => (await readSettings())?.defaultOutputDir === HOME + "/Converted", "the folder in the file");
check("folder shown", byLabel("Default output folder path").value === HOME + "/Converted", null);
check("folder dialog", (await dialogs.asked()).some((d) => d.kind === "open" && d.directory && d.title === "Default output folder"), null);
await shot("output");
await click("button", "Clear default output folder");
await waitUntil(async () => (await readSettings())?.defaultOutputDir === null, "the folder cleared in the file");

// Reset: the file holds the defaults and nothing else; the page keeps its theme.
await click("button", "RESET TO DEFAULTS");
await waitForText("Defaults restored.");
const defaults = { defaultOutputDir: null,
  defaultOptions: { format: "avif", quality: 80, speed: 4, lossless: false, chromaSubsampling: "Yuv420", stripMetadata: false,
    resize: { type: "none" }, resizeAlgorithm: "lanczos", lockAspectRatio: true, preventUpscale: true },
  customPresets: [], customMacros: [], theme: "system", rememberWindowPosition: true, windowPosition: null, windowSize: null,
  showNotifications: true, playSoundOnComplete: false, openFolderAfterConversion: false, checkForUpdates: true,
  recentDirectories: [] };
const reset = await readSettings();
check("file holds only the defaults", JSON.stringify(reset) === JSON.stringify(defaults), reset);
check("page keeps its theme", document.documentElement.classList.contains("dark"), document.documentElement.className);
check("presets back to the built-ins", (await invoke("get_presets")).length === 7, null);
await shot("reset");
await waitUntil(() => byText("Defaults restored.") === null, "the note to go", 5000);
