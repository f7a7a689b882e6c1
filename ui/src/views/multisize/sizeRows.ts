// The multi-size view's size list and the request it becomes.
import type { SizeSpec } from "../../types/records";

export interface SizeRow {
  name: string;
  width: number | null;
  height: number | null;
  suffix: string;
  /** Always null here: every size uses the view's default quality. */
  quality: number | null;
  enabled: boolean;
  /** Built-in rows can be toggled but neither edited nor removed. */
  builtin: boolean;
}

const builtin = (name: string, width: number | null, height: number | null, suffix: string, enabled: boolean) => ({
  name,
  width,
  height,
  suffix,
  quality: null,
  enabled,
  builtin: true,
});

export const DEFAULT_SIZES: readonly SizeRow[] = [
  builtin("Thumbnail (150×150)", 150, 150, "_thumb", true),
  builtin("Small (300w)", 300, null, "_small", true),
  builtin("Medium (600w)", 600, null, "_medium", true),
  builtin("Large (1200w)", 1200, null, "_large", true),
  builtin("XL (1920w)", 1920, null, "_xl", false),
  builtin("Original", null, null, "_original", false),
];

export const defaultRows = (): SizeRow[] => DEFAULT_SIZES.map((row) => ({ ...row }));

/** Numbered after the custom rows there are now, so a number can come back after a removal. */
export function addCustomRow(rows: readonly SizeRow[]): SizeRow[] {
  const k = rows.filter((row) => !row.builtin).length + 1;
  return [
    ...rows,
    { name: `Custom ${k}`, width: 800, height: null, suffix: `_custom${k}`, quality: null, enabled: true, builtin: false },
  ];
}

/** An emptied field is null; otherwise the integer at the start of the text ("12.7" gives 12). */
export function parseDimension(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
}

/** The enabled rows in list order, as the native side reads them. */
export function sizeSpecs(rows: readonly SizeRow[]): SizeSpec[] {
  return rows
    .filter((row) => row.enabled)
    .map(({ name, width, height, suffix, quality }) => ({ name, width, height, suffix, quality }));
}

/** "150×150", "300w (aspect-locked)" or "Source dimensions". */
export function sizeLine(row: SizeRow): string {
  if (row.width === null) return "Source dimensions";
  if (row.height === null) return `${row.width}w (aspect-locked)`;
  return `${row.width}×${row.height}`;
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export const subtitleText = (n: number) => `One source → ${n}${plural(n, " output", " outputs")}, decoded once.`;
export const generateText = (n: number) => `Generate ${n}${plural(n, " Size", " Sizes")}`;
export const generatedText = (s: number) => `${s}${plural(s, " size", " sizes")} generated — saved `;
