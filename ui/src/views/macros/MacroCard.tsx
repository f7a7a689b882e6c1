import { Loader2, Play, Save, Trash2 } from "lucide-react";
import { OptionBadges } from "../../components/OptionBadges";
import type { Macro } from "../../types/records";

interface MacroCardProps {
  macro: Macro;
  /** This card's macro is the one running. */
  running: boolean;
  /** Some macro is running: every card's buttons wait. */
  busy: boolean;
  onRun: () => void;
  onEdit: () => void;
  onDelete: () => void;
}

export function MacroCard({ macro, running, busy, onRun, onEdit, onDelete }: MacroCardProps) {
  const custom = macro.isBuiltin !== true;
  return (
    <article className="macro-card" aria-label={macro.name}>
      <h3 className="macro-name">
        {macro.name}
        {!custom && <span className="macro-builtin">Built-in</span>}
      </h3>
      <p className="macro-description">{macro.description}</p>
      <OptionBadges options={macro.options}>
        {macro.filenameSuffix ? <span className="option-badge">{macro.filenameSuffix}</span> : null}
      </OptionBadges>
      <div className="macro-actions">
        <button type="button" className="btn-action macro-run" disabled={busy} onClick={onRun}>
          {running ? <Loader2 size={16} className="animate-spin" aria-hidden="true" /> : <Play size={16} aria-hidden="true" />}
          Run
        </button>
        {custom && (
          <>
            <button type="button" className="btn-secondary macro-icon-button" aria-label={`Edit ${macro.name}`} disabled={busy} onClick={onEdit}>
              <Save size={16} aria-hidden="true" />
            </button>
            <button type="button" className="btn-secondary macro-icon-button" aria-label={`Delete ${macro.name}`} disabled={busy} onClick={onDelete}>
              <Trash2 size={16} aria-hidden="true" />
            </button>
          </>
        )}
      </div>
    </article>
  );
}
