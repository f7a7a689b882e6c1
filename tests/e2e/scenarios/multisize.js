// timeout: 240
// The multi-size export from the window: the four default sizes of a corpus photo
// in one run, plus a custom size whose suffix would leave the output folder and is
// refused on its own.
const photo = E2E.corpus + "/photos/storm.jpg";
const out = E2E.home + "/sizes";

await waitForSelector("#root > *");
await click("button", "MULTI-SIZE");
await waitForRole("heading", "MULTI-SIZE EXPORT");
check("four sizes ticked", byText("One source → 4 outputs, decoded once."), null);

await dialogs.answer(photo, out);
await click("button", "Select Source");
await waitForText(photo);
await click("button", "Select Output Folder");
await waitForRole("button", "Change Output");
await click("button", "Generate 4 Sizes");
await waitForText(/^4 sizes generated — saved .* total$/, 200000);
check("no failures", !byText(/failed$/), null);
await shot("default-sizes");

const info = {};
for (const suffix of ["_thumb", "_small", "_medium", "_large"]) info[suffix] = await imageInfo(out + "/storm" + suffix + ".avif");
check("thumbnail fits 150x150", info._thumb.width === 150 && info._thumb.height === 100, info._thumb);
check("small 300 wide", info._small.width === 300 && info._small.height === 200, info._small);
check("medium 600 wide", info._medium.width === 600, info._medium);
check("large 1200 wide", info._large.width === 1200 && info._large.format.toLowerCase() === "avif", info._large);
check("only the four files", (await listDir(out)).join() === "storm_large.avif,storm_medium.avif,storm_small.avif,storm_thumb.avif",
      await listDir(out));

// A suffix with a path separator fails that size alone; nothing lands outside.
await click("button", "Add Custom");
await typeInto("Suffix", "/../escaped");
await click("button", "Generate 5 Sizes");
await waitForText("1 failed", 200000);
check("the other sizes still written", byText(/^4 sizes generated — saved .* total$/), null);
check("nothing written beside the folder", !(await listDir(E2E.home)).some((name) => name.includes("escaped")),
      await listDir(E2E.home));
check("nothing new in the folder", (await listDir(out)).length === 4, await listDir(out));
await shot("refused-suffix");
