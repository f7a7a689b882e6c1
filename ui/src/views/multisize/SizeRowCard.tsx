import { Trash2 } from "lucide-react";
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
          <label>
            <span className="label">Width</span>
            <input
              className="input"
              type="number"
              min={1}
              placeholder="auto"
              disabled={disabled}
              value={row.width ?? ""}
              onChange={(event) => onChange({ ...row, width: parseDimension(event.target.value) })}
            />
          </label>
          <label>
            <span className="label">Height</span>
            <input
              className="input"
              type="number"
              min={1}
              placeholder="auto"
              disabled={disabled}
              value={row.height ?? ""}
              onChange={(event) => onChange({ ...row, height: parseDimension(event.target.value) })}
            />
          </label>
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
