// timeout: 240
// The pictures the page shows, all from the real native side: the preview at the
// photo's real size, never the previous photo under a new name, a turned photo
// compared upright, a clear word where a picture cannot be shown, and the batch
// list's thumbnails made small natively.
const pictures = E2E.home + "/Pictures";
const shown = (img) => img && img.complete && img.naturalWidth > 0;
const stagePictures = () => [...document.querySelectorAll(".convert-preview-stage img")];
const visibleStagePictures = () => stagePictures().filter(isVisible);
const frame = () => document.querySelector(".convert-preview-frame");
// Through the open dialog, as a user loads a photo.
const load = async (path, name) => {
  await dialogs.answer(path);
  clickElement(byRole("button", "BROWSE FILES") ?? byRole("button", "Browse for a different image"));
  await waitForRole("heading", name, 30000);
};
const unavailableText = () => squash(document.querySelector(".convert-preview-unavailable")?.textContent);

await waitForRole("heading", "CONVERSION SETTINGS");
await waitForText("Drop your image here!");

// 100% is the photo's real size: 1920 pixels wide, however narrow the stage.
await load(pictures + "/storm.jpg", "storm.jpg");
const storm = await waitUntil(() => visibleStagePictures().find(shown), "storm.jpg in the preview", 30000);
const stage = document.querySelector(".convert-preview-stage");
check("real size at 100%", storm.getBoundingClientRect().width === 1920 && storm.getBoundingClientRect().height === 1280,
      storm.getBoundingClientRect().toJSON());
check("the stage is narrower than the photo and scrolls", stage.scrollWidth > stage.clientWidth, [stage.scrollWidth, stage.clientWidth]);
await shot("real-size");
await click("button", "Zoom out");
await click("button", "Zoom out");
await waitUntil(() => storm.getBoundingClientRect().width === 960, "half size at 50%");
for (let i = 0; i < 6; i++) await click("button", "Zoom in");
await waitUntil(() => storm.getBoundingClientRect().width === 3840, "twice the size at 200%");
stage.scrollTo(stage.scrollWidth, stage.scrollHeight);
const far = storm.getBoundingClientRect(), room = stage.getBoundingClientRect();
check("scrolls to the far edges", far.right <= room.right && far.bottom <= room.bottom, [far.toJSON(), room.toJSON()]);
stage.scrollTo(0, 0);
const near = storm.getBoundingClientRect();
check("scrolls to the near edges", near.left >= room.left && near.top >= room.top, near.toJSON());
await click("button", "Reset zoom");

// Another photo: until it is ready, nothing of the previous one shows under its name.
const seenOld = [];
let watching = true;
const watcher = (async () => {
  while (watching) {
    const renamed = byRole("heading", "kleiber.jpg") !== null;
    for (const img of visibleStagePictures()) if (renamed && img.src.includes("storm.jpg")) seenOld.push(img.src);
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
})();
await load(pictures + "/kleiber.jpg", "kleiber.jpg");
const kleiber = await waitUntil(() => visibleStagePictures().find((img) => shown(img) && img.src.includes("kleiber")),
                                "kleiber.jpg in the preview", 60000);
watching = false;
await watcher;
check("the previous photo never showed under the new name", seenOld.length === 0, seenOld.slice(0, 3));
check("the new photo at its real size", kleiber.getBoundingClientRect().width === 6028, kleiber.getBoundingClientRect().toJSON());

// A photo stored on its side: the preview and both halves of Compare draw it upright.
await load(pictures + "/friends-orient6.jpg", "friends-orient6.jpg");
const turned = await waitUntil(() => visibleStagePictures().find((img) => shown(img) && img.src.includes("friends")),
                               "the turned photo", 30000);
check("drawn upright", turned.getBoundingClientRect().width === 2056 && turned.getBoundingClientRect().height === 3088,
      turned.getBoundingClientRect().toJSON());
await click("button", /^JPEG/);  // the EXIF block travels into a JPEG, its pixels turned upright
await dialogs.answer(E2E.home + "/out/friends.jpg");
await click("button", "BLORP & SAVE!");
await waitForText("BLORPED!", 120000);
await click("tab", "Compare");
const before = await waitForRole("img", "friends-orient6.jpg (original)", 30000);
const after = await waitForRole("img", "friends-orient6.jpg (converted)", 30000);
await waitUntil(() => shown(before) && shown(after), "both halves of the comparison", 30000);
const boxes = [before, after].map((img) => img.getBoundingClientRect().toJSON());
check("both halves upright at one size", boxes.every((box) => box.width === 2056 && box.height === 3088), boxes);
const stageBox = document.querySelector(".convert-preview-stage").getBoundingClientRect();
const labels = [...document.querySelectorAll(".convert-compare-label")];
check("the labels stay over the stage's corners at real size", labels.length === 2 && labels.every((label) => {
  const box = label?.getBoundingClientRect();
  return box && box.top >= stageBox.top && box.left >= stageBox.left && box.right <= stageBox.right && box.top < stageBox.top + 40;
}), labels.map((label) => label?.getBoundingClientRect().toJSON()));
check("both pictures upright", [before, after].every((img) => img.naturalWidth === 2056 && img.naturalHeight === 3088),
      [before, after].map((img) => [img.naturalWidth, img.naturalHeight]));
frame().scrollIntoView({ block: "center", inline: "center" });
await click("button", "Zoom out");
await click("button", "Zoom out");
await click("button", "Zoom out");
await sleep(1000);  // the web view paints a large picture some frames after its layout
await shot("compare-turned");
await click("button", "Reset zoom");
await click("tab", "Original");

// A format the web view cannot draw: a short text, in the preview and in Compare.
await load(pictures + "/sunset.heic", "sunset.heic");
await waitUntil(() => /This window cannot draw HEIC pictures/.test(unavailableText()), "the HEIC text", 30000);
check("no broken picture", visibleStagePictures().length === 0, visibleStagePictures().map((img) => img.src));
// The thumbnail is made off the main thread, a second or more for a HEIC on a busy machine.
await waitUntil(() => shown(byRole("img", "sunset.heic")), "the card's thumbnail", 30000);
check("the card's thumbnail is drawn from our decoder", shown(byRole("img", "sunset.heic")), byRole("img", "sunset.heic")?.src);
await click("button", /^WebP/);
await dialogs.answer(E2E.home + "/out/sunset.webp");
await click("button", "BLORP & SAVE!");
await waitForText("BLORPED!", 120000);
await click("tab", "Compare");
const converted = await waitForRole("img", "sunset.heic (converted)", 30000);
await waitUntil(() => shown(converted), "the converted half", 30000);
const heicHalf = await waitForRole("img", "sunset.heic (original)");
check("the original half says why, beside the converted picture",
      heicHalf.localName === "div" && /cannot draw HEIC/.test(heicHalf.textContent), heicHalf.outerHTML.slice(0, 200));
await click("button", "Zoom out");
await click("button", "Zoom out");
await sleep(1000);
await shot("compare-heic");
await click("tab", "Original");

// A photo outside the folders the page may show.
await load(E2E.corpus + "/photos/storm.jpg", "storm.jpg");
await waitUntil(() => /only show pictures from your home folder/.test(unavailableText()), "the outside-folder text", 30000);
await shot("outside");

// Batch: a folder outside them says so; one inside lists small thumbnails made natively.
await click("button", "BATCH PROCESS");
await dialogs.answer(E2E.corpus + "/photos");
await click("button", "Select Input Folder");
const alert = await waitForRole("alert", /Quorvex cannot read this folder/, 20000);
check("the folder and the reason named", alert.textContent.includes(E2E.corpus + "/photos") &&
      /only read folders inside your home folder/.test(alert.textContent), alert.textContent);
await shot("batch-outside");

await dialogs.answer(pictures + "/folder");
await click("button", "Select Input Folder");
await waitForText("Total: 4", 30000);
const thumbs = await waitUntil(() => {
  const images = [...document.querySelectorAll(".batch-row img")];
  return images.length === 4 && images.every(shown) && images;
}, "four thumbnails", 30000);
check("thumbnails are renditions of the drawn size",
      thumbs.every((img) => img.src.includes("/thumbnail/") && Math.min(img.naturalWidth, img.naturalHeight) <= 2 * 48),
      thumbs.map((img) => [img.src, img.naturalWidth, img.naturalHeight]));
const portrait = thumbs.find((img) => img.src.includes("friends"));
check("a turned photo's thumbnail is upright", portrait.naturalHeight > portrait.naturalWidth,
      [portrait.naturalWidth, portrait.naturalHeight]);
check("no alert once a folder lists", byRole("alert", /cannot read/) === null, null);
await shot("batch-thumbnails");
