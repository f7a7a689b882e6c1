import { formatBytes } from "../../lib/format";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import type { ConversionResult, Macro, ResizeMode } from "../../types/records";

/** What "New Macro" opens the editor with: the default options, but speed 6 and metadata stripped. */
export const NEW_MACRO_DEFAULTS: Macro = {
  name: "",
  description: "",
  options: { ...DEFAULT_OPTIONS, speed: 6, stripMetadata: true },
  outputDir: null,
  filenameSuffix: "_processed",
  isBuiltin: false,
};


/** The three resize types the editor offers. */
export type EditorResizeType = "none" | "width" | "fitWithin";

export const EDITOR_RESIZE_CHOICES: ReadonlyArray<{ type: EditorResizeType; label: string }> = [
  { type: "none", label: "None — keep source dimensions" },
  { type: "width", label: "Fit to width" },
  { type: "fitWithin", label: "Fit within max dimensions" },
];

/** Choosing a type starts its rule afresh. */
export function resizeForType(type: EditorResizeType): ResizeMode {
  if (type === "width") return { type: "width", width: 1920 };
  if (type === "fitWithin") return { type: "fitWithin", max_width: 1920, max_height: 1920 };
  return { type: "none" };
}

/**
 * A number field's value: the integer read from the text, or 1 when the text is empty,
 * not a number or 0. No upper bound; a negative number is left for the native side to refuse.
 */
export function dimensionFromText(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) || value === 0 ? 1 : value;
}

export function editorTitle(macro: Macro): string {
  return macro.name !== "" && macro.isBuiltin !== true ? `Edit "${macro.name}"` : "New Macro";
}

export function canSaveMacro(macro: Macro): boolean {
  return macro.name.trim().length > 0;
}

/** Under "Saved to …": sizes before and after, the reduction and the time taken. */
export function runSummary(result: ConversionResult): string {
  return `${formatBytes(result.originalSize)} → ${formatBytes(result.newSize)} (${result.reductionPercent.toFixed(1)}% smaller, ${result.durationMs}ms)`;
}
