import { useEffect } from "react";
import { listen, type Unlisten } from "../bridge";

export interface DragPosition {
  x: number;
  y: number;
}

export interface DragPathsPayload {
  paths: string[];
  position: DragPosition;
}

/**
 * Files dropped on the window, for the view that uses it while it is shown.
 * Subscriptions complete asynchronously; one that completes after the view is
 * left is removed at once, so a left view's handlers are never called.
 */
export function useWindowDragDrop(
  onDrop: (paths: string[]) => void,
  onEnter?: (paths: string[]) => void,
  onLeave?: () => void,
): void {
  useEffect(() => {
    let active = true;
    const unlisteners: Unlisten[] = [];

    const subscribe = async <T>(event: string, handler: (payload: T) => void) => {
      const unlisten = await listen<T>(event, (payload) => {
        if (active) handler(payload);
      });
      if (active) unlisteners.push(unlisten);
      else unlisten();
    };

    (async () => {
      await subscribe<DragPathsPayload | null>("drag-drop", (payload) => {
        const paths = payload?.paths;
        if (Array.isArray(paths) && paths.length > 0) onDrop(paths);
      });
      if (onEnter) {
        await subscribe<DragPathsPayload | null>("drag-enter", (payload) =>
          onEnter(Array.isArray(payload?.paths) ? payload.paths : []),
        );
      }
      if (onLeave) await subscribe<null>("drag-leave", () => onLeave());
    })().catch((error) => console.error("Failed to listen for dropped files:", error));

    return () => {
      active = false;
      for (const unlisten of unlisteners.splice(0)) unlisten();
    };
  }, [onDrop, onEnter, onLeave]);
}
