import { SettingsModal } from "../views/settings/SettingsModal";
import { useUiStore } from "../stores/uiStore";
import { AppHeader } from "./AppHeader";
import { Sidebar } from "./Sidebar";
import { useInitialRequests, useConversionEvents, useUpdateCheck } from "./useStartup";
import { useKeyboardShortcuts } from "./useKeyboardShortcuts";
import { useThemeSync } from "./useThemeSync";
import { viewComponent } from "./views";
import "./AppRoot.css";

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
  const View = viewComponent(currentView);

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
