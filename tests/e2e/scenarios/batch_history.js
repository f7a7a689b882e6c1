// timeout: 240
// A folder of three files (two photos and a broken PNG, made by batch_history.sh)
// converted in one batch with the page's default options (AVIF): the rows end
// completed and error with the native texts, the files are on disk, and the run
// is the history's one entry.
const folder = E2E.home + "/Pictures/batch";
const out = E2E.home + "/Pictures/converted";
const rowOf = (name) => byText(name)?.closest("li");
const formatSize = (n) => (n < 1024 ? n + " B" : Number((n / 1024).toFixed(2)) + " KB");
const statusOf = (name) => /is-(\w+)/.exec(rowOf(name)?.className ?? "")?.[1];

await waitForSelector("#root > *");
await click("button", "BATCH PROCESS");
await waitForText("BATCH CONVERSION");
await shot("empty");

await dialogs.answer(folder, out);
await click("button", "Select Input Folder");
await waitForText("Total: 3", 30000);
const names = [...document.querySelectorAll(".batch-row-name")].map((p) => p.textContent).sort();
check("the folder's three files listed", JSON.stringify(names) === '["broken.png","colorfulcups.jpg","storm.jpg"]', names);
const facts = await imageInfo(folder + "/storm.jpg");
check("a photo's facts", rowOf("storm.jpg").textContent.includes("480 x 320 - " + formatSize(facts.size)),
      [rowOf("storm.jpg").textContent, facts]);
await waitUntil(() => rowOf("storm.jpg").querySelector("img")?.naturalWidth > 0, "the thumbnail of storm.jpg", 20000);
await click("button", "Select Output Folder");
await waitForRole("button", "Output: Set");
await shot("listed");

await click("button", "Start Batch (3)");
await waitForRole("button", "Cancel batch conversion");
await waitUntil(() => byText("Completed: 2") && byText("Errors: 1"), "the batch to end", 150000);
await waitForRole("button", "Start Batch (0)");
await shot("finished");

const asked = await dialogs.asked();
check("folder dialogs", asked.map((d) => d.directory && d.title).join() === "Select folder with images,Select output folder", asked);
check("photos completed", statusOf("storm.jpg") === "completed" && statusOf("colorfulcups.jpg") === "completed",
      [statusOf("storm.jpg"), statusOf("colorfulcups.jpg")]);
check("a saving shown", /Saved [\d.]+ (KB|MB)/.test(rowOf("storm.jpg").textContent), rowOf("storm.jpg").textContent);
check("broken file failed", statusOf("broken.png") === "error", statusOf("broken.png"));

// The row shows the native text unmapped: the same that the native batch gives for it alone.
const alone = await invoke("convert_batch", {
  request: { inputPaths: [folder + "/broken.png"], outputDir: E2E.home + "/Pictures/again", options: {} },
});
const shown = rowOf("broken.png").querySelector(".batch-row-error")?.textContent;
check("native error text", alone.failed.length === 1 && shown === alone.failed[0].error, { shown, alone });

const written = await listDir(out);
check("files on disk", JSON.stringify(written) === '["colorfulcups.avif","storm.avif"]', written);
const storm = await imageInfo(out + "/storm.avif");
check("an AVIF of the photo's size", storm.format === "avif" && storm.width === 480 && storm.height === 320, storm);
check("header counters", /Files Blorped\s*2/.test(document.querySelector("[data-testid=files-counter]")?.textContent ?? ""),
      document.querySelector("header")?.textContent);

await click("button", "HISTORY");
await waitForRole("heading", "batch (3 files)");
const card = byRole("heading", "batch (3 files)").closest("li");
const cardText = squash(card.textContent);
check("history entry", /BATCH/.test(cardText) && /AVIF/.test(cardText) && /2 success/.test(cardText) &&
      /1 failed/.test(cardText) && /Just now/.test(cardText), cardText);
const totalFiles = squash(document.querySelector("[data-testid=history-total-files]").innerText);
check("one entry in the totals", totalFiles === "TOTAL FILES 1", totalFiles);
const stored = JSON.parse(localStorage.getItem("quorvex-history")).state.entries;
check("stored entry", stored.length === 1 && stored[0].type === "batch" && stored[0].inputPath === folder &&
      stored[0].outputPath === out && stored[0].batchInfo.successCount === 2 && stored[0].batchInfo.errorCount === 1, stored);
await shot("history");
