import type { ReactNode } from "react";
import "./CardGrid.css";

/** One, two or three columns of cards by window width. */
export function CardGrid({ children, label }: { children: ReactNode; label?: string }) {
  return (
    <ul className="card-grid" aria-label={label}>
      {children}
    </ul>
  );
}
