// One wrapper per native settings, preset and macro command.
import { invoke } from "../bridge";
import type { AppSettings, ConversionPreset, ConversionResult, Macro } from "../types/records";

/** Some settings keys with their new values; null stores the key's default. */
export type SettingsChanges = { [K in keyof AppSettings]?: AppSettings[K] | null };

export const settingsApi = {
  get: () => invoke<AppSettings>("get_settings"),
  save: (settings: AppSettings) => invoke<null>("save_settings", { settings }),
  /** Merged into the stored settings natively, under the settings lock. */
  update: (changes: SettingsChanges) => invoke<null>("update_settings", { changes }),
  getPresets: () => invoke<ConversionPreset[]>("get_presets"),
  savePreset: (preset: ConversionPreset) => invoke<null>("save_preset", { preset }),
  deletePreset: (name: string) => invoke<null>("delete_preset", { name }),
  getMacros: () => invoke<Macro[]>("get_macros"),
  saveMacro: (macro: Macro) => invoke<null>("save_macro", { macro }),
  deleteMacro: (name: string) => invoke<null>("delete_macro", { name }),
  runMacro: (name: string, inputPath: string) => invoke<ConversionResult>("run_macro", { name, inputPath }),
};
