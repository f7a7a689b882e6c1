import { useRef } from "react";
import { BatchRow } from "./BatchRow";
import type { BatchItem } from "./batchRules";
import { useVisibleRange } from "./useVisibleRange";

/** Row height plus the gap below it; rows are drawn this far apart. */
export const BATCH_ROW_SLOT = 88;

export interface BatchListProps {
  rows: readonly BatchItem[];
  processing: boolean;
  onRemove: (path: string) => void;
}

/** The rows, scrolling on their own; only those near the screen are drawn. */
export function BatchList({ rows, processing, onRemove }: BatchListProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const { first, last } = useVisibleRange(scroller, rows.length, BATCH_ROW_SLOT);
  return (
    <div ref={scroller} className="batch-scroller">
      <ul className="batch-list" aria-label="Batch files" style={{ height: rows.length * BATCH_ROW_SLOT }}>
        {rows.slice(first, last).map((item, offset) => (
          <BatchRow
            key={item.path}
            item={item}
            position={first + offset}
            count={rows.length}
            top={(first + offset) * BATCH_ROW_SLOT}
            removable={!processing}
            onRemove={onRemove}
          />
        ))}
      </ul>
    </div>
  );
}
