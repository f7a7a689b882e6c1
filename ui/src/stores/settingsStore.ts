import { create } from "zustand";
import { settingsApi, type SettingsChanges } from "../api/settingsApi";
import type { AppSettings } from "../types/records";
import { DEFAULT_OPTIONS } from "./defaults";

/** Whether a reset reached the settings file; the settings window shows either outcome. */
export type ResetOutcome = { saved: true } | { saved: false; error: unknown };

export interface SettingsStore {
  settings: AppSettings | null;
  load: () => Promise<void>;
  update: (changes: Partial<AppSettings>) => Promise<void>;
  reset: () => Promise<ResetOutcome>;
}

/** No customMacros key: the native side stores its default (none) for it. */
function resetRecord(): AppSettings {
  return {
    defaultOptions: DEFAULT_OPTIONS,
    customPresets: [],
    theme: "system",
    rememberWindowPosition: true,
    showNotifications: true,
    playSoundOnComplete: false,
    openFolderAfterConversion: false,
    checkForUpdates: true,
    recentDirectories: [],
  };
}

/** Lays the changes over the base; a key given without a value is left out, so the native default applies. */
function merged(base: AppSettings, changes: Partial<AppSettings>): AppSettings {
  const record: Record<string, unknown> = { ...base, ...changes };
  for (const key of Object.keys(record)) {
    if (record[key] === undefined) delete record[key];
  }
  return record as unknown as AppSettings;
}

/** The changes as the native side takes them: a key given without a value becomes null, its default. */
function changeRecord(changes: Partial<AppSettings>): SettingsChanges {
  const record: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(changes)) record[key] = value === undefined ? null : value;
  return record as SettingsChanges;
}

// Writes run one after the other, so two changes of one key end with the later.
let writes: Promise<void> = Promise.resolve();
function queueWrite(write: () => Promise<void>): Promise<void> {
  writes = writes.then(write, write);
  return writes;
}

export const useSettingsStore = create<SettingsStore>()((set, get) => ({
  settings: null,

  load: async () => {
    try {
      const settings = await settingsApi.get();
      set({ settings });
    } catch (error) {
      console.error("Failed to load settings:", error);
    }
  },

  update: (changes) => {
    const current = get().settings;
    if (current === null) return Promise.resolve();
    set({ settings: merged(current, changes) });
    // Only the changed keys go out: the native side merges them into the file, so presets
    // and macros saved meanwhile (here or in another window) are never put back.
    const sent = changeRecord(changes);
    return queueWrite(async () => {
      try {
        await settingsApi.update(sent);
      } catch (error) {
        console.error("Failed to save settings:", error);
      }
    });
  },

  reset: async () => {
    const record = resetRecord();
    set({ settings: record });
    let outcome: ResetOutcome = { saved: true };
    await queueWrite(async () => {
      try {
        await settingsApi.save(record);
      } catch (error) {
        console.error("Failed to reset settings:", error);
        outcome = { saved: false, error };
      }
    });
    return outcome;
  },
}));
