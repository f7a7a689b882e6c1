import { useState } from "react";
import { AlertCircle, Eye, FolderOpen, Square } from "lucide-react";
import { converterApi } from "../../api/converterApi";
import { FormatButtons } from "../../components/FormatButtons";
import { PathRow } from "../../components/PathRow";
import { QualitySlider } from "../../components/QualitySlider";
import { mapErrorMessage } from "../../lib/errors";
import { pickFolder } from "../../lib/pickers";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import { formatOnlyOptions } from "../../lib/formatOnlyOptions";
import type { WatchStatus } from "../../types/records";
import { useWatchEventLog, useWatchStatus } from "./useWatchSync";
import { WatchEventLog } from "./WatchEventLog";
import type { WatchFormat } from "./watchLog";
import "./watch.css";

async function chooseFolder(title: string, failure: string): Promise<string | null> {
  try {
    return await pickFolder(title);
  } catch (error) {
    console.error(failure, error);
    return null;
  }
}

/** Watches one folder natively and logs each converted, skipped or failed file. */
export function WatchView() {
  const [watchDir, setWatchDir] = useState<string | null>(null);
  const [outputDir, setOutputDir] = useState<string | null>(null);
  const [format, setFormat] = useState<WatchFormat>("avif");
  const [quality, setQuality] = useState(DEFAULT_OPTIONS.quality);
  const [recursive, setRecursive] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useWatchStatus((running: WatchStatus) => {
    setWatchDir(running.watchDir);
    setOutputDir(running.outputDir);
    setRecursive(running.recursive);
  });
  const [events, setEvents] = useWatchEventLog();

  const selectWatchDir = async () => {
    const chosen = await chooseFolder("Select watch folder", "Failed to select watch folder:");
    if (chosen !== null) setWatchDir(chosen);
  };
  const selectOutputDir = async () => {
    const chosen = await chooseFolder("Select output folder", "Failed to select output folder:");
    if (chosen !== null) setOutputDir(chosen);
  };

  const start = async () => {
    if (watchDir === null || outputDir === null) return;
    setError(null);
    try {
      setStatus(
        await converterApi.startWatchFolder({ watchDir, outputDir, options: formatOnlyOptions(format, quality), recursive }),
      );
    } catch (failure) {
      setError(mapErrorMessage(failure));
    }
  };
  const stop = async () => {
    try {
      await converterApi.stopWatchFolder();
      setStatus(null);
    } catch (failure) {
      setError(mapErrorMessage(failure));
    }
  };

  return (
    <div className="watch-layout">
      <section className="watch-panel" aria-label="Watch folder">
        <h1>WATCH FOLDER</h1>
        {status === null ? (
          <>
            <p className="watch-subtitle">Auto-convert any image dropped into the watched folder.</p>
            <PathRow className="watch-folder-row" pathClassName="watch-path" path={watchDir}>
              <button type="button" className="btn-secondary" onClick={selectWatchDir}>
                <FolderOpen aria-hidden="true" />
                {watchDir === null ? "Select Watch Folder" : "Change Watch Folder"}
              </button>
            </PathRow>
            <PathRow className="watch-folder-row" pathClassName="watch-path" path={outputDir}>
              <button
                type="button"
                className={outputDir === null ? "btn-secondary" : "btn-primary"}
                onClick={selectOutputDir}
              >
                <FolderOpen aria-hidden="true" />
                {outputDir === null ? "Select Output Folder" : "Change Output Folder"}
              </button>
            </PathRow>
            <div className="watch-options">
              <span className="label">Format:</span>
              <FormatButtons
                value={format}
                onChange={setFormat}
                className="watch-formats"
                buttonClassName="btn-secondary"
                selectedClassName="btn-primary"
              />
              <QualitySlider captionClassName="watch-quality" aria-label="Quality" value={quality} onChange={setQuality} />
              <label className="watch-recursive">
                <input
                  type="checkbox"
                  checked={recursive}
                  aria-label="Watch subfolders recursively"
                  onChange={(e) => setRecursive(e.target.checked)}
                />
                Recursive
              </label>
            </div>
            {watchDir !== null && outputDir !== null && (
              <button type="button" className="btn-action watch-start" onClick={start}>
                <Eye aria-hidden="true" />
                Start Watching
              </button>
            )}
          </>
        ) : (
          <>
            <p className="watch-subtitle">
              Watching {status.watchDir} → {status.outputDir}
            </p>
            <div className="watch-counters">
              <div className="watch-counter watch-counter-processed">
                <span className="watch-counter-label">Processed</span>
                <span className="watch-counter-value">{status.processedCount}</span>
              </div>
              {status.errorCount > 0 && (
                <div className="watch-counter watch-counter-errors">
                  <span className="watch-counter-label">Errors</span>
                  <span className="watch-counter-value">{status.errorCount}</span>
                </div>
              )}
            </div>
            <button type="button" className="btn-danger watch-stop" onClick={stop}>
              <Square aria-hidden="true" />
              Stop Watching
            </button>
          </>
        )}
        {error !== null && (
          <div className="watch-error" role="alert">
            <AlertCircle aria-hidden="true" />
            <span>{error}</span>
          </div>
        )}
      </section>
      <WatchEventLog events={events} running={status !== null} onClear={() => setEvents([])} />
    </div>
  );
}
