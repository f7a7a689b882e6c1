// The view's links to the native watch: the first status, the polling while a
// watch runs, and the "watch-event" log. All of them stop when the view is left.
import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from "react";
import { converterApi } from "../../api/converterApi";
import { useBridgeEvent } from "../../hooks/useBridgeEvent";
import type { WatchEvent, WatchStatus } from "../../types/records";
import { WATCH_POLL_MS, withEvent } from "./watchLog";

/** Whether the view is still shown, for answers that arrive late. */
function useShown() {
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);
  return shown;
}

/**
 * Asks once when the view is shown; then, while a watch runs, asks again
 * WATCH_POLL_MS after each change of the status. A failed poll is followed by the
 * next one as after any answer, so the counters keep moving.
 */
export function useWatchStatus(onFirstStatus: (status: WatchStatus) => void) {
  const shown = useShown();
  const [status, setStatus] = useState<WatchStatus | null>(null);
  const [failedPolls, setFailedPolls] = useState(0);
  const firstStatus = useRef(onFirstStatus);
  firstStatus.current = onFirstStatus;

  useEffect(() => {
    converterApi.getWatchStatus().then(
      (answer) => {
        if (!shown.current) return;
        setStatus(answer);
        if (answer) firstStatus.current(answer);
      },
      () => {},
    );
  }, [shown]);

  useEffect(() => {
    if (status === null) return;
    const timer = setTimeout(() => {
      converterApi.getWatchStatus().then(
        (answer) => {
          if (shown.current) setStatus(answer);
        },
        () => {
          if (shown.current) setFailedPolls((n) => n + 1);
        },
      );
    }, WATCH_POLL_MS);
    return () => clearTimeout(timer);
  }, [status, failedPolls, shown]);

  return [status, setStatus] as const;
}

/** The events that arrive while the view is shown, newest first. */
export function useWatchEventLog(): [WatchEvent[], Dispatch<SetStateAction<WatchEvent[]>>] {
  const [events, setEvents] = useState<WatchEvent[]>([]);
  const record = useCallback((event: WatchEvent) => setEvents((log) => withEvent(log, event)), []);
  useBridgeEvent("watch-event", record);
  return [events, setEvents];
}
