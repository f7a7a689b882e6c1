import { AlertCircle, ArrowDownRight, Check, Clock, Folder, Image, X } from "lucide-react";
import { formatBytes, formatDuration } from "../../lib/format";
import type { HistoryEntry } from "../../stores/historyStore";
import { formatRelativeTime, reductionBadge } from "./historyRules";

export interface HistoryEntryCardProps {
  entry: HistoryEntry;
  /** The moment the list was drawn; the relative times do not advance on their own. */
  now: number;
  onRemove: (id: string) => void;
}

export function HistoryEntryCard({ entry, now, onRemove }: HistoryEntryCardProps) {
  const isBatch = entry.type === "batch";
  const Icon = isBatch ? Folder : Image;
  return (
    <li className="history-card">
      <span className="history-card-icon">
        <Icon size={24} aria-hidden="true" />
      </span>
      <div className="history-card-body">
        <div className="history-card-line">
          <h3 className="history-card-title">{entry.inputName}</h3>
          {isBatch && <span className="history-badge is-batch">BATCH</span>}
          <span className="history-badge">{entry.outputFormat.toUpperCase()}</span>
        </div>
        <div className="history-card-line history-card-facts">
          <span>
            <Clock size={14} aria-hidden="true" />
            {formatRelativeTime(entry.timestamp, now)}
          </span>
          {isBatch && entry.batchInfo ? (
            <>
              <span className="history-success">
                <Check size={14} aria-hidden="true" />
                {entry.batchInfo.successCount} success
              </span>
              {entry.batchInfo.errorCount > 0 && (
                <span className="history-failed">
                  <AlertCircle size={14} aria-hidden="true" />
                  {entry.batchInfo.errorCount} failed
                </span>
              )}
            </>
          ) : (
            <span>
              {entry.width}x{entry.height}
            </span>
          )}
          <span>{formatDuration(entry.durationMs)}</span>
        </div>
        <div className="history-card-line history-card-sizes">
          <span>{formatBytes(entry.originalSize)}</span>
          <ArrowDownRight size={14} aria-label="to" role="img" />
          <span>{formatBytes(entry.newSize)}</span>
        </div>
      </div>
      <span className={entry.reductionPercent < 0 ? "history-reduction is-growth" : "history-reduction"}>
        {reductionBadge(entry.reductionPercent)}
      </span>
      <button
        type="button"
        className="history-remove"
        aria-label={`Remove ${entry.inputName} from history`}
        onClick={() => onRemove(entry.id)}
      >
        <X size={18} aria-hidden="true" />
      </button>
    </li>
  );
}
