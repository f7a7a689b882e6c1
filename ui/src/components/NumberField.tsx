import { useState, type InputHTMLAttributes } from "react";

export interface NumberFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange"> {
  /** The value in use, shown whenever the field is not being edited. */
  value: number | null;
  /** Turns the typed text into the value in use, applying the field's rule for empty or invalid text. */
  read: (text: string) => number | null;
  onChange: (value: number | null) => void;
}

/**
 * A number field that keeps what the user types. Each edit hands on the value its rule
 * reads from the text, but the field goes on showing the text itself, so clearing it
 * and typing 500 gives 500 (not 1500 after the empty rule's 1). Leaving the field shows
 * the value in use.
 */
export function NumberField({ value, read, onChange, onFocus, onBlur, ...input }: NumberFieldProps) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      {...input}
      type="number"
      value={typed ?? (value === null ? "" : String(value))}
      onFocus={(event) => {
        setTyped(event.target.value);
        onFocus?.(event);
      }}
      onChange={(event) => {
        setTyped(event.target.value);
        onChange(read(event.target.value));
      }}
      onBlur={(event) => {
        setTyped(null);
        onBlur?.(event);
      }}
    />
  );
}
