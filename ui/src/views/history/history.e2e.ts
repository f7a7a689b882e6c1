import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { HARNESS_DIST, invoked, startSession, type Session } from "../../../e2e/harness";
import { harness } from "../../../e2e/harnessPage";
import type { HistoryEntry } from "../../stores/historyStore";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const MINUTE = 60_000;

function single(id: string, ago: number, originalSize: number, newSize: number): HistoryEntry {
  return {
    id,
    timestamp: Date.now() - ago,
    inputPath: `/home/me/${id}.png`,
    inputName: `${id}.png`,
    outputPath: `/home/me/out/${id}.webp`,
    outputFormat: "webp",
    originalSize,
    newSize,
    reductionPercent: ((originalSize - newSize) / originalSize) * 100,
    width: 1600,
    height: 900,
    durationMs: 420,
    type: "single",
  };
}

const BATCH: HistoryEntry = {
  id: "holiday",
  timestamp: Date.now() - 61 * MINUTE,
  inputPath: "/home/me/holiday",
  inputName: "holiday (40 files)",
  outputPath: "/home/me/out",
  outputFormat: "avif",
  originalSize: 40 * 1024 * 1024,
  newSize: 10 * 1024 * 1024,
  reductionPercent: 75,
  width: 0,
  height: 0,
  durationMs: 61_500,
  type: "batch",
  batchInfo: { totalFiles: 40, successCount: 38, errorCount: 2, inputFolder: "/home/me/holiday", outputFolder: "/home/me/out" },
};

const OLD = { ...single("old", 0, 2048, 1024), timestamp: new Date(2024, 2, 5, 12).getTime() };

const stored = (entries: HistoryEntry[]) => ({
  "quorvex-history": JSON.stringify({ state: { entries }, version: 0 }),
});

async function openHistory(entries: unknown[]) {
  const page = await session.open({ storage: stored(entries as HistoryEntry[]) });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "HISTORY" }).click();
  await page.getByRole("heading", { name: "CONVERSION HISTORY" }).waitFor();
  return page;
}

const cards = (page: Awaited<ReturnType<typeof openHistory>>) =>
  page.getByRole("list", { name: "Conversions" }).getByRole("listitem");
const totals = async (page: Awaited<ReturnType<typeof openHistory>>) => [
  await page.getByTestId("history-total-files").innerText(),
  await page.getByTestId("history-total-saved").innerText(),
];
const storedEntries = async (page: Awaited<ReturnType<typeof openHistory>>) =>
  JSON.parse((await page.evaluate(() => localStorage.getItem("quorvex-history")))!).state.entries as HistoryEntry[];

describe("history view", () => {
  it("with no entries: the empty message and no clear button", async () => {
    const page = await openHistory([]);
    await page.getByRole("heading", { name: "NO HISTORY YET" }).waitFor();
    await page.getByText("Your conversion history will appear here. Convert some images to see them listed!").waitFor();
    expect(await page.getByRole("button", { name: "Clear all history" }).count()).toBe(0);
  });

  it("shows each entry in list order, a batch with its counts, a single with its dimensions", async () => {
    const grown = { ...single("grown", 30_000, 1000, 1500) };
    const page = await openHistory([single("fresh", 45_000, 3072, 1024), BATCH, grown, OLD]);
    // A batch of 40 files counts once; the file that grew takes from the saving.
    expect(await totals(page)).toEqual(["TOTAL FILES\n4", "TOTAL SAVED\n30 MB"]);
    const texts = (await cards(page).allInnerTexts()).map((text) => text.replace(/\s+/g, " ").trim());
    expect(texts).toEqual([
      "fresh.png WEBP Just now 1600x900 420ms 3 KB 1 KB -66.7%",
      "holiday (40 files) BATCH AVIF 1h ago 38 success 2 failed 1m 1s 40 MB 10 MB -75.0%",
      "grown.png WEBP Just now 1600x900 420ms 1000 B 1.46 KB +50.0%",
      "old.png WEBP Mar 5, 2024 1600x900 420ms 2 KB 1 KB -50.0%",
    ]);
  });

  it("remove takes one entry out at once, keeping the others in order and lowering the totals", async () => {
    const page = await openHistory([single("a", 0, 4096, 1024), BATCH, single("c", 0, 2048, 1024)]);
    await page.getByRole("button", { name: "Remove holiday (40 files) from history" }).click();
    await expect.poll(() => totals(page)).toEqual(["TOTAL FILES\n2", "TOTAL SAVED\n4 KB"]);
    expect((await storedEntries(page)).map((entry) => entry.id)).toEqual(["a", "c"]);
    expect(await invoked(page, "convert_batch")).toEqual([]);
  });

  it("clearing asks first: only its buttons close it, cancel keeps everything, confirm empties the store", async () => {
    const page = await openHistory([single("a", 0, 4096, 1024), BATCH]);
    await page.getByRole("button", { name: "Clear all history" }).click();
    const dialog = page.getByRole("dialog", { name: "Clear all history?" });
    await dialog.waitFor();
    await dialog.getByText("This permanently removes 2 entries from your conversion history.").waitFor();
    expect(await dialog.getByRole("button").allInnerTexts()).toEqual(["CANCEL", "CLEAR ALL"]);

    // Escape leaves it open; with a single conversion running it still sends the cancel.
    await harness(page, (h) => h.conversion.getState().setIsConverting(true));
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await invoked(page, "cancel_conversion")).length).toBe(1);
    expect(await dialog.count()).toBe(1);

    await dialog.getByRole("button", { name: "CANCEL" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await cards(page).count()).toBe(2);

    await page.getByRole("button", { name: "Clear all history" }).click();
    await dialog.getByRole("button", { name: "CLEAR ALL" }).click();
    await page.getByRole("heading", { name: "NO HISTORY YET" }).waitFor();
    expect(await storedEntries(page)).toEqual([]);
  });

  it("a stored entry the page cannot read is left out; the rest show and CLEAR still works", async () => {
    const { outputFormat: _, ...withoutFormat } = single("broken", 0, 4096, 1024);
    const page = await openHistory([single("a", 0, 4096, 1024), withoutFormat, { ...BATCH, batchInfo: "40" }, OLD]);
    await expect.poll(() => cards(page).count()).toBe(2);
    expect(await totals(page)).toEqual(["TOTAL FILES\n2", "TOTAL SAVED\n4 KB"]);
    await page.getByRole("button", { name: "Clear all history" }).click();
    await page.getByRole("dialog", { name: "Clear all history?" }).getByRole("button", { name: "CLEAR ALL" }).click();
    await page.getByRole("heading", { name: "NO HISTORY YET" }).waitFor();
    expect(await storedEntries(page)).toEqual([]);
  });
});
