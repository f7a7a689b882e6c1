import { SOCIAL_PLATFORMS } from "./targets";

export interface PlatformPickerProps {
  selected: readonly string[];
  /** Platform buttons only: the select-all links stay usable during a run. */
  disabled: boolean;
  onToggle: (platform: string) => void;
  onSelectAll: () => void;
  onDeselectAll: () => void;
}

export function PlatformPicker({ selected, disabled, onToggle, onSelectAll, onDeselectAll }: PlatformPickerProps) {
  return (
    <div className="generator-platforms">
      <div className="generator-platforms-head">
        <span className="label">Platforms:</span>
        <button type="button" className="generator-link" onClick={onSelectAll}>
          Select All
        </button>
        <button type="button" className="generator-link" onClick={onDeselectAll}>
          Deselect All
        </button>
      </div>
      <div className="generator-platform-buttons" role="group" aria-label="Platforms">
        {SOCIAL_PLATFORMS.map((platform) => {
          const on = selected.includes(platform);
          return (
            <button
              key={platform}
              type="button"
              className={on ? "generator-platform is-selected" : "generator-platform"}
              aria-pressed={on}
              disabled={disabled}
              onClick={() => onToggle(platform)}
            >
              {platform}
            </button>
          );
        })}
      </div>
    </div>
  );
}
