import type { ConversionOptions, ConversionPreset } from "../../types/records";

export const PRESET_NAME_MAX = 64;
export const PRESET_DESCRIPTION_MAX = 140;
export const FALLBACK_DESCRIPTION = "Custom preset";

/** Built-ins first and the user's own second, each in the order the list gives. */
export function presetGroups(list: readonly ConversionPreset[]) {
  return {
    builtin: list.filter((preset) => preset.isBuiltin === true),
    custom: list.filter((preset) => preset.isBuiltin !== true),
  };
}

export function canSavePreset(name: string): boolean {
  return name.trim().length > 0;
}

/** The record sent when the user saves the convert view's current options. */
export function presetToSave(name: string, description: string, options: ConversionOptions): ConversionPreset {
  return {
    name: name.trim(),
    description: description.trim() || FALLBACK_DESCRIPTION,
    options,
    isBuiltin: false,
  };
}
