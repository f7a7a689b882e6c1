// Local-storage records of the form {state, version: 0}, read before the first draw.
import type { PersistStorage, StorageValue } from "zustand/middleware";

export const RECORD_VERSION = 0;

let warned = false;
function warnUnavailable(error: unknown): void {
  if (warned) return;
  warned = true;
  console.warn("Local storage is unavailable; the theme and history are kept in memory only:", error);
}

function localStorageOrNull(): Storage | null {
  try {
    const storage = window.localStorage;
    if (!storage) warnUnavailable("no local storage");
    return storage ?? null;
  } catch (error) {
    warnUnavailable(error);
    return null;
  }
}

/** A plain object (not null, not an array). */
export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Storage for a page record; unreadable records and records of another version read as absent. */
export function pageRecordStorage<S>(): PersistStorage<S> {
  return {
    getItem(name: string): StorageValue<S> | null {
      const storage = localStorageOrNull();
      if (!storage) return null;
      let text: string | null;
      try {
        text = storage.getItem(name);
      } catch (error) {
        warnUnavailable(error);
        return null;
      }
      if (text === null) return null;
      let record: unknown;
      try {
        record = JSON.parse(text);
      } catch {
        return null;
      }
      if (!isObject(record) || record.version !== RECORD_VERSION || !isObject(record.state)) return null;
      return { state: record.state as S, version: RECORD_VERSION };
    },
    setItem(name: string, value: StorageValue<S>): void {
      const storage = localStorageOrNull();
      if (!storage) return;
      try {
        storage.setItem(name, JSON.stringify(value));
      } catch (error) {
        warnUnavailable(error);
      }
    },
    removeItem(name: string): void {
      try {
        localStorageOrNull()?.removeItem(name);
      } catch (error) {
        warnUnavailable(error);
      }
    },
  };
}
