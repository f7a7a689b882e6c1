// What the history view computes from the stored entries.
import { formatPercent } from "../../lib/format";
import type { HistoryEntry } from "../../stores/historyStore";

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

/** "Just now", "5m ago", "3h ago", then "Mar 5" this year and "Mar 5, 2024" before. */
export function formatRelativeTime(timestamp: number, now = Date.now()): string {
  const elapsed = now - timestamp;
  if (elapsed < MINUTE) return "Just now";
  if (elapsed < HOUR) return `${Math.floor(elapsed / MINUTE)}m ago`;
  if (elapsed < DAY) return `${Math.floor(elapsed / HOUR)}h ago`;
  const date = new Date(timestamp);
  const sameYear = date.getFullYear() === new Date(now).getFullYear();
  return date.toLocaleDateString(
    "en-US",
    sameYear ? { month: "short", day: "numeric" } : { month: "short", day: "numeric", year: "numeric" },
  );
}

export interface HistoryTotals {
  /** A batch counts once, whatever its number of files. */
  files: number;
  /** Negative when the files grew overall. */
  bytesSaved: number;
}

export function historyTotals(entries: readonly HistoryEntry[]): HistoryTotals {
  let bytesSaved = 0;
  for (const entry of entries) bytesSaved += entry.originalSize - entry.newSize;
  return { files: entries.length, bytesSaved };
}

/** The reduction badge: "-35.2%" for a smaller file, "+12.0%" for one that grew. */
export function reductionBadge(reductionPercent: number): string {
  return reductionPercent < 0 ? `+${formatPercent(-reductionPercent)}` : `-${formatPercent(reductionPercent)}`;
}
