import { GeneratorControls } from "./GeneratorControls";
import { RunReport } from "./RunReport";
import type { GeneratorStatus } from "./useGeneratorRun";
import type { useSourceAndFolder } from "./useSourceAndFolder";

export interface GeneratorPanelProps {
  paths: ReturnType<typeof useSourceAndFolder>;
  status: GeneratorStatus;
  /** Clears the run state; the panel clears the chosen paths itself. */
  reset: () => void;
  generateLabel: string;
  generateDisabled?: boolean;
  onGenerate: () => void;
}

/** The controls and run report of a generator view, wired to its chosen paths. */
export function GeneratorPanel({
  paths,
  status,
  reset,
  generateLabel,
  generateDisabled,
  onGenerate,
}: GeneratorPanelProps) {
  return (
    <div className="generator-panel">
      <GeneratorControls
        status={status}
        hasSource={paths.source !== null}
        hasFolder={paths.folder !== null}
        generateLabel={generateLabel}
        generateDisabled={generateDisabled}
        onChooseSource={paths.chooseSource}
        onChooseFolder={paths.chooseFolder}
        onGenerate={onGenerate}
        onReset={() => {
          paths.clear();
          reset();
        }}
      />
      <RunReport status={status} />
    </div>
  );
}
