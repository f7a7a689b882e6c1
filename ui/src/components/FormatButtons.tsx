import type { OutputFormat } from "../types/records";
import { FORMAT_CARDS } from "./FormatCards";

export interface FormatButtonsProps {
  value: OutputFormat;
  onChange: (format: OutputFormat) => void;
  disabled?: boolean;
  /** The views draw the row in their own style: the group's class and a button's, chosen or not. */
  className: string;
  buttonClassName: string;
  selectedClassName: string;
}

/** The four output formats as a row of buttons; the chosen one is pressed. */
export function FormatButtons({ value, onChange, disabled = false, className, buttonClassName, selectedClassName }: FormatButtonsProps) {
  return (
    <div className={className} role="group" aria-label="Format">
      {FORMAT_CARDS.map(({ value: format, label }) => (
        <button
          key={format}
          type="button"
          className={format === value ? selectedClassName : buttonClassName}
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
