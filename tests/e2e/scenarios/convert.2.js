// timeout: 180
// One photo from load to comparison, all through the native side. The photo is a
// copy of a corpus photo in the user's pictures folder: the page shows only local
// files inside the folders the shell serves (home, pictures, ...).
const photo = E2E.home + "/Pictures/storm.jpg";
const output = E2E.home + "/out/storm.webp";
const source = await imageInfo(photo);
const loaded = (img) => img && img.complete && img.naturalWidth > 0;

// Load it through the open dialog.
await waitForText("Drop your image here!");
await dialogs.answer(photo);
await click("button", "BROWSE FILES");
await waitForRole("heading", "storm.jpg", 30000);
const asked = await dialogs.asked();
check("one open dialog for images", asked.length === 1 && asked[0].kind === "open" &&
      asked[0].filters?.[0]?.name === "Images" && asked[0].filters[0].extensions.includes("jpg"), asked);
const facts = squash(document.querySelector(".convert-drop-facts dl").textContent);
const power = Math.floor(Math.log(source.size) / Math.log(1024));
const fileSize = `${Number((source.size / 1024 ** power).toFixed(2))} ${["B", "KB", "MB", "GB"][power]}`;
check("the card shows the photo's facts",
      facts === `Size:${source.width}x${source.height}File:${fileSize}Format:${source.format.toUpperCase()}Color:8-bit`, facts);
await waitUntil(() => loaded(byRole("img", "storm.jpg")), "the thumbnail", 30000);

// The real estimate arrives and the WebP card is chosen.
await click("button", /^WebP/);
const estimated = await waitUntil(() => {
  const text = squash(document.querySelector("[data-testid=estimate-box]")?.textContent);
  return /Estimated[\d.]+ (B|KB|MB)/.test(text) && text;
}, "the size estimate", 60000);
check("estimate shown", /^Original[\d.]+ (KB|MB)Estimated[\d.]+ (KB|MB)/.test(estimated), estimated);
await shot("loaded");

// Convert into the default folder: no dialog, the file on disk, the result box.
await click("button", "BLORP & SAVE!");
await waitForText("BLORPED!", 120000);
const written = await imageInfo(output);
check("WebP written into the default folder",
      written.format === "webp" && written.width === source.width && written.height === source.height, written);
check("no save dialog", (await dialogs.asked()).length === 1, await dialogs.asked());
const saved = squash(byText(/^Saved /)?.textContent);
check("result box", /^Saved [\d.]+ (KB|MB) \(\d+\.\d%\)$/.test(saved), saved);
check("header counters", byText("Files Blorped") !== null && byText("Space Saved") !== null, null);

// Compare shows both pictures.
await click("tab", "Compare");
const original = await waitForRole("img", "storm.jpg (original)");
const converted = await waitForRole("img", "storm.jpg (converted)");
await waitUntil(() => loaded(original) && loaded(converted), "both pictures of the comparison", 30000);
check("converted picture is the output", converted.naturalWidth === written.width, converted.src);
check("divider in the middle", byRole("slider")?.getAttribute("aria-valuenow") === "50", null);
check("compare labels", byText("Original") !== null && byText("Converted") !== null, null);
await shot("compare");

const history = JSON.parse(localStorage.getItem("quorvex-history")).state.entries;
check("history entry", history.length === 1 && history[0].inputPath === photo && history[0].outputPath === output &&
      history[0].outputFormat === "webp" && history[0].type === "single", history);

// Zoomed in, the comparison stays whole and can be scrolled to every edge.
await click("button", "Zoom in");
await click("button", "Zoom in");
const stage = document.querySelector(".convert-preview-stage");
await waitUntil(() => stage.scrollWidth > stage.clientWidth, "the zoomed picture to overflow the stage");
check("zoom shown", byRole("button", "Reset zoom")?.textContent === "150%", null);
await shot("zoomed");
