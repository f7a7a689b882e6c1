// The history's entries as stored in "quorvex-history", and how a stored list is read
// back: the record is written by older pages and can be edited by hand, so every entry
// is checked field by field and one that does not fit is dropped, the rest kept.

import type { ConversionResult } from "../types/records";
import { isObject } from "./persistence";

export interface BatchInfo {
  totalFiles: number;
  successCount: number;
  errorCount: number;
  inputFolder: string;
  outputFolder: string;
}

// A conversion's result with where it came from and when.
export interface HistoryEntry extends ConversionResult {
  id: string;
  timestamp: number;
  inputPath: string;
  inputName: string;
  outputFormat: string;
  type: "single" | "batch";
  batchInfo?: BatchInfo;
}

type Shape<T> = { [K in keyof T]-?: (value: unknown) => boolean };

const isString = (value: unknown) => typeof value === "string";
const isNumber = (value: unknown) => typeof value === "number" && Number.isFinite(value);

function fits<T>(value: unknown, shape: Shape<T>): value is T {
  return isObject(value) && Object.entries<(field: unknown) => boolean>(shape).every(([key, check]) => check(value[key]));
}

const BATCH_INFO: Shape<BatchInfo> = {
  totalFiles: isNumber,
  successCount: isNumber,
  errorCount: isNumber,
  inputFolder: isString,
  outputFolder: isString,
};

const HISTORY_ENTRY: Shape<HistoryEntry> = {
  id: isString,
  timestamp: isNumber,
  inputPath: isString,
  inputName: isString,
  outputPath: isString,
  outputFormat: isString,
  originalSize: isNumber,
  newSize: isNumber,
  reductionPercent: isNumber,
  width: isNumber,
  height: isNumber,
  durationMs: isNumber,
  type: (value) => value === "single" || value === "batch",
  batchInfo: (value) => value === undefined || fits(value, BATCH_INFO),
};

/** The well-formed entries of a stored list, in their order; anything but a list gives none. */
export function readHistoryEntries(stored: unknown): HistoryEntry[] {
  return Array.isArray(stored) ? stored.filter((entry): entry is HistoryEntry => fits(entry, HISTORY_ENTRY)) : [];
}
