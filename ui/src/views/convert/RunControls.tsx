import { CircleCheck, CircleStop, CircleX, Download, FolderOpen } from "lucide-react";
import { Spinner } from "../../components/Spinner";
import { formatBytes, formatPercent } from "../../lib/format";
import { useConversionStore } from "../../stores/conversionStore";
import { cancelConversion, openOutputFolder, runConversion } from "./conversionRun";

/** The outcome of the last run: its result, its error, or both. */
export function RunOutcome() {
  const result = useConversionStore((state) => state.lastResult);
  const error = useConversionStore((state) => state.error);

  return (
    <>
      {result !== null && (
        <div className="convert-result" role="status" data-testid="result-box">
          <p className="convert-result-title">
            <CircleCheck size={20} aria-hidden="true" />
            BLORPED!
          </p>
          <p>{`Saved ${formatBytes(result.originalSize - result.newSize)} (${formatPercent(result.reductionPercent)})`}</p>
          <button type="button" className="btn-secondary convert-result-open" onClick={() => openOutputFolder(result.outputPath)}>
            <FolderOpen size={16} aria-hidden="true" />
            Open folder
          </button>
        </div>
      )}

      {error !== null && (
        <div className="convert-error" role="alert" data-testid="error-box">
          <p className="convert-error-title">
            <CircleX size={20} aria-hidden="true" />
            KAPOW! ERROR!
          </p>
          <p className="convert-error-text">{error}</p>
        </div>
      )}
    </>
  );
}

/** The run button, or while a conversion runs its disabled stand-in and the cancel button. */
export function RunButtons({ imageLoaded }: { imageLoaded: boolean }) {
  const converting = useConversionStore((state) => state.isConverting);
  return converting ? (
    <div className="convert-run-row">
      <button type="button" className="btn-action convert-run" disabled>
        <Spinner size={20} />
        BLORPING...
      </button>
      <button type="button" className="btn-secondary" aria-label="Cancel conversion" onClick={cancelConversion}>
        <CircleStop size={18} aria-hidden="true" />
        CANCEL
      </button>
    </div>
  ) : (
    <button type="button" className="btn-action convert-run" disabled={!imageLoaded} onClick={() => void runConversion()}>
      <Download size={20} aria-hidden="true" />
      BLORP &amp; SAVE!
    </button>
  );
}
