import { Image, X } from "lucide-react";
import { useId, useState } from "react";
import { ModalFrame } from "../../components/ModalFrame";
import { NumberField } from "../../components/NumberField";
import { PathRow } from "../../components/PathRow";
import { QualitySlider } from "../../components/QualitySlider";
import { pickFolder } from "../../lib/pickers";
import type { ConversionOptions, Macro, OutputFormat, ResizeMode } from "../../types/records";
import { MacroErrorBox } from "./MacroOutcome";
import { canSaveMacro, dimensionFromText, EDITOR_RESIZE_CHOICES, editorTitle, resizeForType, type EditorResizeType } from "./macroRules";

const FORMAT_CHOICES: ReadonlyArray<{ value: OutputFormat; label: string }> = [
  { value: "avif", label: "AVIF" },
  { value: "webp", label: "WEBP" },
  { value: "png", label: "PNG" },
  { value: "jpg", label: "JPG" },
];

interface MacroEditorProps {
  macro: Macro;
  /** The view's error box, repeated here so a failed save is seen above the backdrop. */
  errorText: string | null;
  onCancel: () => void;
  /** Given the working copy as it stands (name untrimmed). */
  onSave: (macro: Macro) => void;
}

/** Edits its own copy of the macro; nothing reaches the list until "Save Macro". */
export function MacroEditor({ macro, errorText, onCancel, onSave }: MacroEditorProps) {
  const [draft, setDraft] = useState<Macro>(macro);
  const id = useId();
  const change = (fields: Partial<Macro>) => setDraft((current) => ({ ...current, ...fields }));
  const changeOptions = (fields: Partial<ConversionOptions>) =>
    setDraft((current) => ({ ...current, options: { ...current.options, ...fields } }));
  const changeResize = (edit: (rule: ResizeMode) => ResizeMode) =>
    setDraft((current) => ({ ...current, options: { ...current.options, resize: edit(current.options.resize) } }));
  const resize = draft.options.resize;
  const offered = EDITOR_RESIZE_CHOICES.some((choice) => choice.type === resize.type);

  const browse = async () => {
    try {
      const folder = await pickFolder("Default output folder for this macro (or leave blank for input dir)");
      if (folder !== null) change({ outputDir: folder });
    } catch (error) {
      console.error("Failed to choose the macro's output folder:", error);
    }
  };

  return (
    <ModalFrame
      title={editorTitle(macro)}
      className="macro-editor"
      bandEnd={
        <button type="button" className="icon-button" aria-label="Close editor" onClick={onCancel}>
          <X size={20} aria-hidden="true" />
        </button>
      }
    >
      <div className="macro-editor-body">
        <label className="label" htmlFor={`${id}-name`}>Name</label>
        <input id={`${id}-name`} className="input" placeholder="e.g. Web 1920" value={draft.name} onChange={(event) => change({ name: event.target.value })} />

        <label className="label" htmlFor={`${id}-description`}>Description</label>
        <input
          id={`${id}-description`}
          className="input"
          placeholder="What does this macro do?"
          value={draft.description}
          onChange={(event) => change({ description: event.target.value })}
        />

        <div className="macro-editor-row">
          <div className="macro-editor-field">
            <label className="label" htmlFor={`${id}-format`}>Format</label>
            <select id={`${id}-format`} value={draft.options.format} onChange={(event) => changeOptions({ format: event.target.value as OutputFormat })}>
              {FORMAT_CHOICES.map((choice) => (
                <option key={choice.value} value={choice.value}>
                  {choice.label}
                </option>
              ))}
            </select>
          </div>
          <QualitySlider
            captionClassName="macro-editor-field"
            aria-label="Quality"
            value={draft.options.quality}
            onChange={(quality) => changeOptions({ quality })}
          />
        </div>

        <label className="macro-check">
          <input type="checkbox" checked={draft.options.lossless} onChange={(event) => changeOptions({ lossless: event.target.checked })} />
          Lossless (PNG / WebP)
        </label>
        <label className="macro-check">
          <input type="checkbox" checked={draft.options.stripMetadata} onChange={(event) => changeOptions({ stripMetadata: event.target.checked })} />
          Strip EXIF / metadata
        </label>

        <label className="label" htmlFor={`${id}-resize`}>Resize</label>
        <select
          id={`${id}-resize`}
          value={offered ? resize.type : ""}
          onChange={(event) => changeOptions({ resize: resizeForType(event.target.value as EditorResizeType) })}
        >
          {/* A rule of another type stays as it is until the user picks one of the three. */}
          {!offered && <option value="" disabled hidden />}
          {EDITOR_RESIZE_CHOICES.map((choice) => (
            <option key={choice.type} value={choice.type}>
              {choice.label}
            </option>
          ))}
        </select>
        {resize.type === "fitWithin" && (
          <div className="macro-editor-row">
            <div className="macro-editor-field">
              <label className="label" htmlFor={`${id}-maxw`}>Max W</label>
              <NumberField
                id={`${id}-maxw`}
                className="input"
                min={1}
                value={resize.max_width}
                read={dimensionFromText}
                onChange={(value) => changeResize((rule) => (rule.type === "fitWithin" ? { ...rule, max_width: value ?? 1 } : rule))}
              />
            </div>
            <div className="macro-editor-field">
              <label className="label" htmlFor={`${id}-maxh`}>Max H</label>
              <NumberField
                id={`${id}-maxh`}
                className="input"
                min={1}
                value={resize.max_height}
                read={dimensionFromText}
                onChange={(value) => changeResize((rule) => (rule.type === "fitWithin" ? { ...rule, max_height: value ?? 1 } : rule))}
              />
            </div>
          </div>
        )}
        {resize.type === "width" && (
          <>
            <label className="label" htmlFor={`${id}-width`}>Width (px)</label>
            <NumberField
              id={`${id}-width`}
              className="input"
              min={1}
              value={resize.width}
              read={dimensionFromText}
              onChange={(value) => changeOptions({ resize: { type: "width", width: value ?? 1 } })}
            />
          </>
        )}

        <label className="label" htmlFor={`${id}-suffix`}>Filename suffix</label>
        <input
          id={`${id}-suffix`}
          className="input"
          placeholder="_web"
          value={draft.filenameSuffix ?? ""}
          onChange={(event) => change({ filenameSuffix: event.target.value })}
        />

        <span className="label">Output folder</span>
        <PathRow
          className="macro-folder"
          pathClassName="macro-folder-path"
          path={draft.outputDir ?? null}
          emptyText="Same folder as input"
          end={
            draft.outputDir != null && (
              <button type="button" className="macro-link" onClick={() => change({ outputDir: null })}>
                Clear
              </button>
            )
          }
        >
          <button type="button" className="btn-secondary" onClick={() => void browse()}>
            <Image size={16} aria-hidden="true" />
            Browse
          </button>
        </PathRow>
      </div>
      {errorText !== null && <MacroErrorBox text={errorText} />}
      <div className="modal-actions macro-editor-footer">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="btn-primary" disabled={!canSaveMacro(draft)} onClick={() => onSave(draft)}>
          Save Macro
        </button>
      </div>
    </ModalFrame>
  );
}
