import { Loader2, Plus, Wand2 } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { settingsApi } from "../../api/settingsApi";
import { openDialog } from "../../bridge";
import { CardGrid } from "../../components/CardGrid";
import { ConfirmModal } from "../../components/ConfirmModal";
import { mapErrorMessage } from "../../lib/errors";
import type { ConversionResult, Macro } from "../../types/records";
import { MacroCard } from "./MacroCard";
import { MacroEditor } from "./MacroEditor";
import { MacroErrorBox, MacroResultBox } from "./MacroOutcome";
import { SOURCE_PICKER_EXTENSIONS } from "../../lib/pickers";
import { NEW_MACRO_DEFAULTS } from "./macroRules";
import "./macros.css";

export function MacrosView() {
  const [macroList, setMacroList] = useState<Macro[]>([]);
  const [loading, setLoading] = useState(true);
  const [editing, setEditing] = useState<Macro | null>(null);
  const [pendingDelete, setPendingDelete] = useState<string | null>(null);
  const [runningName, setRunningName] = useState<string | null>(null);
  const [lastRunResult, setLastRunResult] = useState<ConversionResult | null>(null);
  const [errorText, setErrorText] = useState<string | null>(null);
  // An unfinished run still completes natively after the view is left; its answer is dropped.
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const loadMacros = useCallback(async () => {
    setLoading(true);
    try {
      const list = await settingsApi.getMacros();
      if (shown.current) setMacroList(list);
    } catch (error) {
      console.error("Failed to load macros:", error);
    }
    if (shown.current) setLoading(false);
  }, []);

  useEffect(() => {
    void loadMacros();
  }, [loadMacros]);

  const run = async (macro: Macro) => {
    let path: string;
    try {
      const picked = await openDialog({
        multiple: false,
        title: `Select source for "${macro.name}"`,
        filters: [{ name: "Images", extensions: SOURCE_PICKER_EXTENSIONS }],
      });
      if (typeof picked !== "string") return;
      path = picked;
    } catch (error) {
      if (shown.current) setErrorText(mapErrorMessage(error));
      return;
    }
    setRunningName(macro.name);
    setErrorText(null);
    setLastRunResult(null);
    try {
      const result = await settingsApi.runMacro(macro.name, path);
      if (shown.current) setLastRunResult(result);
    } catch (error) {
      if (shown.current) setErrorText(mapErrorMessage(error));
    }
    if (shown.current) setRunningName(null);
  };

  const openEditor = (macro: Macro) => {
    setErrorText(null);
    setEditing(macro);
  };

  const save = async (macro: Macro) => {
    try {
      await settingsApi.saveMacro(macro);
      if (!shown.current) return;
      setEditing(null);
      void loadMacros();
    } catch (error) {
      if (shown.current) setErrorText(mapErrorMessage(error));
    }
  };

  const confirmDelete = async () => {
    const name = pendingDelete;
    setPendingDelete(null);
    if (name === null) return;
    try {
      await settingsApi.deleteMacro(name);
      void loadMacros();
    } catch (error) {
      console.error("Failed to delete macro:", error);
    }
  };

  const busy = runningName !== null;

  return (
    <section className="macros-view" aria-label="Macros">
      <header className="macros-header">
        <div className="macros-icon">
          <Wand2 size={26} aria-hidden="true" />
        </div>
        <div className="macros-title">
          <h1>MACROS</h1>
          <p>Saved named pipelines — pick an image, click Run.</p>
        </div>
        <button type="button" className="btn-primary macros-new" onClick={() => openEditor(NEW_MACRO_DEFAULTS)}>
          <Plus size={18} aria-hidden="true" />
          New Macro
        </button>
      </header>

      {lastRunResult !== null && !busy && <MacroResultBox result={lastRunResult} />}
      {errorText !== null && <MacroErrorBox text={errorText} />}

      {loading ? (
        <div className="macros-loading" role="status" aria-label="Loading macros">
          <Loader2 size={32} className="animate-spin" aria-hidden="true" />
        </div>
      ) : (
        <CardGrid label="Macros">
          {macroList.map((macro, index) => (
            <li key={`${index}-${macro.name}`}>
              <MacroCard
                macro={macro}
                running={runningName === macro.name}
                busy={busy}
                onRun={() => void run(macro)}
                onEdit={() => openEditor(macro)}
                onDelete={() => setPendingDelete(macro.name)}
              />
            </li>
          ))}
        </CardGrid>
      )}

      {editing !== null && (
        <MacroEditor macro={editing} errorText={errorText} onCancel={() => setEditing(null)} onSave={(macro) => void save(macro)} />
      )}

      <ConfirmModal
        open={pendingDelete !== null}
        title="Delete macro?"
        message={`Delete "${pendingDelete ?? ""}"? This can't be undone (built-ins are not affected).`}
        confirmText="Delete"
        tone="danger"
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </section>
  );
}
