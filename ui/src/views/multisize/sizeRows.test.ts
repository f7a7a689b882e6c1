import { describe, expect, it } from "vitest";
import {
  addCustomRow,
  DEFAULT_SIZES,
  defaultRows,
  generatedText,
  generateText,
  parseDimension,
  sizeLine,
  sizeSpecs,
  subtitleText,
} from "./sizeRows";

const custom = (rows: ReturnType<typeof defaultRows>) =>
  rows.filter((r) => !r.builtin).map((r) => [r.name, r.suffix, r.width, r.height]);

describe("custom rows", () => {
  it("are numbered after the custom rows there are, so a number comes back after a removal", () => {
    const two = addCustomRow(addCustomRow(defaultRows()));
    expect(custom(two)).toEqual([
      ["Custom 1", "_custom1", 800, null],
      ["Custom 2", "_custom2", 800, null],
    ]);
    const withoutFirst = two.filter((r) => r.name !== "Custom 1");
    expect(custom(addCustomRow(withoutFirst))).toEqual([
      ["Custom 2", "_custom2", 800, null],
      ["Custom 2", "_custom2", 800, null],
    ]);
    expect(addCustomRow(defaultRows()).at(-1)).toMatchObject({ enabled: true, builtin: false, quality: null });
  });

  it.each([
    ["", null],
    ["  ", null],
    ["640", 640],
    ["12.7", 12],
    ["0", 0],
  ])("the typed width %j is sent as %j", (text, value) => {
    expect(parseDimension(text)).toBe(value);
  });
});

describe("the request", () => {
  it("sends the enabled rows in order, without the view's own fields", () => {
    const rows = defaultRows().map((r) => (r.name === "Original" || r.name === "Small (300w)" ? { ...r, enabled: !r.enabled } : r));
    expect(sizeSpecs(addCustomRow(rows))).toEqual([
      { name: "Thumbnail (150×150)", width: 150, height: 150, suffix: "_thumb", quality: null },
      { name: "Medium (600w)", width: 600, height: null, suffix: "_medium", quality: null },
      { name: "Large (1200w)", width: 1200, height: null, suffix: "_large", quality: null },
      { name: "Original", width: null, height: null, suffix: "_original", quality: null },
      { name: "Custom 1", width: 800, height: null, suffix: "_custom1", quality: null },
    ]);
  });

  it("a fresh list is a copy: editing it leaves the defaults alone", () => {
    const rows = defaultRows();
    rows[0].enabled = false;
    expect(DEFAULT_SIZES[0].enabled).toBe(true);
  });
});

describe("texts", () => {
  it.each([
    [0, "One source → 0 outputs, decoded once.", "Generate 0 Sizes", "0 sizes generated — saved "],
    [1, "One source → 1 output, decoded once.", "Generate 1 Size", "1 size generated — saved "],
    [4, "One source → 4 outputs, decoded once.", "Generate 4 Sizes", "4 sizes generated — saved "],
  ])("%i", (n, subtitle, button, summary) => {
    expect([subtitleText(n), generateText(n), generatedText(n)]).toEqual([subtitle, button, summary]);
  });

  it("describes the built-in sizes", () => {
    expect(defaultRows().map(sizeLine)).toEqual([
      "150×150",
      "300w (aspect-locked)",
      "600w (aspect-locked)",
      "1200w (aspect-locked)",
      "1920w (aspect-locked)",
      "Source dimensions",
    ]);
  });
});
