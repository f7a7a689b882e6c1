import { Check, Globe, Image, Trash2, Zap } from "lucide-react";
import { CardGrid } from "../../components/CardGrid";
import { OptionBadges } from "../../components/OptionBadges";
import type { ConversionPreset, OutputFormat } from "../../types/records";

function FormatIcon({ format }: { format: OutputFormat }) {
  if (format === "avif") return <Zap size={22} aria-hidden="true" />;
  if (format === "webp") return <Globe size={22} aria-hidden="true" />;
  return <Image size={22} aria-hidden="true" />;
}

interface PresetCardGridProps {
  presets: readonly ConversionPreset[];
  appliedName: string | null;
  label: string;
  onApply: (preset: ConversionPreset) => void;
  /** Only the user's own presets can be deleted. */
  onDelete?: (name: string) => void;
}

export function PresetCardGrid({ presets, appliedName, label, onApply, onDelete }: PresetCardGridProps) {
  return (
    <CardGrid label={label}>
      {presets.map((preset, index) => {
        const applied = preset.name === appliedName;
        return (
          <li key={`${index}-${preset.name}`}>
            <article className={applied ? "preset-card is-applied" : "preset-card"} aria-label={preset.name}>
              <div className="preset-card-top">
                <div className="preset-icon">{applied ? <Check size={22} aria-hidden="true" /> : <FormatIcon format={preset.options.format} />}</div>
                <div className="preset-card-text">
                  <h3 className="preset-name">
                    {preset.name}
                    {applied && <span className="preset-applied">Applied!</span>}
                  </h3>
                  <p className="preset-description">{preset.description}</p>
                </div>
              </div>
              <OptionBadges options={preset.options} />
              <div className="preset-actions">
                <button type="button" className="btn-primary preset-apply" onClick={() => onApply(preset)}>
                  Apply
                </button>
                {onDelete && (
                  <button
                    type="button"
                    className="btn-secondary preset-delete"
                    aria-label={`Delete preset ${preset.name}`}
                    onClick={() => onDelete(preset.name)}
                  >
                    <Trash2 size={16} aria-hidden="true" />
                  </button>
                )}
              </div>
            </article>
          </li>
        );
      })}
    </CardGrid>
  );
}
