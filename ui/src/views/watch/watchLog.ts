// The view's pure rules: the options every start sends and the event log's cut.
import type { ConversionOptions, OutputFormat, WatchEvent } from "../../types/records";

export const MAX_WATCH_EVENTS = 200;
export const WATCH_POLL_MS = 2000;

export type WatchFormat = OutputFormat;

export const FORMAT_BUTTONS: ReadonlyArray<{ label: string; format: WatchFormat }> = [
  { label: "AVIF", format: "avif" },
  { label: "WebP", format: "webp" },
  { label: "PNG", format: "png" },
  { label: "JPEG", format: "jpg" },
];

/** A complete option record: the view chooses only the format and the quality. */
export function watchOptions(format: WatchFormat, quality: number): ConversionOptions {
  return {
    format,
    quality,
    speed: 6,
    lossless: format === "png",
    chromaSubsampling: "Yuv420",
    stripMetadata: true,
    resize: { type: "none" },
    resizeAlgorithm: "lanczos",
    lockAspectRatio: true,
    preventUpscale: false,
  };
}

/** The newest event first; the oldest beyond the limit drop out. */
export function withEvent(log: WatchEvent[], event: WatchEvent): WatchEvent[] {
  return [event, ...log].slice(0, MAX_WATCH_EVENTS);
}
