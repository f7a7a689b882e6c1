// What the convert view's browser tests share: two images the fake native side knows,
// a conversion result, and ways to load an image and read the view.
import type { Page } from "playwright-core";
import { DEFAULT_SETTINGS } from "../../../e2e/browserFakeBridge";
import { emit, HARNESS_DIST, startSession, type Session } from "../../../e2e/harness";
import type { OpenOptions } from "../../../e2e/harness";
import type { ConversionResult, ImageInfo } from "../../types/records";

export { HARNESS_DIST, startSession, type Session };

export const PHOTO: ImageInfo = {
  path: "/home/me/Pictures/photo.png",
  name: "photo.png",
  width: 1600,
  height: 900,
  size: 2_000_000,
  format: "png",
  hasAlpha: true,
  bitDepth: 8,
};

export const OTHER: ImageInfo = {
  path: "/home/me/Pictures/holiday.jpg",
  name: "holiday.jpg",
  width: 800,
  height: 600,
  size: 300_000,
  format: "jpeg",
  hasAlpha: false,
  bitDepth: 8,
};

export const RESULT: ConversionResult = {
  outputPath: "/home/me/out/photo.webp",
  originalSize: 2_000_000,
  newSize: 500_000,
  reductionPercent: 75,
  width: 1600,
  height: 900,
  durationMs: 420,
};

export const ESTIMATE = { estimatedSize: 600_000, estimatedReduction: 70, outputWidth: 1600, outputHeight: 900 };

/** The harness page with the convert view shown and both images known to get_image_info. */
export async function openConvert(session: Session, options: OpenOptions = {}): Promise<Page> {
  const page = await session.open({
    ...options,
    commands: { estimate_size: ESTIMATE, convert_image: RESULT, open_path: null, ...options.commands },
    byPath: { get_image_info: { [PHOTO.path]: PHOTO, [OTHER.path]: OTHER }, ...options.byPath },
  });
  await page.getByRole("heading", { name: "CONVERSION SETTINGS" }).waitFor();
  return page;
}

export const withSettings = (changes: Record<string, unknown>) => ({ get_settings: { ...DEFAULT_SETTINGS, ...changes } });

/** Drops files on the window the way the shell reports it. */
export function drop(page: Page, paths: string[]): Promise<void> {
  return emit(page, "drag-drop", { paths, position: { x: 10, y: 10 } });
}

/** Drops one file and waits until its card shows. */
export async function loadImage(page: Page, image: ImageInfo): Promise<void> {
  await drop(page, [image.path]);
  await page.getByRole("heading", { name: image.name }).waitFor();
}

export const errorBox = (page: Page) => page.getByTestId("error-box");
export const resultBox = (page: Page) => page.getByTestId("result-box");
export const estimateBox = (page: Page) => page.getByTestId("estimate-box");
export const runButton = (page: Page) => page.getByRole("button", { name: "BLORP & SAVE!" });
export const tab = (page: Page, name: string) => page.getByRole("tab", { name });

/** Text lines of the console since the page opened. */
export const consoleText = (session: Session) => session.console.join("\n");

/**
 * Addresses of the pictures the page asked for. The test browser refuses asset addresses
 * under the page's security policy and says so on the console, naming each one.
 */
export const requestedImages = (session: Session) =>
  session.console.flatMap((line) => [...line.matchAll(/Loading the image '([^']+)' violates/g)].map((match) => match[1]));
