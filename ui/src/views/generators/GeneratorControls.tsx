import { FolderOpen, ImageIcon, Loader2, RotateCcw, Zap } from "lucide-react";
import type { GeneratorStatus } from "./useGeneratorRun";

export interface GeneratorControlsProps {
  status: GeneratorStatus;
  hasSource: boolean;
  hasFolder: boolean;
  /** The generate button's text when no run is under way. */
  generateLabel: string;
  /** Besides a missing source or folder and a run under way. */
  generateDisabled?: boolean;
  onChooseSource: () => void;
  onChooseFolder: () => void;
  onGenerate: () => void;
  onReset: () => void;
}

/** Source, output, generate and reset buttons of a generator view. */
export function GeneratorControls({
  status,
  hasSource,
  hasFolder,
  generateLabel,
  generateDisabled = false,
  onChooseSource,
  onChooseFolder,
  onGenerate,
  onReset,
}: GeneratorControlsProps) {
  const running = status.isGenerating;
  const finished = !running && (status.completed.length > 0 || status.errors.length > 0);
  return (
    <div className="generator-controls">
      <button
        type="button"
        className={hasSource ? "btn-primary" : "btn-secondary"}
        disabled={running}
        onClick={onChooseSource}
      >
        <ImageIcon size={18} aria-hidden="true" />
        {hasSource ? "Source: Selected" : "Select Source Image"}
      </button>
      <button
        type="button"
        className={hasFolder ? "btn-primary" : "btn-secondary"}
        disabled={running}
        onClick={onChooseFolder}
      >
        <FolderOpen size={18} aria-hidden="true" />
        {hasFolder ? "Output: Selected" : "Select Output Folder"}
      </button>
      <button
        type="button"
        className="btn-action"
        disabled={!hasSource || !hasFolder || running || generateDisabled}
        onClick={onGenerate}
      >
        {running ? (
          <>
            <Loader2 className="animate-spin" size={18} aria-hidden="true" />
            {`Generating... (${status.current}/${status.total})`}
          </>
        ) : (
          <>
            <Zap size={18} aria-hidden="true" />
            {generateLabel}
          </>
        )}
      </button>
      {finished && (
        <button type="button" className="btn-ghost" onClick={onReset}>
          <RotateCcw size={18} aria-hidden="true" />
          Reset
        </button>
      )}
    </div>
  );
}
