import { Spinner } from "../../components/Spinner";
import { formatBytes, formatPercent } from "../../lib/format";
import type { SizeEstimate } from "../../types/records";

export interface EstimateBoxProps {
  originalSize: number;
  estimate: SizeEstimate | null;
  estimating: boolean;
}

export function EstimateBox({ originalSize, estimate, estimating }: EstimateBoxProps) {
  return (
    <div className="convert-estimate" data-testid="estimate-box">
      <div className="convert-estimate-row">
        <span>Original</span>
        <span>{formatBytes(originalSize)}</span>
      </div>
      <div className="convert-estimate-row">
        <span>Estimated</span>
        <span>
          {estimating ? (
            <Spinner size={16} label="Estimating size" />
          ) : estimate !== null ? (
            formatBytes(estimate.estimatedSize)
          ) : (
            "-"
          )}
        </span>
      </div>
      {estimate !== null && estimate.estimatedReduction > 0 && (
        <p className="convert-estimate-smaller">{`~${formatPercent(estimate.estimatedReduction)} SMALLER!`}</p>
      )}
    </div>
  );
}
