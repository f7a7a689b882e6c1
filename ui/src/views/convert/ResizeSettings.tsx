import type { ResizeMode } from "../../types/records";
import { NumberField } from "../../components/NumberField";
import { fieldValue, readField, RESIZE_CHOICES, resizeChoice, withField, type ResizeType } from "./resizeRules";

export interface ResizeSettingsProps {
  rule: ResizeMode;
  /** Called with the whole new rule. */
  onChange: (rule: ResizeMode) => void;
}

/** The list of resize rules and the fields of the current one. */
export function ResizeSettings({ rule, onChange }: ResizeSettingsProps) {
  const choice = resizeChoice(rule.type);
  return (
    <div className="convert-settings-section">
      <label className="label" htmlFor="convert-resize">
        RESIZE
      </label>
      <select
        id="convert-resize"
        value={choice.type}
        onChange={(event) => onChange(resizeChoice(event.target.value as ResizeType).initial)}
      >
        {RESIZE_CHOICES.map((entry) => (
          <option key={entry.type} value={entry.type}>
            {entry.label}
          </option>
        ))}
      </select>

      {rule.type === "percentage" && (
        <div className="convert-settings-row">
          <input
            type="range"
            min={10}
            max={100}
            step={5}
            aria-label="Resize percentage"
            value={rule.value}
            onChange={(event) => onChange({ type: "percentage", value: Number(event.target.value) })}
          />
          <span className="convert-settings-value">{`${rule.value}%`}</span>
        </div>
      )}

      {choice.fields.length > 0 && (
        <div className="convert-settings-fields">
          {/* Labelled above as well as by the placeholder, which a filled field hides. */}
          {choice.fields.map((field) => (
            <label key={field.key} className="convert-settings-field">
              <span className="convert-settings-field-name">{field.name}</span>
              <NumberField
                className="input"
                placeholder={field.name}
                aria-label={field.name}
                value={fieldValue(rule, field) ?? null}
                read={(typed) => readField(field, typed)}
                onChange={(value) => onChange(withField(rule, field, value ?? field.emptyValue))}
              />
            </label>
          ))}
        </div>
      )}
    </div>
  );
}
