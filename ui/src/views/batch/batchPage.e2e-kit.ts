// What the batch view's browser tests share: files the fake native side knows, a batch
// answer built from them, and ways to fill the view and read its rows.
import type { Page } from "playwright-core";
import { emit, invoked, type OpenOptions, type Session } from "../../../e2e/harness";
import type { BatchResult, ConversionResult, ImageInfo } from "../../types/records";

export const info = (path: string, width = 640, height = 480, size = 1536): ImageInfo => ({
  path,
  name: path.split("/").pop()!,
  width,
  height,
  size,
  format: path.split(".").pop()!.toLowerCase(),
  hasAlpha: false,
  bitDepth: 8,
});

export const converted = (outputPath: string, originalSize = 1000, newSize = 400): ConversionResult => ({
  outputPath,
  originalSize,
  newSize,
  reductionPercent: ((originalSize - newSize) / originalSize) * 100,
  width: 640,
  height: 480,
  durationMs: 30,
});

export function batchAnswer(successful: ConversionResult[], failed: Array<[string, string]> = []): BatchResult {
  const totalOriginalSize = successful.reduce((sum, r) => sum + r.originalSize, 0);
  const totalNewSize = successful.reduce((sum, r) => sum + r.newSize, 0);
  return {
    successful,
    failed: failed.map(([path, error]) => ({ path, error })),
    totalOriginalSize,
    totalNewSize,
    totalBytesSaved: Math.max(0, totalOriginalSize - totalNewSize),
    totalDurationMs: 120,
  };
}

export const progress = (currentFile: string, currentIndex: number, totalFiles: number, status = "Processing") => ({
  currentFile,
  currentIndex,
  totalFiles,
  percent: (currentIndex / totalFiles) * 100,
  status,
  bytesSaved: 0,
});

/** The harness page with the batch view shown; every folder dialog answers `/out`. */
export async function openBatch(session: Session, options: OpenOptions = {}): Promise<Page> {
  const page = await session.open({ ...options, services: { "dialog.open": "/out", ...options.services } });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "BATCH PROCESS" }).click();
  await page.getByRole("heading", { name: "BATCH PROCESS" }).waitFor();
  return page;
}

/** Drops paths on the window the way the shell reports it. */
export const drop = (page: Page, paths: string[]) => emit(page, "drag-drop", { paths, position: { x: 10, y: 10 } });

/** Drops files, waits for their rows, and chooses the output folder. */
export async function fillBatch(page: Page, paths: string[]): Promise<void> {
  await drop(page, paths);
  await page.getByText(`Total: ${paths.length}`).waitFor();
  await page.getByRole("button", { name: "Select Output Folder" }).click();
  await page.getByRole("button", { name: "Output: Set" }).waitFor();
}

export const rows = (page: Page) => page.getByRole("list", { name: "Batch files" }).getByRole("listitem");
export const row = (page: Page, name: string) => rows(page).filter({ has: page.getByText(name, { exact: true }) });

/** Each row's name and status, from its look. */
export function rowStates(page: Page): Promise<string[]> {
  return rows(page).evaluateAll((items) =>
    items.map((item) => `${item.querySelector(".batch-row-name")!.textContent} ${/is-(\w+)/.exec(item.className)![1]}`),
  );
}

export const countsLine = (page: Page) => page.locator(".batch-counts").innerText();

export async function batchRequest(page: Page): Promise<Record<string, unknown>> {
  const [call] = await invoked(page, "convert_batch");
  return call.args!.request as Record<string, unknown>;
}

export async function storedHistory(page: Page): Promise<Array<Record<string, unknown>>> {
  const text = await page.evaluate(() => localStorage.getItem("quorvex-history"));
  return text ? JSON.parse(text).state.entries : [];
}
