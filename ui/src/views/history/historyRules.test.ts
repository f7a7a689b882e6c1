// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { HistoryEntry } from "../../stores/historyStore";
import { formatRelativeTime, historyTotals, reductionBadge } from "./historyRules";

describe("formatRelativeTime", () => {
  const now = new Date(2026, 5, 15, 12, 0, 0).getTime();
  it.each([
    [0, "Just now"],
    [59_000, "Just now"],
    [-5 * 60_000, "Just now"], // in the future
    [60_000, "1m ago"],
    [59 * 60_000 + 59_000, "59m ago"],
    [3_600_000, "1h ago"],
    [61 * 60_000, "1h ago"],
    [23 * 3_600_000 + 59 * 60_000, "23h ago"],
  ])("%d ms ago: %s", (ago, text) => {
    expect(formatRelativeTime(now - ago, now)).toBe(text);
  });

  it.each([
    [new Date(2026, 5, 14, 11, 0), "Jun 14"],
    [new Date(2026, 0, 1, 0, 0), "Jan 1"],
    [new Date(2025, 11, 31, 23, 0), "Dec 31, 2025"],
    [new Date(2024, 2, 5, 9, 30), "Mar 5, 2024"],
  ])("%s is written %s", (date, text) => {
    expect(formatRelativeTime(date.getTime(), now)).toBe(text);
  });
});

const entry = (originalSize: number, newSize: number, type: HistoryEntry["type"] = "single"): HistoryEntry => ({
  id: `${originalSize}-${newSize}`,
  timestamp: 0,
  inputPath: "/in",
  inputName: "in",
  outputPath: "/out",
  outputFormat: "avif",
  originalSize,
  newSize,
  reductionPercent: 0,
  width: 0,
  height: 0,
  durationMs: 0,
  type,
});

describe("historyTotals", () => {
  it.each([
    [[], { files: 0, bytesSaved: 0 }],
    [[entry(2048, 1024)], { files: 1, bytesSaved: 1024 }],
    // A batch of 40 files is one entry.
    [[entry(40_000, 10_000, "batch"), entry(1000, 600)], { files: 2, bytesSaved: 30_400 }],
    // A file that grew takes from the saving.
    [[entry(1000, 400), entry(1000, 1800)], { files: 2, bytesSaved: -200 }],
  ])("%j", (entries, totals) => {
    expect(historyTotals(entries)).toEqual(totals);
  });
});

it.each([
  [35.24, "-35.2%"],
  [0, "-0.0%"],
  [-12, "+12.0%"],
])("reduction %d is shown as %s", (percent, text) => {
  expect(reductionBadge(percent)).toBe(text);
});
