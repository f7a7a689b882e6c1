// Run state of a generator view, with the run's progress mirrored into the conversion store
// so the rest of the page sees a generator run like a batch.
import { useMemo, useRef, useState } from "react";
import { useConversionStore } from "../../stores/conversionStore";

export interface GeneratorStatus {
  isGenerating: boolean;
  /** 1-based position of the target being converted. */
  current: number;
  total: number;
  currentFile: string;
  /** Names of the targets written, in order. */
  completed: string[];
  /** One "name: error text" entry per failed target. */
  errors: string[];
}

export interface GeneratorRunActions {
  beginRun: (total: number) => void;
  beginAsset: (index: number, name: string) => void;
  markCompleted: (name: string) => void;
  markErrored: (name: string, error: string) => void;
  endRun: () => void;
  reset: () => void;
}

export const INITIAL_STATUS: GeneratorStatus = {
  isGenerating: false,
  current: 0,
  total: 0,
  currentFile: "",
  completed: [],
  errors: [],
};

export function useGeneratorRun(): { status: GeneratorStatus } & GeneratorRunActions {
  const [status, setStatus] = useState(INITIAL_STATUS);
  // The total as of the last beginRun, read synchronously by beginAsset for the percentage.
  const total = useRef(0);

  const actions = useMemo<GeneratorRunActions>(() => {
    const setProgress = useConversionStore.getState().setProgress;
    return {
      beginRun(n) {
        total.current = n;
        setStatus({ ...INITIAL_STATUS, isGenerating: true, total: n });
        setProgress(null);
      },
      beginAsset(index, name) {
        setStatus((s) => ({ ...s, current: index, currentFile: name }));
        setProgress({
          currentFile: name,
          currentIndex: index,
          totalFiles: total.current,
          percent: total.current === 0 ? 0 : (index / total.current) * 100,
          status: "Processing",
          bytesSaved: 0,
        });
      },
      markCompleted(name) {
        setStatus((s) => ({ ...s, completed: [...s.completed, name] }));
      },
      markErrored(name, error) {
        setStatus((s) => ({ ...s, errors: [...s.errors, `${name}: ${error}`] }));
      },
      endRun() {
        setStatus((s) => ({ ...s, isGenerating: false, currentFile: "" }));
        setProgress(null);
      },
      reset() {
        total.current = 0;
        setStatus(INITIAL_STATUS);
        setProgress(null);
      },
    };
  }, []);

  return { status, ...actions };
}
