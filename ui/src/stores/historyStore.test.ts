import { beforeEach, describe, expect, it, vi } from "vitest";
import type { HistoryEntry } from "./historyStore";

async function freshHistoryStore() {
  vi.resetModules();
  return (await import("./historyStore")).useHistoryStore;
}

function entry(n: number): HistoryEntry {
  return {
    id: `id-${n}`,
    timestamp: 1700000000000 + n,
    inputPath: `/in/${n}.png`,
    inputName: `${n}.png`,
    outputPath: `/out/${n}.avif`,
    outputFormat: "avif",
    originalSize: 1000,
    newSize: 400,
    reductionPercent: 60,
    width: 10,
    height: 10,
    durationMs: 12,
    type: "single",
  };
}

function stored() {
  return JSON.parse(localStorage.getItem("quorvex-history")!);
}

beforeEach(() => localStorage.clear());

describe("history", () => {
  it("keeps the newest 100 entries, newest first, in memory and in its record", async () => {
    const store = await freshHistoryStore();
    for (let n = 1; n <= 101; n++) store.getState().addEntry(entry(n));
    const ids = store.getState().entries.map((e) => e.id);
    expect(ids).toHaveLength(100);
    expect(ids[0]).toBe("id-101");
    expect(ids).not.toContain("id-1");
    expect(stored().version).toBe(0);
    expect(stored().state.entries.map((e: HistoryEntry) => e.id)).toEqual(ids);
  });

  it("removes entries by id and clears", async () => {
    const store = await freshHistoryStore();
    [1, 2, 3].forEach((n) => store.getState().addEntry(entry(n)));
    store.getState().removeEntry("id-2");
    expect(store.getState().entries.map((e) => e.id)).toEqual(["id-3", "id-1"]);
    store.getState().clearHistory();
    expect(store.getState().entries).toEqual([]);
    expect(stored()).toEqual({ state: { entries: [] }, version: 0 });
  });

  it("reads its record at creation", async () => {
    localStorage.setItem("quorvex-history", JSON.stringify({ state: { entries: [entry(7)] }, version: 0 }));
    expect((await freshHistoryStore()).getState().entries).toEqual([entry(7)]);
  });

  it.each([
    ["another version", { state: { entries: [entry(7)] }, version: 2 }],
    ["entries that are not a list", { state: { entries: "nope" }, version: 0 }],
    ["a state without entries", { state: {}, version: 0 }],
  ])("starts empty from a record of %s", async (_, record) => {
    localStorage.setItem("quorvex-history", JSON.stringify(record));
    expect((await freshHistoryStore()).getState().entries).toEqual([]);
  });

  it("drops each malformed stored entry and keeps the others in order", async () => {
    const { outputFormat: _, ...withoutFormat } = entry(2);
    const batch = {
      ...entry(6),
      type: "batch",
      batchInfo: { totalFiles: 3, successCount: 3, errorCount: 0, inputFolder: "/in", outputFolder: "/out" },
    };
    const malformed = [
      withoutFormat,
      null,
      "entry",
      [entry(3)],
      { ...entry(4), width: "1600" },
      { ...entry(5), type: "multi" },
      { ...batch, batchInfo: { totalFiles: 3 } },
      { ...entry(8), originalSize: null },
    ];
    localStorage.setItem(
      "quorvex-history",
      JSON.stringify({ state: { entries: [entry(1), ...malformed, batch, entry(7)] }, version: 0 }),
    );
    const store = await freshHistoryStore();
    expect(store.getState().entries).toEqual([entry(1), batch, entry(7)]);
    // The next change writes back the readable entries only.
    store.getState().removeEntry("id-7");
    expect(stored().state.entries).toEqual([entry(1), batch]);
  });
});
