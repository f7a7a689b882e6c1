// The batch list's rules, free of React and of the native side: which files it takes,
// how paths are built, and how a native answer or progress record lands on the rows.
import { extensionOf, isImageExtension } from "../../lib/imageFiles";
import { fileName, fileStem } from "../../lib/format";
import type { BatchResult, ConversionProgress, ConversionResult, ImageInfo, OutputFormat } from "../../types/records";

export type BatchStatus = "pending" | "processing" | "completed" | "error" | "skipped";

/** One row of the batch list; `path` is its identity. */
export interface BatchItem {
  path: string;
  name: string;
  status: BatchStatus;
  info?: ImageInfo;
  error?: string;
  result?: ConversionResult;
}

/** A file name or path whose extension (after the last dot, any case) is an accepted image. */
export function isAcceptedImage(nameOrPath: string): boolean {
  return isImageExtension(extensionOf(nameOrPath));
}

/** A file in a folder, with the folder's own separator ("\" only for folders written with it alone). */
export function joinFolderPath(folder: string, name: string): string {
  if (folder.endsWith("/") || folder.endsWith("\\")) return folder + name;
  const separator = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return folder + separator + name;
}

/** The text before the last "/" or "\"; null when the path has no separator. */
export function parentFolder(path: string): string | null {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return cut < 0 ? null : path.slice(0, cut);
}

export function pendingRow(path: string, name: string): BatchItem {
  return { path, name, status: "pending" };
}

/**
 * The file name the native batch writes for a row: the name without its last extension,
 * a dot and the format. A dot-file keeps its whole name, as the native side does.
 */
export function expectedOutputName(name: string, format: OutputFormat): string {
  return `${fileStem(name)}.${format}`;
}

/**
 * Lands a batch answer on the rows. A failure marks the row of its path. A success is
 * found by the file name it wrote and goes to the first request row expecting that name
 * that has not failed and is not yet taken: when two inputs share a stem (a.png, a.jpg)
 * the native side converts the first and fails the second, so only the first is
 * completed. Rows matched by nothing (skipped by a cancel) keep their status.
 */
export function matchBatchResult(
  rows: readonly BatchItem[],
  answer: BatchResult,
  request: { inputPaths: readonly string[]; format: OutputFormat },
): BatchItem[] {
  const failures = new Map(answer.failed.map((failure) => [failure.path, failure.error]));
  const requested = new Set(request.inputPaths);

  const candidates = new Map<string, BatchItem[]>();
  for (const row of rows) {
    if (!requested.has(row.path) || failures.has(row.path)) continue;
    const name = expectedOutputName(row.name, request.format);
    const list = candidates.get(name);
    if (list) list.push(row);
    else candidates.set(name, [row]);
  }
  const results = new Map<BatchItem, ConversionResult>();
  for (const result of answer.successful) {
    const row = candidates.get(fileName(result.outputPath))?.shift();
    if (row) results.set(row, result);
  }

  return rows.map((row) => {
    const error = failures.get(row.path);
    if (error !== undefined) return { path: row.path, name: row.name, info: row.info, status: "error", error };
    const result = results.get(row);
    if (result) return { path: row.path, name: row.name, info: row.info, status: "completed", result };
    return row;
  });
}

/** A progress record marks the row of its file as skipped or, after its conversion, processing. */
export function applyProgress(rows: readonly BatchItem[], progress: ConversionProgress): BatchItem[] {
  const index = rows.findIndex((row) => row.path === progress.currentFile);
  if (index < 0) return rows as BatchItem[];
  const status: BatchStatus = progress.status.toLowerCase().includes("skip") ? "skipped" : "processing";
  if (rows[index].status === status) return rows as BatchItem[];
  const next = rows.slice();
  next[index] = { ...rows[index], status };
  return next;
}

export interface BatchCounts {
  total: number;
  pending: number;
  completed: number;
  errors: number;
  skipped: number;
}

export function countRows(rows: readonly BatchItem[]): BatchCounts {
  const counts: BatchCounts = { total: rows.length, pending: 0, completed: 0, errors: 0, skipped: 0 };
  for (const row of rows) {
    if (row.status === "pending") counts.pending++;
    else if (row.status === "completed") counts.completed++;
    else if (row.status === "error") counts.errors++;
    else if (row.status === "skipped") counts.skipped++;
  }
  return counts;
}

/** Why a folder could not be listed, in the words the batch view shows. */
export interface FolderProblem {
  folder: string;
  detail: string;
}

export const FOLDER_UNREADABLE = "Quorvex cannot read this folder";
export const OUTSIDE_FOLDERS_DETAIL =
  "Quorvex can only read folders inside your home folder or the temporary folder, so a folder elsewhere (another disk, a USB stick) lists no files. Copy the pictures into your home folder, or drop the files themselves.";

export function folderProblem(folder: string, error: string): FolderProblem {
  const outside = error.includes("outside the allowed folders");
  return { folder, detail: outside ? OUTSIDE_FOLDERS_DETAIL : error };
}
