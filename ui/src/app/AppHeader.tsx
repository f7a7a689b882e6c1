import { Menu, Monitor, Moon, Settings, Sun } from "lucide-react";
import { formatBytes } from "../lib/format";
import { useUiStore } from "../stores/uiStore";
import type { Theme } from "../types/records";
import "./AppHeader.css";

const NEXT_THEME: Record<Theme, Theme> = { system: "light", light: "dark", dark: "system" };

export function nextTheme(theme: string): Theme {
  return NEXT_THEME[theme as Theme] ?? "system";
}

function ThemeIcon({ theme }: { theme: Theme }) {
  if (theme === "dark") return <Moon size={20} aria-hidden="true" />;
  if (theme === "light") return <Sun size={20} aria-hidden="true" />;
  return <Monitor size={20} aria-hidden="true" />;
}

export function AppHeader() {
  const theme = useUiStore((state) => state.theme);
  const setTheme = useUiStore((state) => state.setTheme);
  const toggleSidebar = useUiStore((state) => state.toggleSidebar);
  const setShowSettings = useUiStore((state) => state.setShowSettings);
  const filesConverted = useUiStore((state) => state.sessionFilesConverted);
  const bytesSaved = useUiStore((state) => state.sessionBytesSaved);

  return (
    <header className="app-header">
      <button type="button" className="icon-button" aria-label="Toggle sidebar" onClick={toggleSidebar}>
        <Menu size={22} aria-hidden="true" />
      </button>
      <img className="app-logo" src="/icon.png" alt="" aria-hidden="true" />
      <span className="app-name font-comic">QUORVEX</span>
      <div className="header-spacer" />
      {filesConverted > 0 && (
        <div className="header-counters">
          <div className="counter-box" data-testid="files-counter">
            <span className="counter-label">Files Blorped</span>
            <span className="counter-value">{filesConverted}</span>
          </div>
          <div className="counter-box" data-testid="saved-counter">
            <span className="counter-label">Space Saved</span>
            <span className="counter-value">{formatBytes(bytesSaved)}</span>
          </div>
        </div>
      )}
      <button
        type="button"
        className="icon-button"
        aria-label={`Switch theme — currently ${theme}`}
        title={`Theme: ${theme}`}
        onClick={() => setTheme(nextTheme(theme))}
      >
        <ThemeIcon theme={theme} />
      </button>
      <button
        type="button"
        className="icon-button"
        aria-label="Open settings"
        title="Settings"
        onClick={() => setShowSettings(true)}
      >
        <Settings size={20} aria-hidden="true" />
      </button>
    </header>
  );
}
