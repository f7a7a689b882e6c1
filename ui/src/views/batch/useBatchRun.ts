// Starting, following and cancelling one native batch run.
import { useCallback, useEffect, useRef, type Dispatch } from "react";
import { converterApi } from "../../api/converterApi";
import { errorText } from "../../bridge";
import { useBridgeEvent } from "../../hooks/useBridgeEvent";
import { useConversionStore } from "../../stores/conversionStore";
import { useHistoryStore } from "../../stores/historyStore";
import { useUiStore } from "../../stores/uiStore";
import type { BatchConversionRequest, ConversionProgress } from "../../types/records";
import { batchHistoryEntry } from "./batchHistoryEntry";
import type { BatchAction, BatchState } from "./batchState";

export interface BatchRun {
  start: () => void;
  cancel: () => void;
}

export function useBatchRun(state: BatchState, dispatch: Dispatch<BatchAction>): BatchRun {
  const current = useRef(state);
  useEffect(() => {
    current.current = state;
  });
  // Set at once, so a second click before the next drawing starts nothing.
  const running = useRef(false);

  const onProgress = useCallback(
    (progress: ConversionProgress) => dispatch({ type: "progress", progress }),
    [dispatch],
  );
  const onComplete = useCallback(() => dispatch({ type: "runCompleted" }), [dispatch]);
  useBridgeEvent("conversion-progress", onProgress);
  useBridgeEvent("conversion-complete", onComplete);

  const start = useCallback(async () => {
    const { rows, inputFolder, outputFolder, processing } = current.current;
    if (running.current || processing || rows.length === 0 || outputFolder === null || inputFolder === null) return;
    const options = useConversionStore.getState().options;
    const request: BatchConversionRequest = {
      // Completed rows are sent again: a new start converts the whole list.
      inputPaths: rows.map((row) => row.path),
      outputDir: outputFolder,
      options,
      skipExisting: false,
      preserveStructure: false,
    };
    const startedAt = Date.now();
    running.current = true;
    dispatch({ type: "started" });
    try {
      const answer = await converterApi.convertBatch(request);
      const durationMs = Date.now() - startedAt;
      dispatch({ type: "finished", answer, request: { inputPaths: request.inputPaths, format: options.format } });
      // Counted even when the user has left the view meanwhile: the run happened.
      if (answer.successful.length > 0) {
        useUiStore.getState().addSessionStats(answer.totalBytesSaved, answer.successful.length);
      }
      const entry = batchHistoryEntry({ inputFolder, outputFolder, format: options.format, answer, durationMs });
      if (entry) useHistoryStore.getState().addEntry(entry);
    } catch (error) {
      dispatch({ type: "failed", error: errorText(error) });
    } finally {
      running.current = false;
    }
  }, [dispatch]);

  const cancel = useCallback(() => {
    converterApi.cancelConversion().catch((error) => console.error("Cancel failed:", error));
  }, []);

  return { start, cancel };
}
