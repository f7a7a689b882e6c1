import { X } from "lucide-react";
import { useState } from "react";
import { ModalFrame } from "../../components/ModalFrame";
import { useUiStore } from "../../stores/uiStore";
import { AboutTab } from "./AboutTab";
import { GeneralSettingsTab } from "./GeneralSettingsTab";
import { OutputSettingsTab } from "./OutputSettingsTab";
import "./settings.css";

const TABS = [
  { id: "general", label: "GENERAL", content: GeneralSettingsTab },
  { id: "output", label: "OUTPUT", content: OutputSettingsTab },
  { id: "about", label: "ABOUT", content: AboutTab },
] as const;

type TabId = (typeof TABS)[number]["id"];

/** The settings window; a click on the backdrop does nothing. Every opening starts on GENERAL. */
export function SettingsModal() {
  const setShowSettings = useUiStore((state) => state.setShowSettings);
  const [tab, setTab] = useState<TabId>("general");
  const Content = TABS.find((entry) => entry.id === tab)!.content;
  return (
    <ModalFrame
      title="SETTINGS"
      className="settings-modal"
      bandEnd={
        <button type="button" className="icon-button" aria-label="Close settings" onClick={() => setShowSettings(false)}>
          <X size={20} aria-hidden="true" />
        </button>
      }
    >
      <div className="settings-layout">
        <div className="settings-tabs" role="tablist" aria-orientation="vertical">
          {TABS.map((entry) => (
            <button
              key={entry.id}
              type="button"
              role="tab"
              aria-selected={entry.id === tab}
              className={entry.id === tab ? "settings-tab is-active" : "settings-tab"}
              onClick={() => setTab(entry.id)}
            >
              {entry.label}
            </button>
          ))}
        </div>
        {/* Keyed by tab: switching drops the previous tab's section states. */}
        <div className="settings-content" role="tabpanel" key={tab}>
          <Content />
        </div>
      </div>
    </ModalFrame>
  );
}
