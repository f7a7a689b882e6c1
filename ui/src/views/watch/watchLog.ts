// The view's pure rules: the event log's cut.
import type { OutputFormat, WatchEvent } from "../../types/records";

export const MAX_WATCH_EVENTS = 200;
export const WATCH_POLL_MS = 2000;

export type WatchFormat = OutputFormat;

/** The newest event first; the oldest beyond the limit drop out. */
export function withEvent(log: WatchEvent[], event: WatchEvent): WatchEvent[] {
  return [event, ...log].slice(0, MAX_WATCH_EVENTS);
}
