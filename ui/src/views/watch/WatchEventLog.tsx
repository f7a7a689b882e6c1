import { AlertTriangle, Check, X } from "lucide-react";
import { formatBytes } from "../../lib/format";
import type { WatchEvent } from "../../types/records";

function EventRow({ event }: { event: WatchEvent }) {
  const Icon = event.kind === "success" ? Check : event.kind === "error" ? X : AlertTriangle;
  const detail =
    event.kind === "success"
      ? `→ ${event.outputPath} (saved ${formatBytes(event.bytesSaved)})`
      : event.kind === "error"
        ? event.error
        : event.reason;
  return (
    <li className={`watch-event watch-event-${event.kind}`}>
      <Icon className="watch-event-icon" aria-hidden="true" />
      <div className="watch-event-text">
        <p className="watch-event-input" title={event.inputPath}>
          {event.inputPath}
        </p>
        <p className="watch-event-detail">{detail}</p>
      </div>
    </li>
  );
}

export function WatchEventLog({
  events,
  running,
  onClear,
}: {
  events: WatchEvent[];
  running: boolean;
  onClear: () => void;
}) {
  return (
    <section className="watch-panel watch-log" aria-label="Event log">
      <div className="watch-log-header">
        <h2>EVENT LOG</h2>
        {events.length > 0 && (
          <button type="button" className="btn-ghost watch-clear" onClick={onClear}>
            Clear
          </button>
        )}
      </div>
      {events.length === 0 ? (
        <p className="watch-log-empty">
          {running
            ? "Drop a supported image into the watched folder to see it appear here."
            : "Start watching to see auto-conversion events."}
        </p>
      ) : (
        <ul className="watch-log-list">
          {events.map((event, index) => (
            <EventRow key={events.length - index} event={event} />
          ))}
        </ul>
      )}
    </section>
  );
}
