import { useEffect, useState, type RefObject } from "react";

export interface VisibleRange {
  first: number;
  /** One past the last. */
  last: number;
}

/**
 * The items of a scrolled list of equal-height slots that are on screen, with a few
 * more on each side, so a list of thousands draws only a screenful.
 */
export function useVisibleRange(
  container: RefObject<HTMLElement | null>,
  count: number,
  slot: number,
  extra = 6,
): VisibleRange {
  const [view, setView] = useState({ top: 0, height: 0 });

  useEffect(() => {
    const element = container.current;
    if (!element) return;
    const measure = () => setView({ top: element.scrollTop, height: element.clientHeight });
    measure();
    element.addEventListener("scroll", measure, { passive: true });
    const resize = new ResizeObserver(measure);
    resize.observe(element);
    return () => {
      element.removeEventListener("scroll", measure);
      resize.disconnect();
    };
  }, [container]);

  // Before the first measurement, assume a tall window rather than draw nothing.
  const height = view.height || 1200;
  const first = Math.max(0, Math.floor(view.top / slot) - extra);
  const last = Math.min(count, Math.ceil((view.top + height) / slot) + extra);
  return { first, last };
}
