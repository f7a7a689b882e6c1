import type { ReactNode } from "react";
import type { ConversionOptions } from "../types/records";
import "./OptionBadges.css";

/** The small badges under a preset or macro: format, quality, lossless, and any extra ones. */
export function OptionBadges({ options, children }: { options: ConversionOptions; children?: ReactNode }) {
  return (
    <div className="option-badges">
      <span className="option-badge">{options.format.toUpperCase()}</span>
      <span className="option-badge">Q{options.quality}</span>
      {options.lossless && <span className="option-badge">LOSSLESS</span>}
      {children}
    </div>
  );
}
