import { useEffect, useRef } from "react";

/** Listens to one of the page's own "quorvx:" events while the component is shown. */
export function usePageEvent(name: string, handler: (event: Event) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    const listener = (event: Event) => latest.current(event);
    window.addEventListener(name, listener);
    return () => window.removeEventListener(name, listener);
  }, [name]);
}
