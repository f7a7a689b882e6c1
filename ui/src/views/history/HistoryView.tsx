import { History, Trash2 } from "lucide-react";
import { useState } from "react";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { formatBytes } from "../../lib/format";
import { useHistoryStore } from "../../stores/historyStore";
import { HistoryEntryCard } from "./HistoryEntryCard";
import { historyTotals } from "./historyRules";
import "./history.css";

/** The recorded conversions and batches, newest first; calls no native command. */
export function HistoryView() {
  const entries = useHistoryStore((state) => state.entries);
  const removeEntry = useHistoryStore((state) => state.removeEntry);
  const clearHistory = useHistoryStore((state) => state.clearHistory);
  const [confirmingClear, setConfirmingClear] = useState(false);
  const totals = historyTotals(entries);
  const now = Date.now();

  return (
    <section className="history-view" aria-label="CONVERSION HISTORY">
      <div className="view-title-bar">
        <h1>CONVERSION HISTORY</h1>
        {entries.length > 0 && (
          <button
            type="button"
            className="btn-ghost"
            aria-label="Clear all history"
            onClick={() => setConfirmingClear(true)}
          >
            <Trash2 size={18} aria-hidden="true" />
            CLEAR
          </button>
        )}
      </div>

      {entries.length === 0 ? (
        <div className="history-empty">
          <History size={56} aria-hidden="true" />
          <h2>NO HISTORY YET</h2>
          <p>Your conversion history will appear here. Convert some images to see them listed!</p>
        </div>
      ) : (
        <>
          <div className="history-totals">
            <div className="history-total" data-testid="history-total-files">
              <span className="history-total-label">Total Files</span>
              <span className="history-total-value">{totals.files}</span>
            </div>
            <div className="history-total" data-testid="history-total-saved">
              <span className="history-total-label">Total Saved</span>
              <span className="history-total-value">{formatBytes(totals.bytesSaved)}</span>
            </div>
          </div>
          <ul className="history-list" aria-label="Conversions">
            {entries.map((entry) => (
              <HistoryEntryCard key={entry.id} entry={entry} now={now} onRemove={removeEntry} />
            ))}
          </ul>
        </>
      )}

      {confirmingClear && (
        <ConfirmDialog
          title="Clear all history?"
          message={`This permanently removes ${entries.length} entries from your conversion history.`}
          confirmLabel="CLEAR ALL"
          danger
          onCancel={() => setConfirmingClear(false)}
          onConfirm={() => {
            clearHistory();
            setConfirmingClear(false);
          }}
        />
      )}
    </section>
  );
}
