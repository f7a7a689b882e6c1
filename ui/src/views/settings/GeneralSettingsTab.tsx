import { Monitor, Moon, Sun } from "lucide-react";
import { useSettingsStore } from "../../stores/settingsStore";
import { useUiStore } from "../../stores/uiStore";
import type { Theme } from "../../types/records";
import { SettingsCheck } from "./SettingsCheck";
import { ShellIntegrationSection } from "./ShellIntegrationSection";
import { shellIntegrationOffered } from "./shellIntegration";
import { UpdatesSection } from "./UpdatesSection";

const THEME_BUTTONS = [
  { value: "system", label: "SYSTEM", icon: Monitor },
  { value: "light", label: "LIGHT", icon: Sun },
  { value: "dark", label: "DARK", icon: Moon },
] as const satisfies ReadonlyArray<{ value: Theme; label: string; icon: unknown }>;

function AppearanceSection() {
  const theme = useUiStore((state) => state.theme);
  const choose = (value: Theme) => {
    useUiStore.getState().setTheme(value);
    void useSettingsStore.getState().update({ theme: value });
  };
  return (
    <section className="settings-section" aria-label="APPEARANCE">
      <h3 className="settings-heading">APPEARANCE</h3>
      <div className="settings-theme-row">
        {THEME_BUTTONS.map(({ value, label, icon: Icon }) => (
          <button
            key={value}
            type="button"
            className={value === theme ? "btn-danger settings-theme is-current" : "btn-secondary settings-theme"}
            aria-pressed={value === theme}
            onClick={() => choose(value)}
          >
            <Icon size={18} aria-hidden="true" />
            {label}
          </button>
        ))}
      </div>
    </section>
  );
}

function NotificationsSection() {
  const settings = useSettingsStore((state) => state.settings);
  const update = useSettingsStore((state) => state.update);
  return (
    <section className="settings-section" aria-label="NOTIFICATIONS">
      <h3 className="settings-heading">NOTIFICATIONS</h3>
      <SettingsCheck
        label="Show notifications"
        help="Get notified when conversions complete"
        checked={settings?.showNotifications ?? true}
        onChange={(checked) => void update({ showNotifications: checked })}
      />
      <SettingsCheck
        label="Play sound"
        help="Audio notification on completion"
        checked={settings?.playSoundOnComplete ?? false}
        onChange={(checked) => void update({ playSoundOnComplete: checked })}
      />
    </section>
  );
}

export function GeneralSettingsTab() {
  const userAgent = navigator.userAgent;
  return (
    <>
      <AppearanceSection />
      <NotificationsSection />
      <UpdatesSection />
      {shellIntegrationOffered(userAgent) && <ShellIntegrationSection userAgent={userAgent} />}
    </>
  );
}
