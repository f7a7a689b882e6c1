import { X } from "lucide-react";
import { ModalFrame } from "../../components/ModalFrame";
import { useUiStore } from "../../stores/uiStore";
import "./settings.css";

/** The settings window's frame; a click on the backdrop does nothing. */
export function SettingsModal() {
  const setShowSettings = useUiStore((state) => state.setShowSettings);
  return (
    <ModalFrame
      title="SETTINGS"
      className="settings-modal"
      bandEnd={
        <button type="button" className="icon-button" aria-label="Close settings" onClick={() => setShowSettings(false)}>
          <X size={20} aria-hidden="true" />
        </button>
      }
    />
  );
}
