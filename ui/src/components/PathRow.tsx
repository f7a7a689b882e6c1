import type { ReactNode } from "react";

export interface PathRowProps {
  /** The button that chooses the path. */
  children: ReactNode;
  path: string | null;
  /** Shown instead of the path while none is chosen; nothing when absent. */
  emptyText?: string;
  /** After the path, for example a button that clears it. */
  end?: ReactNode;
  className: string;
  pathClassName: string;
}

/** A button that chooses a file or folder, with the chosen path beside it. */
export function PathRow({ children, path, emptyText, end, className, pathClassName }: PathRowProps) {
  const shown = path ?? emptyText ?? null;
  return (
    <div className={className}>
      {children}
      {shown !== null && <span className={pathClassName}>{shown}</span>}
      {end}
    </div>
  );
}
