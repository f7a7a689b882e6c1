// The resize rules the settings panel offers and how its number fields write into them.
import type { ResizeMode } from "../../types/records";

export type ResizeType = ResizeMode["type"];

/** A number field of a rule: the rule key it edits, its visible name, and what an empty field or 0 writes. */
export interface ResizeField {
  key: "width" | "height" | "max_width" | "max_height";
  name: string;
  emptyValue: number;
}

export interface ResizeChoice {
  type: ResizeType;
  label: string;
  /** The whole rule set when the entry is chosen. */
  initial: ResizeMode;
  fields: ResizeField[];
}

/** In the order of the selection list. The percentage rule has a slider instead of fields. */
export const RESIZE_CHOICES: readonly ResizeChoice[] = [
  { type: "none", label: "No resize", initial: { type: "none" }, fields: [] },
  { type: "percentage", label: "By percentage", initial: { type: "percentage", value: 50 }, fields: [] },
  {
    type: "width",
    label: "Fit to width",
    initial: { type: "width", width: 1920 },
    fields: [{ key: "width", name: "Width in pixels", emptyValue: 1920 }],
  },
  {
    type: "height",
    label: "Fit to height",
    initial: { type: "height", height: 1080 },
    fields: [{ key: "height", name: "Height in pixels", emptyValue: 1080 }],
  },
  {
    type: "exact",
    label: "Exact dimensions",
    initial: { type: "exact", width: 1920, height: 1080 },
    fields: [
      { key: "width", name: "Width", emptyValue: 1 },
      { key: "height", name: "Height", emptyValue: 1 },
    ],
  },
  {
    type: "fitWithin",
    label: "Fit within (preserve aspect)",
    initial: { type: "fitWithin", max_width: 1920, max_height: 1080 },
    fields: [
      { key: "max_width", name: "Max width", emptyValue: 1 },
      { key: "max_height", name: "Max height", emptyValue: 1 },
    ],
  },
  {
    type: "cover",
    label: "Cover (scale + center-crop)",
    initial: { type: "cover", width: 1080, height: 1080 },
    fields: [
      { key: "width", name: "Width", emptyValue: 1 },
      { key: "height", name: "Height", emptyValue: 1 },
    ],
  },
];

export function resizeChoice(type: ResizeType): ResizeChoice {
  return RESIZE_CHOICES.find((choice) => choice.type === type) ?? RESIZE_CHOICES[0];
}

/** The value a field shows: the rule's number under the field's key. */
export function fieldValue(rule: ResizeMode, field: ResizeField): number | undefined {
  const value = (rule as Record<string, unknown>)[field.key];
  return typeof value === "number" ? value : undefined;
}

/**
 * The value a field's text gives: the typed number as a whole number (fraction dropped),
 * or the field's empty value for an empty field or 0. Negative numbers go through as
 * typed: the native side rejects them with its own message.
 */
export function readField(field: ResizeField, typed: string): number {
  const number = Math.trunc(Number(typed));
  return typed.trim() === "" || !Number.isFinite(number) || number === 0 ? field.emptyValue : number;
}

/** The rule after an edit of one field; the other field stays. */
export function ruleWithField(rule: ResizeMode, field: ResizeField, typed: string): ResizeMode {
  return withField(rule, field, readField(field, typed));
}

export function withField(rule: ResizeMode, field: ResizeField, value: number): ResizeMode {
  return { ...rule, [field.key]: value } as ResizeMode;
}
