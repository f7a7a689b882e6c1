import { CircleCheck, CircleX, File, X } from "lucide-react";
import { memo } from "react";
import { ImageThumbnail } from "../../components/ImageThumbnail";
import { Spinner } from "../../components/Spinner";
import { formatBytes } from "../../lib/format";
import type { BatchItem } from "./batchRules";

export interface BatchRowProps {
  item: BatchItem;
  /** Place in the whole list (from 0), its length, and where the row is drawn. */
  position: number;
  count: number;
  top: number;
  /** Pending rows can be removed while nothing runs. */
  removable: boolean;
  onRemove: (path: string) => void;
}

function StatusMark({ status }: { status: BatchItem["status"] }) {
  if (status === "processing") return <Spinner size={22} label="Processing" />;
  if (status === "completed") return <CircleCheck className="batch-mark-ok" size={22} role="img" aria-label="Completed" />;
  if (status === "error") return <CircleX className="batch-mark-error" size={22} role="img" aria-label="Error" />;
  return null;
}

/** One file of the batch; drawn again only when its own item changes. */
export const BatchRow = memo(function BatchRow({ item, position, count, top, removable, onRemove }: BatchRowProps) {
  const { info, error, result } = item;
  return (
    <li className={`batch-row is-${item.status}`} style={{ top }} aria-posinset={position + 1} aria-setsize={count}>
      {info ? (
        <ImageThumbnail path={item.path} alt="" size={48} />
      ) : (
        <span className="batch-row-file">
          <File size={24} aria-hidden="true" />
        </span>
      )}
      <div className="batch-row-text">
        <p className="batch-row-name" title={item.name}>
          {item.name}
        </p>
        {info && (
          <p className="batch-row-detail">
            {info.width} x {info.height} - {formatBytes(info.size)}
          </p>
        )}
        {error !== undefined && (
          <p className="batch-row-error" title={error}>
            {error}
          </p>
        )}
        {result && <p className="batch-row-saved">Saved {formatBytes(result.originalSize - result.newSize)}</p>}
      </div>
      <div className="batch-row-end">
        <StatusMark status={item.status} />
        {removable && item.status === "pending" && (
          <button
            type="button"
            className="batch-row-remove"
            title="Remove"
            aria-label={`Remove ${item.name}`}
            onClick={() => onRemove(item.path)}
          >
            <X size={18} aria-hidden="true" />
          </button>
        )}
      </div>
    </li>
  );
});
