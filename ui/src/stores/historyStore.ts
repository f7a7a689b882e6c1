import { create } from "zustand";
import { persist } from "zustand/middleware";
import { pageRecordStorage, RECORD_VERSION } from "./persistence";

export const MAX_HISTORY_ENTRIES = 100;

export interface BatchInfo {
  totalFiles: number;
  successCount: number;
  errorCount: number;
  inputFolder: string;
  outputFolder: string;
}

export interface HistoryEntry {
  id: string;
  timestamp: number;
  inputPath: string;
  inputName: string;
  outputPath: string;
  outputFormat: string;
  originalSize: number;
  newSize: number;
  reductionPercent: number;
  width: number;
  height: number;
  durationMs: number;
  type: "single" | "batch";
  batchInfo?: BatchInfo;
}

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
        const entries = (persisted as Partial<StoredHistory> | undefined)?.entries;
        return Array.isArray(entries)
          ? { ...current, entries: entries.filter((e) => typeof e === "object" && e !== null).slice(0, MAX_HISTORY_ENTRIES) }
          : current;
      },
    },
  ),
);
