import { Trash2 } from "lucide-react";
import { useCallback, useMemo, useReducer } from "react";
import { Spinner } from "../../components/Spinner";
import { BatchCounts } from "./BatchCounts";
import { BatchDropField } from "./BatchDropField";
import { BatchList } from "./BatchList";
import { BatchToolbar } from "./BatchToolbar";
import { countRows } from "./batchRules";
import { batchReducer, INITIAL_BATCH_STATE } from "./batchState";
import { useBatchRun } from "./useBatchRun";
import { useBatchSources } from "./useBatchSources";
import "./batch.css";

/**
 * Many files converted in one native run with the convert view's options. The list,
 * the folders and the progress live only while the view is shown; a run keeps going
 * natively when the user leaves and still reaches the counters and the history.
 */
export function BatchView() {
  const [state, dispatch] = useReducer(batchReducer, INITIAL_BATCH_STATE);
  const { rows, processing, progress } = state;
  const sources = useBatchSources(dispatch);
  const run = useBatchRun(state, dispatch);
  const counts = useMemo(() => countRows(rows), [rows]);
  const remove = useCallback((path: string) => dispatch({ type: "removed", path }), []);

  return (
    <section className="batch-view" aria-label="BATCH PROCESS">
      <div className="view-title-bar">
        <h1>BATCH PROCESS</h1>
        {rows.length > 0 && (
          <button
            type="button"
            className="btn-ghost"
            aria-label="Clear all batch files"
            disabled={processing}
            onClick={() => dispatch({ type: "cleared" })}
          >
            <Trash2 size={18} aria-hidden="true" />
            Clear All
          </button>
        )}
      </div>

      <BatchToolbar
        processing={processing}
        hasRows={rows.length > 0}
        outputFolder={state.outputFolder}
        pending={counts.pending}
        onSelectInput={sources.selectInputFolder}
        onSelectOutput={sources.selectOutputFolder}
        onStart={run.start}
        onCancel={run.cancel}
      />

      {rows.length > 0 && <BatchCounts counts={counts} progress={progress} />}

      {state.loading ? (
        <div className="batch-loading">
          <Spinner size={40} />
          <p>Loading images...</p>
        </div>
      ) : rows.length === 0 ? (
        <BatchDropField dragging={state.dragging} problem={state.folderProblem} />
      ) : (
        <BatchList rows={rows} processing={processing} onRemove={remove} />
      )}
    </section>
  );
}
