// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { BatchResult } from "../../types/records";
import { pendingRow, type BatchItem } from "./batchRules";
import { batchReducer, INITIAL_BATCH_STATE, type BatchAction, type BatchState } from "./batchState";

const run = (state: BatchState, ...actions: BatchAction[]) => actions.reduce(batchReducer, state);
const row = (name: string, extra: Partial<BatchItem> = {}): BatchItem => ({ ...pendingRow(`/in/${name}`, name), ...extra });
const result = (outputPath: string) => ({
  outputPath,
  originalSize: 100,
  newSize: 40,
  reductionPercent: 60,
  width: 1,
  height: 1,
  durationMs: 1,
});
const withRows = (rows: BatchItem[]): BatchState => ({
  ...INITIAL_BATCH_STATE,
  rows,
  inputFolder: "/in",
  outputFolder: "/out",
});

describe("batchReducer", () => {
  it("drops: the same file twice is listed once, new files go after the existing ones", () => {
    const state = run(
      INITIAL_BATCH_STATE,
      { type: "rowsAdded", rows: [row("a.png")] },
      { type: "rowsAdded", rows: [row("b.png"), row("a.png"), row("b.png")] },
    );
    expect(state.rows.map((r) => r.name)).toEqual(["a.png", "b.png"]);
  });

  it("the first guessed input folder stays; reading a folder replaces it and empties the list", () => {
    let state = run(
      INITIAL_BATCH_STATE,
      { type: "inputFolderGuessed", folder: "/first" },
      { type: "inputFolderGuessed", folder: "/second" },
    );
    expect(state.inputFolder).toBe("/first");
    state = run({ ...state, rows: [row("a.png")] }, { type: "folderReading", folder: "/pics" });
    expect(state).toMatchObject({ inputFolder: "/pics", rows: [], loading: true });
  });

  it("a start resets every row but the completed ones to pending", () => {
    const done = row("a.png", { status: "completed", result: result("/out/a.avif") });
    const state = run(
      withRows([done, row("b.png", { status: "error", error: "Failed to decode image" }), row("c.png", { status: "skipped" })]),
      { type: "started" },
    );
    expect(state.processing).toBe(true);
    expect(state.rows).toEqual([done, row("b.png"), row("c.png")]);
  });

  it("a run rejected as a whole marks every unfinished row with the raw text", () => {
    const done = row("a.png", { status: "completed", result: result("/out/a.avif") });
    const state = run(withRows([done, row("b.png")]), { type: "started" }, {
      type: "failed",
      error: "A conversion is already in progress",
    });
    expect(state).toMatchObject({ processing: false, progress: null });
    expect(state.rows).toEqual([done, row("b.png", { status: "error", error: "A conversion is already in progress" })]);
  });

  it("progress is held until the run completes; the answer lands on the rows", () => {
    const progress = { currentFile: "/in/a.png", currentIndex: 1, totalFiles: 2, percent: 50, status: "Processing", bytesSaved: 60 };
    let state = run(withRows([row("a.png"), row("b.png")]), { type: "started" }, { type: "progress", progress });
    expect(state.progress).toEqual(progress);
    expect(state.rows.map((r) => r.status)).toEqual(["processing", "pending"]);
    state = run(state, { type: "runCompleted" });
    expect(state.progress).toBeNull();

    const answer: BatchResult = {
      successful: [result("/out/a.avif")],
      failed: [],
      totalOriginalSize: 100,
      totalNewSize: 40,
      totalBytesSaved: 60,
      totalDurationMs: 3,
    };
    state = run(state, { type: "finished", answer, request: { inputPaths: ["/in/a.png", "/in/b.png"], format: "avif" } });
    expect(state.processing).toBe(false);
    // b.png was skipped by a cancel: still pending, so the next start counts it.
    expect(state.rows.map((r) => r.status)).toEqual(["completed", "pending"]);
  });

  it("clearing forgets the list and both folders", () => {
    const state = run(withRows([row("a.png")]), { type: "cleared" });
    expect(state).toMatchObject({ rows: [], inputFolder: null, outputFolder: null });
  });
});
