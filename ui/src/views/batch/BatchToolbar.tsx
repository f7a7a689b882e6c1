import { Folder, FolderOutput, Play, Square } from "lucide-react";

export interface BatchToolbarProps {
  processing: boolean;
  hasRows: boolean;
  outputFolder: string | null;
  pending: number;
  onSelectInput: () => void;
  onSelectOutput: () => void;
  onStart: () => void;
  onCancel: () => void;
}

/** The folder buttons, and the start button that the cancel button replaces while a batch runs. */
export function BatchToolbar({
  processing,
  hasRows,
  outputFolder,
  pending,
  onSelectInput,
  onSelectOutput,
  onStart,
  onCancel,
}: BatchToolbarProps) {
  return (
    <div className="batch-toolbar">
      <button type="button" className="btn-secondary" disabled={processing} onClick={onSelectInput}>
        <Folder size={18} aria-hidden="true" />
        Select Input Folder
      </button>
      <button
        type="button"
        className={outputFolder === null ? "btn-secondary" : "btn-secondary batch-output-set"}
        title={outputFolder ?? undefined}
        disabled={processing}
        onClick={onSelectOutput}
      >
        <FolderOutput size={18} aria-hidden="true" />
        {outputFolder === null ? "Select Output Folder" : "Output: Set"}
      </button>
      {hasRows && outputFolder !== null && !processing && (
        <button type="button" className="btn-primary" disabled={pending === 0} onClick={onStart}>
          <Play size={18} aria-hidden="true" />
          Start Batch ({pending})
        </button>
      )}
      {processing && (
        <button type="button" className="btn-danger" aria-label="Cancel batch conversion" onClick={onCancel}>
          <Square size={18} aria-hidden="true" />
          Cancel
        </button>
      )}
    </div>
  );
}
