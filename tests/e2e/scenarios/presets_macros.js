// timeout: 240
// Presets and macros against the real native side: apply "Social Media" and
// save the options it set as a preset of our own, run the built-in macro
// "Web 1920" on a corpus photo, and create a macro (a suffix that would leave
// its folder is refused).
const HOME = E2E.home;
const photo = HOME + "/storm.jpg";
const buttonIn = (card, text) => [...card.querySelectorAll("button")].find((b) => squash(b.textContent) === text);

await waitForRole("navigation", "Main");
await click("button", "PRESETS");
const social = await waitForRole("article", "Social Media");
check("seven built-in presets and none of ours", byText("0 saved") !== null &&
      document.querySelectorAll('[aria-label="Built-in presets"] article').length === 7, null);
await shot("presets");

// Apply: the card says so, and half a second later the convert view is shown.
clickElement(buttonIn(social, "Apply"));
await waitForText("Applied!");
await waitUntil(() => byRole("button", "CONVERT")?.getAttribute("aria-current") === "page", "the convert view", 5000);

// The convert view's options are now the preset's: saving them as a preset of
// our own writes exactly those options into the settings file.
await click("button", "PRESETS");
await click("button", "Save current settings as a new preset");
await typeInto("NAME", "  Square 1080  ");
await click("button", "SAVE");
const stored = await waitUntil(async () => (await readSettings())?.customPresets?.[0], "the preset in the settings file");
const socialOptions = { format: "avif", quality: 80, speed: 6, lossless: false, chromaSubsampling: "Yuv420", stripMetadata: true,
  resize: { type: "fitWithin", max_width: 1080, max_height: 1080 }, resizeAlgorithm: "lanczos", lockAspectRatio: true,
  preventUpscale: true };
check("saved preset carries the applied options", JSON.stringify(stored) ===
      JSON.stringify({ name: "Square 1080", description: "Custom preset", options: socialOptions, isBuiltin: false }), stored);
await waitForText("1 saved");
await shot("preset-saved");

// Run "Web 1920" on a photo picked in the dialog.
await copyFile(E2E.corpus + "/photos/storm.jpg", photo);
await click("button", "MACROS");
const web = await waitForRole("article", "Web 1920");
await dialogs.answer(photo);
clickElement(buttonIn(web, "Run"));
const saved = await waitForText("Saved to " + HOME + "/storm_web.avif", 180000);
const asked = (await dialogs.asked())[0];
check("source dialog", asked && asked.title === 'Select source for "Web 1920"' && !asked.directory && !asked.multiple &&
      asked.filters.length === 1 && asked.filters[0].name === "Images" &&
      asked.filters[0].extensions.join() === "png,jpg,jpeg,webp,tiff,bmp,gif,avif,heic,heif", asked);
const output = await imageInfo(HOME + "/storm_web.avif");
const source = await imageInfo(photo);
check("written AVIF within 1920", output.format.toLowerCase() === "avif" && Math.max(output.width, output.height) <= 1920 &&
      output.width > 0, output);
const summary = squash(saved.parentElement.textContent);
const expected = "Saved to " + HOME + "/storm_web.avif";
check("result line", summary.startsWith(expected) &&
      /^[\d.]+ (B|KB|MB) → [\d.]+ (B|KB|MB) \(-?\d+\.\d% smaller, \d+ms\)$/.test(squash(summary.slice(expected.length))), summary);
check("the source is untouched", (await fileInfo(photo)).size === source.size, null);
await shot("macro-run");

// A new macro: a suffix with a path in it is refused by the native side and the
// editor says why; a plain one is saved.
await click("button", "New Macro");
await waitForRole("dialog", "New Macro");
await typeInto("Name", "Mine");
await typeInto("Filename suffix", "/../escaped");
await click("button", "Save Macro");
await waitForText('Filename suffix must not contain "/", "\\" or a NUL character');
check("refused macro not stored", ((await readSettings())?.customMacros ?? []).length === 0, await readSettings());
await shot("macro-refused");
await typeInto("Filename suffix", "_mine");
await click("button", "Save Macro");
await waitForRole("article", "Mine");
const macros = (await readSettings()).customMacros;
check("macro stored", macros.length === 1 && macros[0].name === "Mine" && macros[0].filenameSuffix === "_mine" &&
      macros[0].options.speed === 6 && macros[0].options.stripMetadata === true && macros[0].outputDir === null, macros);
check("preset still stored", (await readSettings()).customPresets.length === 1, null);
await shot("macros");
