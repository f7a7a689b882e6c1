import { useId, type ReactNode } from "react";

interface SettingsCheckProps {
  label: ReactNode;
  help?: string;
  checked: boolean;
  disabled?: boolean;
  icon?: ReactNode;
  onChange: (checked: boolean) => void;
}

/** A check box with a bold label and an optional help line under it. */
export function SettingsCheck({ label, help, checked, disabled, icon, onChange }: SettingsCheckProps) {
  const id = useId();
  return (
    <div className="settings-check">
      <input id={id} type="checkbox" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      <div className="settings-check-text">
        <label htmlFor={id} className="settings-check-label">
          {icon}
          {label}
        </label>
        {help && <p className="settings-help">{help}</p>}
      </div>
    </div>
  );
}
