import type { InputHTMLAttributes } from "react";

export interface QualitySliderProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange"> {
  value: number;
  onChange: (quality: number) => void;
  /** Wraps the slider in a label showing "Quality: {value}" with this class; without it, the slider alone. */
  captionClassName?: string;
}

/** An output quality from 1 to 100 in whole steps. */
export function QualitySlider({ value, onChange, captionClassName, ...input }: QualitySliderProps) {
  const slider = (
    <input
      {...input}
      type="range"
      min={1}
      max={100}
      step={1}
      value={value}
      onChange={(event) => onChange(Number(event.target.value))}
    />
  );
  if (captionClassName === undefined) return slider;
  return (
    <label className={captionClassName}>
      <span className="label">Quality: {value}</span>
      {slider}
    </label>
  );
}
