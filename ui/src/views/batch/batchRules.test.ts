// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { BatchResult, ConversionResult } from "../../types/records";
import {
  applyProgress,
  countRows,
  isAcceptedImage,
  joinFolderPath,
  matchBatchResult,
  parentFolder,
  pendingRow,
  type BatchItem,
} from "./batchRules";

describe("isAcceptedImage", () => {
  it.each([
    ["a.png", true],
    ["b.JPG", true],
    ["C:\\pics\\shot.HEIC", true],
    ["/home/me/archive.tar.webp", true],
    ["scan.tif", true],
    ["notes.txt", false],
    ["png", false], // no dot
    ["photo.png.bak", false],
    ["/home/me/my.pictures/readme", false], // the last dot is in a folder name
    ["", false],
  ])("%s: %s", (name, accepted) => {
    expect(isAcceptedImage(name)).toBe(accepted);
  });
});

describe("joinFolderPath", () => {
  it.each([
    ["C:\\pics", "a.png", "C:\\pics\\a.png"],
    ["D:/pics", "a.png", "D:/pics/a.png"],
    ["/home/me/pics", "a.png", "/home/me/pics/a.png"],
    ["/home/me/pics/", "a.png", "/home/me/pics/a.png"],
    ["C:\\pics\\", "a.png", "C:\\pics\\a.png"],
    ["C:\\pics/raw", "a.png", "C:\\pics/raw/a.png"], // both separators: "/"
    ["pics", "a.png", "pics/a.png"],
  ])("%s + %s = %s", (folder, name, path) => {
    expect(joinFolderPath(folder, name)).toBe(path);
  });
});

describe("parentFolder", () => {
  it.each([
    ["/home/me/pics/a.png", "/home/me/pics"],
    ["C:\\pics\\a.png", "C:\\pics"],
    ["C:\\pics/raw\\a.png", "C:\\pics/raw"],
    ["/a.png", ""],
    ["a.png", null],
  ])("%s is in %s", (path, folder) => {
    expect(parentFolder(path)).toBe(folder);
  });
});

const OUT = "/out";
const converted = (outputPath: string, originalSize = 1000, newSize = 400): ConversionResult => ({
  outputPath,
  originalSize,
  newSize,
  reductionPercent: ((originalSize - newSize) / originalSize) * 100,
  width: 10,
  height: 10,
  durationMs: 5,
});
const answer = (successful: ConversionResult[], failed: Array<[string, string]> = []): BatchResult => ({
  successful,
  failed: failed.map(([path, error]) => ({ path, error })),
  totalOriginalSize: 0,
  totalNewSize: 0,
  totalBytesSaved: 0,
  totalDurationMs: 0,
});
const rowsOf = (...paths: string[]): BatchItem[] => paths.map((path) => pendingRow(path, path.split("/").pop()!));
const statuses = (rows: BatchItem[]) => rows.map((row) => [row.name, row.status, row.error ?? row.result?.outputPath]);

describe("matchBatchResult", () => {
  it("marks failures by path and successes by the file they wrote", () => {
    const rows = rowsOf("/in/a.png", "/in/b.jpg", "/in/c.webp");
    const result = matchBatchResult(
      rows,
      answer([converted(`${OUT}/c.avif`), converted(`${OUT}/a.avif`)], [["/in/b.jpg", "Failed to decode image"]]),
      { inputPaths: rows.map((row) => row.path), format: "avif" },
    );
    expect(statuses(result)).toEqual([
      ["a.png", "completed", "/out/a.avif"],
      ["b.jpg", "error", "Failed to decode image"],
      ["c.webp", "completed", "/out/c.avif"],
    ]);
  });

  it("two inputs with one stem: the first converts, the second shows the native clash message", () => {
    const rows = rowsOf("/in/a.png", "/in/a.jpg");
    const clash = "Output path is already used by an earlier file of this batch: /out/a.avif";
    const result = matchBatchResult(rows, answer([converted(`${OUT}/a.avif`)], [["/in/a.jpg", clash]]), {
      inputPaths: rows.map((row) => row.path),
      format: "avif",
    });
    expect(statuses(result)).toEqual([
      ["a.png", "completed", "/out/a.avif"],
      ["a.jpg", "error", clash],
    ]);
  });

  it("a cancel that skipped the second of two same-stem files does not complete it with the first's result", () => {
    const rows = rowsOf("/in/a.png", "/in/a.jpg", "/in/b.png");
    const result = matchBatchResult(rows, answer([converted(`${OUT}/a.avif`)]), {
      inputPaths: rows.map((row) => row.path),
      format: "avif",
    });
    expect(statuses(result).map(([, status]) => status)).toEqual(["completed", "pending", "pending"]);
  });

  it.each([
    ["photo.final.png", "webp", "/out/photo.final.webp"],
    ["UPPER.PNG", "jpg", "/out/UPPER.jpg"],
    [".png", "avif", "/out/.png.avif"], // a dot-file keeps its whole name, as the native side writes it
    ["shot.heic", "png", "C:\\out\\shot.png"],
  ] as const)("%s to %s is found as %s", (name, format, outputPath) => {
    const rows = [pendingRow(`/in/${name}`, name)];
    const [row] = matchBatchResult(rows, answer([converted(outputPath)]), { inputPaths: [`/in/${name}`], format });
    expect(row.status).toBe("completed");
  });

  it("leaves rows alone that the request did not carry, and keeps their info", () => {
    const info = { path: "/in/a.png", name: "a.png", width: 4, height: 3, size: 99, format: "png", hasAlpha: false, bitDepth: 8 };
    const rows: BatchItem[] = [{ ...pendingRow("/in/a.png", "a.png"), info }, pendingRow("/late/a.jpg", "a.jpg")];
    const result = matchBatchResult(rows, answer([converted(`${OUT}/a.avif`)]), {
      inputPaths: ["/in/a.png"],
      format: "avif",
    });
    expect(result[0]).toMatchObject({ status: "completed", info });
    expect(result[1]).toBe(rows[1]);
  });
});

describe("applyProgress", () => {
  const progress = (currentFile: string, status: string) => ({
    currentFile,
    currentIndex: 1,
    totalFiles: 3,
    percent: 33.3,
    status,
    bytesSaved: 0,
  });

  it.each([
    ["Processing", "processing"],
    ["Skipped (exists)", "skipped"],
    ["SKIP", "skipped"],
  ])("status %s marks the row %s and no other", (status, expected) => {
    const rows = rowsOf("/in/a.png", "/in/b.png");
    expect(statuses(applyProgress(rows, progress("/in/b.png", status)))).toEqual([
      ["a.png", "pending", undefined],
      ["b.png", expected, undefined],
    ]);
  });

  it("a file that is not listed changes nothing", () => {
    const rows = rowsOf("/in/a.png");
    expect(applyProgress(rows, progress("/elsewhere/a.png", "Processing"))).toBe(rows);
  });
});

it("countRows counts each status", () => {
  const rows = rowsOf("/a.png", "/b.png", "/c.png", "/d.png", "/e.png", "/f.png");
  const statusesInOrder = ["pending", "completed", "completed", "error", "skipped", "processing"] as const;
  const counted = countRows(rows.map((row, i) => ({ ...row, status: statusesInOrder[i] })));
  expect(counted).toEqual({ total: 6, pending: 1, completed: 2, errors: 1, skipped: 1 });
});
