import { Loader2, MousePointerClick } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { converterApi } from "../../api/converterApi";
import { mapErrorMessage } from "../../lib/errors";
import { SettingsCheck } from "./SettingsCheck";
import { shellIntegrationHelp } from "./shellIntegration";

export function ShellIntegrationSection({ userAgent }: { userAgent: string }) {
  // null: not known yet, so the box waits unchecked and disabled.
  const [registered, setRegistered] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = useRef(true);

  useEffect(() => {
    shown.current = true;
    converterApi.isShellExtensionRegistered().then(
      (answer) => shown.current && setRegistered(answer === true),
      () => shown.current && setRegistered(false),
    );
    return () => {
      shown.current = false;
    };
  }, []);

  const change = async (enabled: boolean) => {
    setBusy(true);
    setError(null);
    try {
      await converterApi.setShellExtension(enabled);
      if (shown.current) setRegistered(enabled);
    } catch (failure) {
      if (shown.current) setError(mapErrorMessage(failure));
    }
    if (shown.current) setBusy(false);
  };

  return (
    <section className="settings-section" aria-label="RIGHT-CLICK INTEGRATION">
      <h3 className="settings-heading">RIGHT-CLICK INTEGRATION</h3>
      <div className="settings-shell-row">
        <SettingsCheck
          icon={<MousePointerClick size={16} aria-hidden="true" />}
          label='Add "Convert with Quorvex" to right-click menu'
          help={shellIntegrationHelp(userAgent)}
          checked={registered === true}
          disabled={registered === null || busy}
          onChange={(enabled) => void change(enabled)}
        />
        {busy && <Loader2 size={18} className="animate-spin settings-shell-spinner" aria-label="Applying" />}
      </div>
      {error !== null && <p className="settings-error">{error}</p>}
    </section>
  );
}
