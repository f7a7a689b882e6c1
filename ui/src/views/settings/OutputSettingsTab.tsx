import { FolderOpen, RotateCcw } from "lucide-react";
import { useEffect, useState } from "react";
import { mapErrorMessage } from "../../lib/errors";
import { pickFolder } from "../../lib/pickers";
import { useSettingsStore } from "../../stores/settingsStore";
import { SettingsCheck } from "./SettingsCheck";

/** How long "Defaults restored." stays. */
const RESTORED_NOTE_MS = 2500;

type ResetNote = { kind: "restored" } | { kind: "failed"; text: string } | null;

function DefaultFolderSection() {
  const folder = useSettingsStore((state) => state.settings?.defaultOutputDir ?? null);
  const update = useSettingsStore((state) => state.update);
  const browse = async () => {
    try {
      const path = await pickFolder("Default output folder");
      if (path !== null) await update({ defaultOutputDir: path });
    } catch (error) {
      console.error("Failed to choose the default output folder:", error);
    }
  };
  return (
    <section className="settings-section" aria-label="DEFAULT OUTPUT FOLDER">
      <h3 className="settings-heading">DEFAULT OUTPUT FOLDER</h3>
      <div className="settings-folder-row">
        <input
          className="input"
          readOnly
          value={folder ?? ""}
          placeholder="Same as input file (per-conversion save dialog)"
          aria-label="Default output folder path"
        />
        <button type="button" className="btn-secondary" aria-label="Choose default output folder" onClick={() => void browse()}>
          <FolderOpen size={16} aria-hidden="true" />
          BROWSE
        </button>
        {folder !== null && (
          // Given without a value: the key is left out of the record sent, so the file stores null.
          <button type="button" className="btn-secondary" aria-label="Clear default output folder" onClick={() => void update({ defaultOutputDir: undefined })}>
            CLEAR
          </button>
        )}
      </div>
      <p className="settings-help">When set, single-image conversions write here automatically. Leave empty to be prompted each time.</p>
    </section>
  );
}

export function OutputSettingsTab() {
  const openFolder = useSettingsStore((state) => state.settings?.openFolderAfterConversion ?? false);
  const update = useSettingsStore((state) => state.update);
  const [note, setNote] = useState<ResetNote>(null);

  useEffect(() => {
    if (note?.kind !== "restored") return;
    const timer = setTimeout(() => setNote(null), RESTORED_NOTE_MS);
    return () => clearTimeout(timer);
  }, [note]);

  const reset = async () => {
    setNote(null);
    const outcome = await useSettingsStore.getState().reset();
    setNote(outcome.saved ? { kind: "restored" } : { kind: "failed", text: mapErrorMessage(outcome.error) });
  };

  return (
    <>
      <DefaultFolderSection />
      <section className="settings-section" aria-label="AFTER CONVERSION">
        <h3 className="settings-heading">AFTER CONVERSION</h3>
        <SettingsCheck label="Open output folder" checked={openFolder} onChange={(checked) => void update({ openFolderAfterConversion: checked })} />
      </section>
      <hr className="settings-heavy-rule" />
      <div className="settings-reset">
        <button type="button" className="btn-danger" onClick={() => void reset()}>
          <RotateCcw size={16} aria-hidden="true" />
          RESET TO DEFAULTS
        </button>
        {note?.kind === "restored" && (
          <p className="settings-restored" role="status">
            Defaults restored.
          </p>
        )}
        {note?.kind === "failed" && (
          <p className="settings-error" role="alert">
            {note.text}
          </p>
        )}
      </div>
    </>
  );
}
