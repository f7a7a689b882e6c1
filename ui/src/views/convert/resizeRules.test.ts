import { describe, expect, it } from "vitest";
import type { ResizeMode } from "../../types/records";
import { RESIZE_CHOICES, resizeChoice, ruleWithField } from "./resizeRules";

describe("resize choices", () => {
  it("offers the seven rules in list order with the rule each one sets", () => {
    expect(RESIZE_CHOICES.map((choice) => [choice.label, choice.initial])).toEqual([
      ["No resize", { type: "none" }],
      ["By percentage", { type: "percentage", value: 50 }],
      ["Fit to width", { type: "width", width: 1920 }],
      ["Fit to height", { type: "height", height: 1080 }],
      ["Exact dimensions", { type: "exact", width: 1920, height: 1080 }],
      ["Fit within (preserve aspect)", { type: "fitWithin", max_width: 1920, max_height: 1080 }],
      ["Cover (scale + center-crop)", { type: "cover", width: 1080, height: 1080 }],
    ]);
  });
});

describe("editing a number field", () => {
  const field = (type: ResizeMode["type"], name: string) => resizeChoice(type).fields.find((f) => f.name === name)!;
  const exact: ResizeMode = { type: "exact", width: 1920, height: 1080 };

  it.each([
    ["a whole number", "width", "Width in pixels", "800", { type: "width", width: 800 }],
    ["a fraction, dropped", "width", "Width in pixels", "800.9", { type: "width", width: 800 }],
    ["a negative number, as typed", "width", "Width in pixels", "-5", { type: "width", width: -5 }],
    ["an empty width field", "width", "Width in pixels", "", { type: "width", width: 1920 }],
    ["0 in the height field", "height", "Height in pixels", "0", { type: "height", height: 1080 }],
    ["an empty max width", "fitWithin", "Max width", "", { type: "fitWithin", max_width: 1, max_height: 1080 }],
    ["0 in the cover height", "cover", "Height", "0", { type: "cover", width: 1080, height: 1 }],
  ] as const)("%s", (_, type, name, typed, expected) => {
    const rule = resizeChoice(type).initial;
    expect(ruleWithField(rule, field(type, name), typed)).toEqual(expected);
  });

  it("keeps the rule's other field", () => {
    const edited = ruleWithField(exact, field("exact", "Height"), "720");
    expect(edited).toEqual({ type: "exact", width: 1920, height: 720 });
    expect(exact.height).toBe(1080);
  });
});
