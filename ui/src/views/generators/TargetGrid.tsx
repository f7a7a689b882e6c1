import { Check, Loader2, X } from "lucide-react";
import { targetState, type TargetState } from "./targetState";
import type { AssetTarget } from "./targets";
import type { GeneratorStatus } from "./useGeneratorRun";

export interface TargetGridProps {
  targets: readonly AssetTarget[];
  status: GeneratorStatus;
  /** Colour of the card being converted. */
  activeTone: "blue" | "pink";
}

function StateIcon({ state }: { state: TargetState }) {
  if (state === "written") return <Check size={18} role="img" aria-label="Generated" />;
  if (state === "failed") return <X size={18} role="img" aria-label="Failed" />;
  if (state === "generating") return <Loader2 className="animate-spin" size={18} role="img" aria-label="Generating" />;
  return null;
}

export function TargetGrid({ targets, status, activeTone }: TargetGridProps) {
  return (
    <ul className="generator-grid" role="list">
      {targets.map((target) => {
        const state = targetState(status, target.name);
        const tone = state === "generating" ? ` is-${activeTone} animate-pulse` : "";
        return (
          <li key={target.name} className={`generator-card is-${state}${tone}`} aria-label={target.name}>
            <div className="generator-card-top">
              <span className="generator-card-format">{target.format.toUpperCase()}</span>
              <StateIcon state={state} />
            </div>
            <span className="generator-card-name">{target.name}</span>
            <span className="generator-card-size">
              {target.width} x {target.height}
            </span>
          </li>
        );
      })}
    </ul>
  );
}
