import { SettingsModal } from "../views/settings/SettingsModal";
import { useUiStore } from "../stores/uiStore";
import { AppHeader } from "./AppHeader";
import { Sidebar } from "./Sidebar";
import { useInitialRequests, useConversionEvents, useUpdateCheck } from "./useStartup";
import { useKeyboardShortcuts } from "./useKeyboardShortcuts";
import { useThemeSync } from "./useThemeSync";
import { ViewErrorBoundary } from "./ViewErrorBoundary";
import { SIDEBAR_ITEMS, viewComponent } from "./views";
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
  const setCurrentView = useUiStore((state) => state.setCurrentView);
  const View = viewComponent(currentView);
  const first = SIDEBAR_ITEMS[0];

  return (
    <div className="app-root">
      <AppHeader />
      <div className="app-body">
        {sidebarOpen && <Sidebar />}
        <main className="app-main">
          {/* Keyed by the view: choosing another view, or this one again later, starts afresh. */}
          <ViewErrorBoundary
            key={currentView}
            onLeave={currentView === first.id ? undefined : () => setCurrentView(first.id)}
            leaveLabel={`Back to ${first.label}`}
          >
            <View />
          </ViewErrorBoundary>
        </main>
      </div>
      {showSettings && <SettingsModal />}
    </div>
  );
}
