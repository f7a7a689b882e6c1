// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { BatchResult } from "../../types/records";
import { batchHistoryEntry } from "./batchHistoryEntry";

const conversion = (originalSize: number, newSize: number) => ({
  outputPath: "/out/x.avif",
  originalSize,
  newSize,
  reductionPercent: 0,
  width: 640,
  height: 480,
  durationMs: 12,
});

function answerOf(sizes: Array<[number, number]>, failures: number): BatchResult {
  const totalOriginalSize = sizes.reduce((sum, [o]) => sum + o, 0);
  const totalNewSize = sizes.reduce((sum, [, n]) => sum + n, 0);
  return {
    successful: sizes.map(([o, n]) => conversion(o, n)),
    failed: Array.from({ length: failures }, (_, i) => ({ path: `/in/bad${i}.png`, error: "Failed to decode image" })),
    totalOriginalSize,
    totalNewSize,
    totalBytesSaved: Math.max(0, totalOriginalSize - totalNewSize),
    totalDurationMs: 900,
  };
}

describe("batchHistoryEntry", () => {
  it("records the run's folders, totals and counts", () => {
    const entry = batchHistoryEntry(
      { inputFolder: "/home/me/holiday", outputFolder: "/home/me/out", format: "webp", answer: answerOf([[3000, 1000], [1000, 1000]], 1), durationMs: 1234 },
      42,
    );
    expect(entry).toMatchObject({
      timestamp: 42,
      type: "batch",
      inputPath: "/home/me/holiday",
      inputName: "holiday (3 files)",
      outputPath: "/home/me/out",
      outputFormat: "webp",
      originalSize: 4000,
      newSize: 2000,
      reductionPercent: 50,
      width: 0,
      height: 0,
      durationMs: 1234,
      batchInfo: { totalFiles: 3, successCount: 2, errorCount: 1, inputFolder: "/home/me/holiday", outputFolder: "/home/me/out" },
    });
    expect(entry!.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["C:\\pics", "pics (1 files)"],
    ["/pics/", "/pics/ (1 files)"], // no last piece: the whole folder text
    ["/", "/ (1 files)"],
  ])("input folder %s is named %s", (inputFolder, inputName) => {
    const entry = batchHistoryEntry({ inputFolder, outputFolder: "/out", format: "avif", answer: answerOf([], 1), durationMs: 1 });
    expect(entry!.inputName).toBe(inputName);
  });

  it("every file failing still leaves an entry, with no reduction", () => {
    const entry = batchHistoryEntry({ inputFolder: "/in", outputFolder: "/out", format: "avif", answer: answerOf([], 2), durationMs: 1 });
    expect(entry).toMatchObject({ originalSize: 0, newSize: 0, reductionPercent: 0, batchInfo: { successCount: 0, errorCount: 2 } });
  });

  it("a run that handled no file leaves none", () => {
    expect(batchHistoryEntry({ inputFolder: "/in", outputFolder: "/out", format: "avif", answer: answerOf([], 0), durationMs: 1 })).toBeNull();
  });
});
