import { useEffect } from "react";
import { listen, type Unlisten } from "../bridge";

/**
 * Listens to one native event while the component is shown; no handler, no subscription.
 * A subscription completes asynchronously: one that completes after the component has
 * gone, or after the handler was replaced, is removed at once, so a stale handler is
 * never called.
 */
export function useBridgeEvent<T>(event: string, handler: ((payload: T) => void) | undefined): void {
  useEffect(() => {
    if (!handler) return;
    let active = true;
    let unlisten: Unlisten | undefined;
    listen<T>(event, (payload) => {
      if (active) handler(payload);
    }).then(
      (stop) => {
        if (active) unlisten = stop;
        else stop();
      },
      (error) => console.error(`Failed to listen for "${event}":`, error),
    );
    return () => {
      active = false;
      unlisten?.();
    };
  }, [event, handler]);
}
