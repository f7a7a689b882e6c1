import { FolderOpen, ImageIcon, Loader2, Plus, RotateCcw, Zap } from "lucide-react";
import { useState } from "react";
import { converterApi } from "../../api/converterApi";
import { ConfirmModal } from "../../components/ConfirmModal";
import { FormatButtons } from "../../components/FormatButtons";
import { PathRow } from "../../components/PathRow";
import { QualitySlider } from "../../components/QualitySlider";
import { mapErrorMessage } from "../../lib/errors";
import { formatBytes } from "../../lib/format";
import { formatOnlyOptions } from "../../lib/formatOnlyOptions";
import { pickFolder, pickSourceImage } from "../../lib/pickers";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import type { BatchResult, OutputFormat } from "../../types/records";
import { SizeRowCard } from "./SizeRowCard";
import {
  addCustomRow,
  defaultRows,
  generatedText,
  generateText,
  sizeSpecs,
  subtitleText,
} from "./sizeRows";
import "./multisize.css";

/** One source image written at every ticked size by a single native run. */
export function MultiSizeView() {
  const [source, setSource] = useState<string | null>(null);
  const [folder, setFolder] = useState<string | null>(null);
  const [rows, setRows] = useState(defaultRows);
  const [format, setFormat] = useState<OutputFormat>("avif");
  const [quality, setQuality] = useState(DEFAULT_OPTIONS.quality);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<BatchResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [confirmReset, setConfirmReset] = useState(false);

  const enabled = rows.filter((row) => row.enabled).length;

  const chooseSource = async () => {
    try {
      const path = await pickSourceImage("Select source image");
      if (!path) return;
      setSource(path);
      setResult(null);
      setError(null);
    } catch (e) {
      console.error("Failed to select source:", e);
    }
  };
  const chooseFolder = async () => {
    try {
      const path = await pickFolder("Select output folder");
      if (path) setFolder(path);
    } catch (e) {
      console.error("Failed to select output:", e);
    }
  };

  const generate = async () => {
    if (!source || !folder) return;
    setRunning(true);
    setResult(null);
    setError(null);
    try {
      setResult(
        await converterApi.convertMultisize({
          inputPath: source,
          outputDir: folder,
          options: formatOnlyOptions(format, quality),
          sizes: sizeSpecs(rows),
        }),
      );
    } catch (e) {
      console.error("Multi-size convert failed:", e);
      setError(mapErrorMessage(e));
    } finally {
      setRunning(false);
    }
  };

  const reset = () => {
    setSource(null);
    setFolder(null);
    setRows(defaultRows());
    setResult(null);
    setError(null);
    setConfirmReset(false);
  };

  return (
    <section className="multisize-view" aria-label="MULTI-SIZE EXPORT">
      <header className="multisize-heading">
        <h1>MULTI-SIZE EXPORT</h1>
        <p>{subtitleText(enabled)}</p>
      </header>

      <div className="multisize-panel">
        <PathRow className="multisize-pick" pathClassName="multisize-path" path={source}>
          <button type="button" className="btn-secondary" disabled={running} onClick={chooseSource}>
            <ImageIcon size={18} aria-hidden="true" />
            {source ? "Change Source" : "Select Source"}
          </button>
        </PathRow>
        <PathRow className="multisize-pick" pathClassName="multisize-path" path={folder}>
          <button
            type="button"
            className={folder ? "btn-primary" : "btn-secondary"}
            disabled={running}
            onClick={chooseFolder}
          >
            <FolderOpen size={18} aria-hidden="true" />
            {folder ? "Change Output" : "Select Output Folder"}
          </button>
        </PathRow>
        <div className="multisize-settings">
          <span className="label">Format:</span>
          <FormatButtons
            value={format}
            disabled={running}
            onChange={setFormat}
            className="multisize-formats"
            buttonClassName="multisize-format"
            selectedClassName="multisize-format is-selected"
          />
          <QualitySlider
            captionClassName="multisize-quality"
            aria-label="Default quality"
            value={quality}
            disabled={running}
            onChange={setQuality}
          />
        </div>
        {/* The button's room is kept while it is absent, so that its coming and going
            does not move the size list below. */}
        <div className="multisize-generate-slot">
          {source && folder && enabled > 0 && !running && (
            <button type="button" className="btn-action multisize-generate" onClick={generate}>
              <Zap size={20} aria-hidden="true" />
              {generateText(enabled)}
            </button>
          )}
        </div>
      </div>

      {running && (
        <div className="multisize-running" role="status">
          <Loader2 className="animate-spin" size={22} aria-hidden="true" />
          Generating sizes…
        </div>
      )}
      {error && (
        <div className="multisize-error" role="alert">
          {error}
        </div>
      )}
      {result && !running && (
        <div className="multisize-summary" role="status">
          <p>
            {generatedText(result.successful.length)}
            {formatBytes(result.totalBytesSaved)} total
          </p>
          {result.failed.length > 0 && <p className="multisize-failed">{result.failed.length} failed</p>}
        </div>
      )}

      <div className="multisize-list">
        <div className="multisize-list-head">
          <h2>SIZES</h2>
          <div className="multisize-list-actions">
            <button type="button" className="btn-secondary" disabled={running} onClick={() => setRows(addCustomRow)}>
              <Plus size={16} aria-hidden="true" />
              Add Custom
            </button>
            <button type="button" className="btn-ghost" disabled={running} onClick={() => setConfirmReset(true)}>
              <RotateCcw size={16} aria-hidden="true" />
              Reset
            </button>
          </div>
        </div>
        <ul className="multisize-rows">
          {rows.map((row, index) => (
            <SizeRowCard
              key={index}
              row={row}
              disabled={running}
              onChange={(changed) => setRows((list) => list.map((r, i) => (i === index ? changed : r)))}
              onRemove={() => setRows((list) => list.filter((_, i) => i !== index))}
            />
          ))}
        </ul>
      </div>

      <ConfirmModal
        open={confirmReset}
        title="Reset all sizes?"
        message="Drops the current source, output folder, custom sizes, and toggles back to the defaults. This can't be undone."
        confirmText="Reset"
        tone="danger"
        onConfirm={reset}
        onCancel={() => setConfirmReset(false)}
      />
    </section>
  );
}
