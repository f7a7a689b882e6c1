import { create } from "zustand";
import { persist } from "zustand/middleware";
import { readHistoryEntries, type BatchInfo, type HistoryEntry } from "./historyRecord";
import { pageRecordStorage, RECORD_VERSION } from "./persistence";

export const MAX_HISTORY_ENTRIES = 100;

export type { BatchInfo, HistoryEntry };

export interface HistoryStore {
  entries: HistoryEntry[];
  addEntry: (entry: HistoryEntry) => void;
  removeEntry: (id: string) => void;
  clearHistory: () => void;
}

type StoredHistory = Pick<HistoryStore, "entries">;

export const useHistoryStore = create<HistoryStore>()(
  persist(
    (set) => ({
      entries: [],
      addEntry: (entry) =>
        set((state) => ({ entries: [entry, ...state.entries].slice(0, MAX_HISTORY_ENTRIES) })),
      removeEntry: (id) => set((state) => ({ entries: state.entries.filter((entry) => entry.id !== id) })),
      clearHistory: () => set({ entries: [] }),
    }),
    {
      name: "quorvex-history",
      version: RECORD_VERSION,
      storage: pageRecordStorage<StoredHistory>(),
      partialize: (state): StoredHistory => ({ entries: state.entries }),
      merge: (persisted, current) => {
        const entries = readHistoryEntries((persisted as Partial<Record<keyof StoredHistory, unknown>> | undefined)?.entries);
        return { ...current, entries: entries.slice(0, MAX_HISTORY_ENTRIES) };
      },
    },
  ),
);
