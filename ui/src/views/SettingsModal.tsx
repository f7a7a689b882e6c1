import { X } from "lucide-react";
import { useUiStore } from "../stores/uiStore";

/** The settings window's frame; a click on the backdrop does nothing. */
export function SettingsModal() {
  const setShowSettings = useUiStore((state) => state.setShowSettings);
  return (
    <div className="modal-backdrop">
      <div className="modal-box settings-modal" role="dialog" aria-modal="true" aria-labelledby="settings-title">
        <div className="modal-band">
          <h2 id="settings-title">SETTINGS</h2>
          <div className="header-spacer" />
          <button type="button" className="icon-button" aria-label="Close settings" onClick={() => setShowSettings(false)}>
            <X size={20} aria-hidden="true" />
          </button>
        </div>
      </div>
    </div>
  );
}
