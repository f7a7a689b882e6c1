import { Bookmark, Loader2, Plus } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { settingsApi } from "../../api/settingsApi";
import { ConfirmModal } from "../../components/ConfirmModal";
import { useConversionStore } from "../../stores/conversionStore";
import { useUiStore } from "../../stores/uiStore";
import type { ConversionPreset } from "../../types/records";
import { PresetCardGrid } from "./PresetCardGrid";
import { presetGroups, presetToSave } from "./presetRules";
import { SavePresetDialog } from "./SavePresetDialog";
import "./presets.css";

/** How long the applied card shows before the convert view takes over. */
const SWITCH_DELAY_MS = 500;

export function PresetsView() {
  const [presetList, setPresetList] = useState<ConversionPreset[]>([]);
  const [loading, setLoading] = useState(true);
  const [appliedName, setAppliedName] = useState<string | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [nameText, setNameText] = useState("");
  const [descriptionText, setDescriptionText] = useState("");
  const [saving, setSaving] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);

  const loadPresets = useCallback(async () => {
    setLoading(true);
    try {
      setPresetList(await settingsApi.getPresets());
    } catch (error) {
      console.error("Failed to load presets:", error);
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    void loadPresets();
  }, [loadPresets]);

  const apply = (preset: ConversionPreset) => {
    useConversionStore.getState().setOptions(preset.options);
    setAppliedName(preset.name);
    // Not cancelled when the view goes: the switch happens even if the user left meanwhile.
    setTimeout(() => useUiStore.getState().setCurrentView("convert"), SWITCH_DELAY_MS);
  };

  const save = async () => {
    const preset = presetToSave(nameText, descriptionText, useConversionStore.getState().options);
    if (preset.name === "") return;
    setSaving(true);
    try {
      await settingsApi.savePreset(preset);
      setDialogOpen(false);
      setNameText("");
      setDescriptionText("");
      void loadPresets();
    } catch (error) {
      console.error("Failed to save preset:", error);
    }
    setSaving(false);
  };

  const confirmDelete = async () => {
    const name = pendingDelete;
    setPendingDelete(null);
    if (name === null) return;
    try {
      await settingsApi.deletePreset(name);
      void loadPresets();
    } catch (error) {
      console.error("Failed to delete preset:", error);
    }
  };

  const { builtin, custom } = presetGroups(presetList);

  return (
    <section className="presets-view" aria-label="Presets">
      <header className="presets-header">
        <h1>CONVERSION PRESETS</h1>
        <button type="button" className="btn-primary" aria-label="Save current settings as a new preset" onClick={() => setDialogOpen(true)}>
          <Plus size={18} aria-hidden="true" />
          New Preset
        </button>
      </header>
      <p className="presets-intro">Click a preset to apply its settings and start converting.</p>

      {loading ? (
        <div className="presets-loading" role="status" aria-label="Loading presets">
          <Loader2 size={32} className="animate-spin" aria-hidden="true" />
        </div>
      ) : (
        <>
          <h2 className="presets-group-heading">BUILT-IN PRESETS</h2>
          <PresetCardGrid presets={builtin} appliedName={appliedName} label="Built-in presets" onApply={apply} />

          <div className="presets-group-row">
            <h2 className="presets-group-heading">YOUR PRESETS</h2>
            <span className="presets-count">{custom.length} saved</span>
          </div>
          {custom.length > 0 ? (
            <PresetCardGrid presets={custom} appliedName={appliedName} label="Your presets" onApply={apply} onDelete={setPendingDelete} />
          ) : (
            <div className="presets-empty">
              <Bookmark size={28} aria-hidden="true" />
              <p>
                No custom presets yet — click <strong>New Preset</strong>
                {"\u00a0"}to save the current options.
              </p>
            </div>
          )}
        </>
      )}

      {dialogOpen && (
        <SavePresetDialog
          name={nameText}
          description={descriptionText}
          saving={saving}
          onNameChange={setNameText}
          onDescriptionChange={setDescriptionText}
          onCancel={() => setDialogOpen(false)}
          onSave={() => void save()}
        />
      )}

      <ConfirmModal
        open={pendingDelete !== null}
        title="Delete preset?"
        message={`Delete the preset "${pendingDelete ?? ""}"? This can't be undone.`}
        confirmText="Delete"
        tone="danger"
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </section>
  );
}
