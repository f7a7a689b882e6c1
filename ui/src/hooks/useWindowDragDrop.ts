import { useCallback, useMemo } from "react";
import { useBridgeEvent } from "./useBridgeEvent";

export interface DragPosition {
  x: number;
  y: number;
}

export interface DragPathsPayload {
  paths: string[];
  position: DragPosition;
}

/**
 * Files dropped on the window, for the view that uses it while it is shown. The
 * subscriptions are requested in order (drop, enter, leave); none of a left view's
 * handlers is ever called.
 */
export function useWindowDragDrop(
  onDrop: (paths: string[]) => void,
  onEnter?: (paths: string[]) => void,
  onLeave?: () => void,
): void {
  const drop = useCallback(
    (payload: DragPathsPayload | null) => {
      const paths = payload?.paths;
      if (Array.isArray(paths) && paths.length > 0) onDrop(paths);
    },
    [onDrop],
  );
  const enter = useMemo(
    () => onEnter && ((payload: DragPathsPayload | null) => onEnter(Array.isArray(payload?.paths) ? payload.paths : [])),
    [onEnter],
  );
  const leave = useMemo(() => onLeave && (() => onLeave()), [onLeave]);

  useBridgeEvent("drag-drop", drop);
  useBridgeEvent("drag-enter", enter);
  useBridgeEvent("drag-leave", leave);
}
