// timeout: 240
// Fifty phone-sized photos (12 to 16 megapixels) listed in the batch view: the rows
// show small renditions made by the native side, so the page holds what its
// thumbnails cost, and every visible one is drawn soon after the list. The figures
// are logged (and kept in ui/README.md).
const folder = E2E.home + "/Pictures/phone";
const shown = (img) => img && img.complete && img.naturalWidth > 0;
const memory = async () => {
  const text = await waitUntil(() => readFile(E2E.home + "/webprocess-kib.txt"), "a memory sample", 5000);
  const [now, peak, anon, anonPeak] = text.trim().split(" ").map((kib) => Math.round(Number(kib) / 1024));
  return { now, peak, anon, anonPeak };
};
const visibleThumbnails = () => {
  const list = document.querySelector(".batch-scroller").getBoundingClientRect();
  return [...document.querySelectorAll(".batch-row img")].filter((img) => {
    const box = img.getBoundingClientRect();
    return box.bottom > list.top && box.top < list.bottom;
  });
};

await waitForSelector("#root > *");
await click("button", "BATCH PROCESS");
await waitForText("BATCH CONVERSION");
const atStart = await memory();

await dialogs.answer(folder);
const chosen = Date.now();
await click("button", "Select Input Folder");
await waitForText("Total: 50", 60000);
const listed = Date.now();
const visible = await waitUntil(() => {
  const images = visibleThumbnails();
  return images.length > 0 && images.every(shown) && images;
}, "the visible thumbnails", 60000);
const drawn = Date.now();
await sleep(500);
const afterList = await memory();
await shot("listed");

// Every row's thumbnail, scrolled through to the end.
const scroller = document.querySelector(".batch-scroller");
for (let top = 0; top <= scroller.scrollHeight; top += scroller.clientHeight / 2) {
  scroller.scrollTop = top;
  await waitUntil(() => visibleThumbnails().every(shown), "thumbnails at " + Math.round(top), 60000);
}
await sleep(500);
const afterAll = await memory();
await shot("scrolled");

const figures = {
  listSeconds: (listed - chosen) / 1000,
  visibleThumbnails: visible.length,
  thumbnailsSecondsAfterList: (drawn - listed) / 1000,
  webProcessMiB: { atStart: atStart.now, listed: afterList.now, scrolledThrough: afterAll.now, peak: afterAll.peak },
  webProcessAnonymousMiB: { atStart: atStart.anon, listed: afterList.anon, scrolledThrough: afterAll.anon, peak: afterAll.anonPeak },
};
log("batch photos: " + JSON.stringify(figures));
check("renditions, not the photos", visible.every((img) => img.src.includes("/thumbnail/") && img.naturalWidth <= 512),
      visible.map((img) => [img.src, img.naturalWidth]));
check("the page holds at most 400 MB", afterAll.peak <= 400, figures.webProcessMiB);
// The bound is loose for the sanitizer build on a shared machine; ui/README.md has the
// figures of an optimised build.
check("the visible thumbnails drawn after the list", figures.thumbnailsSecondsAfterList <= 60, figures);
