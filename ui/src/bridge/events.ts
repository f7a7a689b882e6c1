// Native events arrive through window.__QUORVEX_BRIDGE__.receive(name, payload).

export type EventHandler<T = unknown> = (payload: T) => void;
export type Unlisten = () => void;

const handlers = new Map<string, Set<EventHandler>>();

export function receive(name: string, payload: unknown): void {
  const set = handlers.get(name);
  if (!set) return;
  // A copy: a handler may stop listening while the event is delivered.
  for (const handler of [...set]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`Handler of "${name}" failed:`, error);
    }
  }
}

export function addListener<T>(name: string, handler: EventHandler<T>): Unlisten {
  let set = handlers.get(name);
  if (!set) {
    set = new Set();
    handlers.set(name, set);
  }
  // Wrapped so that the same function registered twice is two subscriptions.
  const entry: EventHandler = (payload) => handler(payload as T);
  set.add(entry);
  return () => {
    set.delete(entry);
  };
}

declare global {
  interface Window {
    __QUORVEX_BRIDGE__?: { receive: (name: string, payload: unknown) => void };
  }
}

export function installEventEndpoint(): void {
  if (typeof window === "undefined") return;
  window.__QUORVEX_BRIDGE__ = { receive };
}
