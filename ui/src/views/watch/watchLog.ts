// The view's pure rules: its format buttons and the event log's cut.
import type { OutputFormat, WatchEvent } from "../../types/records";

export const MAX_WATCH_EVENTS = 200;
export const WATCH_POLL_MS = 2000;

export type WatchFormat = OutputFormat;

export const FORMAT_BUTTONS: ReadonlyArray<{ label: string; format: WatchFormat }> = [
  { label: "AVIF", format: "avif" },
  { label: "WebP", format: "webp" },
  { label: "PNG", format: "png" },
  { label: "JPEG", format: "jpg" },
];

/** The newest event first; the oldest beyond the limit drop out. */
export function withEvent(log: WatchEvent[], event: WatchEvent): WatchEvent[] {
  return [event, ...log].slice(0, MAX_WATCH_EVENTS);
}
