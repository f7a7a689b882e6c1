import type { GeneratorStatus } from "./useGeneratorRun";

/** The progress line and bar during a run, the counts after it. */
export function RunReport({ status }: { status: GeneratorStatus }) {
  if (status.isGenerating) {
    const fill = status.total === 0 ? 0 : (status.current / status.total) * 100;
    return (
      <div className="generator-progress" role="status">
        <div className="generator-progress-line">
          <span>Processing: {status.currentFile}</span>
          <span>
            {status.current}/{status.total}
          </span>
        </div>
        <div className="generator-progress-track">
          <div className="generator-progress-fill" style={{ width: `${fill}%` }} />
        </div>
      </div>
    );
  }
  const written = status.completed.length;
  const failed = status.errors.length;
  if (written === 0 && failed === 0) return null;
  return (
    <div className="generator-summary" role="status">
      {written > 0 && <p className="generator-summary-ok">{written} files generated successfully</p>}
      {failed > 0 && <p className="generator-summary-failed">{failed} errors occurred</p>}
    </div>
  );
}
