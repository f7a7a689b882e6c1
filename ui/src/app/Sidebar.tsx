import { ChevronRight, ExternalLink, HelpCircle } from "lucide-react";
import { openUrl } from "../bridge";
import { useUiStore } from "../stores/uiStore";
import { SIDEBAR_ITEMS } from "./views";
import "./Sidebar.css";

export const SUPPORT_PAGE_URL = "https://halvorn.studio/support/";

export function Sidebar() {
  const currentView = useUiStore((state) => state.currentView);
  const setCurrentView = useUiStore((state) => state.setCurrentView);

  return (
    <aside className="sidebar">
      <nav aria-label="Main" className="sidebar-nav">
        {SIDEBAR_ITEMS.map(({ id, label, icon: Icon }) => {
          const current = id === currentView;
          return (
            <button
              key={id}
              type="button"
              className={current ? "sidebar-item is-current" : "sidebar-item"}
              aria-current={current ? "page" : undefined}
              onClick={() => setCurrentView(id)}
            >
              <Icon size={20} aria-hidden="true" />
              <span className="sidebar-label">{label}</span>
              <ChevronRight size={16} aria-hidden="true" className="sidebar-chevron" />
            </button>
          );
        })}
      </nav>
      <hr className="sidebar-rule" />
      <button
        type="button"
        className="sidebar-item"
        aria-label="Open Help & Support page"
        onClick={() => openUrl(SUPPORT_PAGE_URL).catch((error) => console.error("Failed to open the support page:", error))}
      >
        <HelpCircle size={20} aria-hidden="true" />
        <span className="sidebar-label">HELP &amp; SUPPORT</span>
        <ExternalLink size={16} aria-hidden="true" className="sidebar-chevron" />
      </button>
    </aside>
  );
}
