import { Trash2 } from "lucide-react";
import { NumberField } from "../../components/NumberField";
import { parseDimension, sizeLine, type SizeRow } from "./sizeRows";

export interface SizeRowCardProps {
  row: SizeRow;
  disabled: boolean;
  onChange: (row: SizeRow) => void;
  onRemove: () => void;
}

/** One size: its tick and name, and either its fixed size line or the custom inputs. */
export function SizeRowCard({ row, disabled, onChange, onRemove }: SizeRowCardProps) {
  return (
    <li className={row.enabled ? "multisize-row" : "multisize-row is-off"}>
      <div className="multisize-row-head">
        <label className="multisize-row-name">
          <input
            type="checkbox"
            checked={row.enabled}
            disabled={disabled}
            aria-label={`Enable ${row.name}`}
            onChange={() => onChange({ ...row, enabled: !row.enabled })}
          />
          <span>{row.name}</span>
        </label>
        {row.builtin ? (
          <span className="multisize-row-size">{sizeLine(row)}</span>
        ) : (
          <button
            type="button"
            className="multisize-remove"
            aria-label={`Remove ${row.name}`}
            disabled={disabled}
            onClick={onRemove}
          >
            <Trash2 size={16} aria-hidden="true" />
          </button>
        )}
      </div>
      {!row.builtin && (
        <div className="multisize-row-inputs">
          <DimensionInput
            label="Width"
            value={row.width}
            disabled={disabled}
            onChange={(width) => onChange({ ...row, width })}
          />
          <DimensionInput
            label="Height"
            value={row.height}
            disabled={disabled}
            onChange={(height) => onChange({ ...row, height })}
          />
          <label>
            <span className="label">Suffix</span>
            <input
              className="input"
              type="text"
              disabled={disabled}
              value={row.suffix}
              onChange={(event) => onChange({ ...row, suffix: event.target.value })}
            />
          </label>
        </div>
      )}
    </li>
  );
}

interface DimensionInputProps {
  label: string;
  value: number | null;
  disabled: boolean;
  onChange: (value: number | null) => void;
}

/** A width or height box; left empty it reads as "auto". */
function DimensionInput({ label, value, disabled, onChange }: DimensionInputProps) {
  return (
    <label>
      <span className="label">{label}</span>
      <NumberField
        className="input"
        min={1}
        placeholder="auto"
        disabled={disabled}
        value={value}
        read={parseDimension}
        onChange={onChange}
      />
    </label>
  );
}
