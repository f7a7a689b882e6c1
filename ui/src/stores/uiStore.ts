import { create } from "zustand";
import { persist } from "zustand/middleware";
import type { Theme, UpdateCheckResult } from "../types/records";
import type { ViewId } from "../lib/viewIds";
import { pageRecordStorage, RECORD_VERSION } from "./persistence";

export type { ViewId };

export const THEMES: readonly Theme[] = ["system", "light", "dark"];

export function isTheme(value: unknown): value is Theme {
  return typeof value === "string" && (THEMES as readonly string[]).includes(value);
}

export interface UiStore {
  theme: Theme;
  sidebarOpen: boolean;
  showSettings: boolean;
  currentView: ViewId;
  sessionBytesSaved: number;
  sessionFilesConverted: number;
  updateAvailable: UpdateCheckResult | null;
  setTheme: (theme: Theme) => void;
  toggleSidebar: () => void;
  setShowSettings: (show: boolean) => void;
  addSessionStats: (bytes: number, files: number) => void;
  setCurrentView: (view: ViewId) => void;
  setUpdateAvailable: (result: UpdateCheckResult) => void;
}

const SYSTEM_DARK_QUERY = "(prefers-color-scheme: dark)";

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(SYSTEM_DARK_QUERY).matches;
}

export function watchSystemScheme(onChange: () => void): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(SYSTEM_DARK_QUERY);
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

function applyThemeClass(theme: Theme): void {
  const root = document.documentElement.classList;
  root.remove("light", "dark");
  root.add(theme === "system" ? (systemPrefersDark() ? "dark" : "light") : theme);
}

type StoredUi = Pick<UiStore, "theme">;

export const useUiStore = create<UiStore>()(
  persist(
    (set) => ({
      theme: "system",
      sidebarOpen: true,
      showSettings: false,
      currentView: "convert",
      sessionBytesSaved: 0,
      sessionFilesConverted: 0,
      updateAvailable: null,
      setTheme: (theme) => {
        applyThemeClass(theme);
        set({ theme });
      },
      toggleSidebar: () => set((state) => ({ sidebarOpen: !state.sidebarOpen })),
      setShowSettings: (showSettings) => set({ showSettings }),
      addSessionStats: (bytes, files) =>
        set((state) => ({
          sessionBytesSaved: state.sessionBytesSaved + bytes,
          sessionFilesConverted: state.sessionFilesConverted + files,
        })),
      setCurrentView: (currentView) => set({ currentView }),
      setUpdateAvailable: (updateAvailable) => set({ updateAvailable }),
    }),
    {
      name: "quorvex-ui",
      version: RECORD_VERSION,
      storage: pageRecordStorage<StoredUi>(),
      partialize: (state): StoredUi => ({ theme: state.theme }),
      // Only the theme is stored; anything else in the record is ignored, and a theme
      // the page does not know falls back to following the system.
      merge: (persisted, current) => {
        const theme = (persisted as Partial<StoredUi> | undefined)?.theme;
        return { ...current, theme: isTheme(theme) ? theme : "system" };
      },
    },
  ),
);
