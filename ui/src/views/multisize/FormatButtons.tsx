import { FORMAT_CARDS } from "../../components/FormatCards";
import type { OutputFormat } from "../../types/records";

export interface FormatButtonsProps {
  value: OutputFormat;
  disabled: boolean;
  onChange: (format: OutputFormat) => void;
}

export function FormatButtons({ value, disabled, onChange }: FormatButtonsProps) {
  return (
    <div className="multisize-formats" role="group" aria-label="Format">
      {FORMAT_CARDS.map(({ value: format, label }) => (
        <button
          key={format}
          type="button"
          className={format === value ? "multisize-format is-selected" : "multisize-format"}
          aria-pressed={format === value}
          disabled={disabled}
          onClick={() => onChange(format)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
