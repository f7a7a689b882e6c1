import type { ComponentType } from "react";
import { useInitialRequests, useConversionEvents, useUpdateCheck } from "../hooks/useStartup";
import { useKeyboardShortcuts } from "../hooks/useKeyboardShortcuts";
import { useThemeSync } from "../hooks/useThemeSync";
import { useUiStore, type ViewId } from "../stores/uiStore";
import { BatchView } from "../views/BatchView";
import { ConvertView } from "../views/ConvertView";
import { HistoryView } from "../views/HistoryView";
import { MacrosView } from "../views/MacrosView";
import { MultiSizeView } from "../views/MultiSizeView";
import { PresetsView } from "../views/PresetsView";
import { SettingsModal } from "../views/SettingsModal";
import { SocialMediaView } from "../views/SocialMediaView";
import { WatchView } from "../views/WatchView";
import { WebAssetsView } from "../views/WebAssetsView";
import { AppHeader } from "./AppHeader";
import { Sidebar } from "./Sidebar";

const VIEWS: Record<ViewId, ComponentType> = {
  convert: ConvertView,
  batch: BatchView,
  multisize: MultiSizeView,
  watch: WatchView,
  macros: MacrosView,
  webassets: WebAssetsView,
  social: SocialMediaView,
  history: HistoryView,
  presets: PresetsView,
};

export function AppRoot() {
  // Start-up order matters: theme, shortcuts, settings and launch file, update check, events.
  useThemeSync();
  useKeyboardShortcuts();
  useInitialRequests();
  useUpdateCheck();
  useConversionEvents();

  const sidebarOpen = useUiStore((state) => state.sidebarOpen);
  const currentView = useUiStore((state) => state.currentView);
  const showSettings = useUiStore((state) => state.showSettings);
  const View = VIEWS[currentView] ?? ConvertView;

  return (
    <div className="app-root">
      <AppHeader />
      <div className="app-body">
        {sidebarOpen && <Sidebar />}
        <main className="app-main">
          <View key={currentView} />
        </main>
      </div>
      {showSettings && <SettingsModal />}
    </div>
  );
}
