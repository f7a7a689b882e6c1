import { describe, expect, it } from "vitest";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import { canSaveMacro, dimensionFromText, editorTitle, NEW_MACRO_DEFAULTS, resizeForType, runSummary } from "./macroRules";

it("a new macro differs from the default options only in speed 6 and stripped metadata", () => {
  expect(NEW_MACRO_DEFAULTS.options).toEqual({ ...DEFAULT_OPTIONS, speed: 6, stripMetadata: true });
  expect(NEW_MACRO_DEFAULTS).toMatchObject({ name: "", description: "", outputDir: null, filenameSuffix: "_processed", isBuiltin: false });
});

describe("number fields", () => {
  it.each([
    ["", 1],
    ["0", 1],
    ["abc", 1],
    ["2.9", 2],
    ["640", 640],
    ["99999", 99999],
    ["-5", -5],
  ])("%j stores %d", (text, value) => {
    expect(dimensionFromText(text)).toBe(value);
  });
});

it("choosing a resize type starts its rule at 1920", () => {
  expect(resizeForType("none")).toEqual({ type: "none" });
  expect(resizeForType("width")).toEqual({ type: "width", width: 1920 });
  expect(resizeForType("fitWithin")).toEqual({ type: "fitWithin", max_width: 1920, max_height: 1920 });
});

it.each([
  [{ name: "Mine", isBuiltin: false }, 'Edit "Mine"'],
  [{ name: "", isBuiltin: false }, "New Macro"],
  [{ name: "Web 1920", isBuiltin: true }, "New Macro"],
])("the editor of %j is titled %s", (fields, title) => {
  expect(editorTitle({ ...NEW_MACRO_DEFAULTS, ...fields })).toBe(title);
});

it("a name of spaces cannot be saved; one with spaces around it can", () => {
  expect(canSaveMacro({ ...NEW_MACRO_DEFAULTS, name: "   " })).toBe(false);
  expect(canSaveMacro({ ...NEW_MACRO_DEFAULTS, name: " Web " })).toBe(true);
});

it("the result line gives sizes, reduction with one decimal and the time", () => {
  const result = { outputPath: "/p/cat_web.avif", originalSize: 2621440, newSize: 851968, reductionPercent: 67.5, width: 1, height: 1, durationMs: 1320 };
  expect(runSummary(result)).toBe("2.5 MB → 832 KB (67.5% smaller, 1320ms)");
});
