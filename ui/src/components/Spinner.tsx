import { Loader2 } from "lucide-react";

export interface SpinnerProps {
  size?: number;
  /** Accessible name; without one the spinner is decoration beside a text that says it all. */
  label?: string;
}

export function Spinner({ size = 20, label }: SpinnerProps) {
  return label === undefined ? (
    <Loader2 className="animate-spin" size={size} aria-hidden="true" />
  ) : (
    <Loader2 className="animate-spin" size={size} role="img" aria-label={label} />
  );
}
