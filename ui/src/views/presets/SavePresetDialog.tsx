import { Loader2, Save } from "lucide-react";
import { useEffect, useId, useRef } from "react";
import { ModalFrame } from "../../components/ModalFrame";
import { canSavePreset, PRESET_DESCRIPTION_MAX, PRESET_NAME_MAX } from "./presetRules";

interface SavePresetDialogProps {
  name: string;
  description: string;
  saving: boolean;
  onNameChange: (name: string) => void;
  onDescriptionChange: (description: string) => void;
  onCancel: () => void;
  onSave: () => void;
}

/** Closed only by its buttons: no backdrop click, no keys of its own. */
export function SavePresetDialog({ name, description, saving, onNameChange, onDescriptionChange, onCancel, onSave }: SavePresetDialogProps) {
  const nameRef = useRef<HTMLInputElement>(null);
  const nameId = useId();
  const descriptionId = useId();
  useEffect(() => nameRef.current?.focus(), []);

  return (
    <ModalFrame title="SAVE PRESET">
      <div className="preset-dialog-fields">
        <label className="label" htmlFor={nameId}>
          NAME
        </label>
        <input
          ref={nameRef}
          id={nameId}
          className="input"
          value={name}
          maxLength={PRESET_NAME_MAX}
          onChange={(event) => onNameChange(event.target.value)}
        />
        <label className="label" htmlFor={descriptionId}>
          DESCRIPTION
        </label>
        <input
          id={descriptionId}
          className="input"
          value={description}
          maxLength={PRESET_DESCRIPTION_MAX}
          placeholder="What's this preset good for?"
          onChange={(event) => onDescriptionChange(event.target.value)}
        />
      </div>
      <div className="modal-actions">
        <button type="button" className="btn-secondary" disabled={saving} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn-primary" disabled={saving || !canSavePreset(name)} onClick={onSave}>
          {saving ? <Loader2 size={16} className="animate-spin" aria-hidden="true" /> : <Save size={16} aria-hidden="true" />}
          SAVE
        </button>
      </div>
    </ModalFrame>
  );
}
