import type { ConversionProgress } from "../../types/records";
import type { BatchCounts as Counts } from "./batchRules";

export function BatchCounts({ counts, progress }: { counts: Counts; progress: ConversionProgress | null }) {
  return (
    <p className="batch-counts" aria-live="polite">
      <span>Total: {counts.total}</span>
      <span className="batch-count-completed">Completed: {counts.completed}</span>
      {counts.errors > 0 && <span className="batch-count-errors">Errors: {counts.errors}</span>}
      {counts.skipped > 0 && <span>Skipped: {counts.skipped}</span>}
      {progress && (
        <span className="batch-count-progress">
          {progress.currentIndex} / {progress.totalFiles} ({Math.round(progress.percent)}%)
        </span>
      )}
    </p>
  );
}
