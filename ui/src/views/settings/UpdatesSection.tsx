import { AlertCircle, CheckCircle2, Download, Loader2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { converterApi } from "../../api/converterApi";
import { openUrl } from "../../bridge";
import { mapErrorMessage } from "../../lib/errors";
import { SITE_LINKS, WEBSITE_NAME } from "../../lib/siteLinks";
import { useSettingsStore } from "../../stores/settingsStore";
import { useUiStore } from "../../stores/uiStore";
import type { UpdateCheckResult } from "../../types/records";
import { SettingsCheck } from "./SettingsCheck";

function Outcome({ result }: { result: UpdateCheckResult }) {
  if (!result.available) {
    return (
      <p className="settings-outcome">
        <CheckCircle2 size={16} aria-hidden="true" />
        You're up to date (v{result.currentVersion}).
      </p>
    );
  }
  if (!result.newVersion) return null;
  return (
    <p className="settings-outcome">
      Update available: v{result.newVersion} →{" "}
      <button
        type="button"
        className="settings-link"
        onClick={() => openUrl(SITE_LINKS.home).catch((error) => console.error("Failed to open the website:", error))}
      >
        Get it at {WEBSITE_NAME}
      </button>
    </p>
  );
}

export function UpdatesSection() {
  const checkForUpdates = useSettingsStore((state) => state.settings?.checkForUpdates ?? true);
  const update = useSettingsStore((state) => state.update);
  const [outcome, setOutcome] = useState<UpdateCheckResult | null>(() => useUiStore.getState().updateAvailable);
  const [error, setError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  // A check still running when the tab goes has its answer dropped.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const checkNow = async () => {
    setChecking(true);
    setOutcome(null);
    setError(null);
    try {
      const result = await converterApi.checkForUpdatesNow();
      if (shown.current) setOutcome(result);
    } catch (failure) {
      if (shown.current) setError(mapErrorMessage(failure));
    }
    if (shown.current) setChecking(false);
  };

  return (
    <section className="settings-section" aria-label="UPDATES">
      <h3 className="settings-heading">UPDATES</h3>
      <SettingsCheck
        label="Check for updates automatically"
        help={`Checks ${WEBSITE_NAME} for a newer version at launch; new release notes pop up when available.`}
        checked={checkForUpdates}
        onChange={(checked) => void update({ checkForUpdates: checked })}
      />
      <hr className="settings-thin-rule" />
      <div className="settings-update-row">
        <button type="button" className="btn-secondary" disabled={checking} onClick={() => void checkNow()}>
          {checking ? <Loader2 size={16} className="animate-spin" aria-hidden="true" /> : <Download size={16} aria-hidden="true" />}
          {checking ? "Checking…" : "Check for Updates Now"}
        </button>
        {error !== null ? (
          <p className="settings-outcome settings-error">
            <AlertCircle size={16} aria-hidden="true" />
            {error}
          </p>
        ) : (
          outcome !== null && <Outcome result={outcome} />
        )}
      </div>
    </section>
  );
}
