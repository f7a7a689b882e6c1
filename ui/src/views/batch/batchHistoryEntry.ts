// The history entry that one finished batch leaves.
import { fileName } from "../../lib/format";
import { randomUuid } from "../../lib/uuid";
import type { HistoryEntry } from "../../stores/historyStore";
import type { BatchResult, OutputFormat } from "../../types/records";

export interface FinishedBatch {
  inputFolder: string;
  outputFolder: string;
  format: OutputFormat;
  answer: BatchResult;
  /** Wall time from the start to the answer, measured by the page. */
  durationMs: number;
}

/** Null when the run handled no file (everything skipped by a cancel). */
export function batchHistoryEntry(
  { inputFolder, outputFolder, format, answer, durationMs }: FinishedBatch,
  timestamp = Date.now(),
): HistoryEntry | null {
  const successCount = answer.successful.length;
  const errorCount = answer.failed.length;
  const totalFiles = successCount + errorCount;
  if (totalFiles === 0) return null;
  const folderName = fileName(inputFolder) || inputFolder;
  const { totalOriginalSize, totalNewSize } = answer;
  return {
    id: randomUuid(),
    timestamp,
    inputPath: inputFolder,
    inputName: `${folderName} (${totalFiles} files)`,
    outputPath: outputFolder,
    outputFormat: format,
    originalSize: totalOriginalSize,
    newSize: totalNewSize,
    reductionPercent: totalOriginalSize === 0 ? 0 : ((totalOriginalSize - totalNewSize) / totalOriginalSize) * 100,
    width: 0,
    height: 0,
    durationMs,
    type: "batch",
    batchInfo: { totalFiles, successCount, errorCount, inputFolder, outputFolder },
  };
}
