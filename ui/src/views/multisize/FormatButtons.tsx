import type { OutputFormat } from "../../types/records";

const FORMATS: ReadonlyArray<[OutputFormat, string]> = [
  ["avif", "AVIF"],
  ["webp", "WebP"],
  ["png", "PNG"],
  ["jpg", "JPEG"],
];

export interface FormatButtonsProps {
  value: OutputFormat;
  disabled: boolean;
  onChange: (format: OutputFormat) => void;
}

export function FormatButtons({ value, disabled, onChange }: FormatButtonsProps) {
  return (
    <div className="multisize-formats" role="group" aria-label="Format">
      {FORMATS.map(([format, label]) => (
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
