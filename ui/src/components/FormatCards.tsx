import type { OutputFormat } from "../types/records";
import "./FormatCards.css";

export interface FormatCard {
  value: OutputFormat;
  label: string;
  description: string;
}

/** The four output formats, in the order every view shows them. */
export const FORMAT_CARDS: readonly FormatCard[] = [
  { value: "avif", label: "AVIF", description: "Best compression" },
  { value: "webp", label: "WebP", description: "Wide support" },
  { value: "png", label: "PNG", description: "Lossless" },
  { value: "jpg", label: "JPEG", description: "Universal" },
];

export interface FormatCardsProps {
  /** The chosen format, drawn in the accent colour. */
  value: OutputFormat;
  onChange: (format: OutputFormat) => void;
  /** Accessible name of the group. */
  label?: string;
  disabled?: boolean;
}

/** One card per output format in a row; a click chooses that format. */
export function FormatCards({ value, onChange, label = "Output format", disabled = false }: FormatCardsProps) {
  return (
    <div className="format-cards" role="group" aria-label={label}>
      {FORMAT_CARDS.map((card) => (
        <button
          key={card.value}
          type="button"
          className={card.value === value ? "format-card is-selected" : "format-card"}
          aria-pressed={card.value === value}
          disabled={disabled}
          onClick={() => onChange(card.value)}
        >
          <span className="format-card-label">{card.label}</span>
          <span className="format-card-description">{card.description}</span>
        </button>
      ))}
    </div>
  );
}
