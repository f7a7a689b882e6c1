import { describe, expect, it } from "vitest";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import type { ConversionPreset } from "../../types/records";
import { canSavePreset, presetGroups, presetToSave } from "./presetRules";

describe("saving a preset", () => {
  it.each([
    ["", false],
    ["   \t ", false],
    [" a ", true],
  ])("name %j can be saved: %s", (name, ok) => {
    expect(canSavePreset(name)).toBe(ok);
  });

  it.each([
    ["  Mine  ", "  For the blog ", "Mine", "For the blog"],
    ["Mine", "", "Mine", "Custom preset"],
    ["Mine", "   ", "Mine", "Custom preset"],
  ])("%j / %j is saved as %j / %j with the options as they are", (name, description, savedName, savedDescription) => {
    const options = { ...DEFAULT_OPTIONS, quality: 33 };
    expect(presetToSave(name, description, options)).toEqual({
      name: savedName,
      description: savedDescription,
      options,
      isBuiltin: false,
    });
  });
});

it("groups keep the list's order and count only isBuiltin true as built-in", () => {
  const preset = (name: string, isBuiltin?: boolean): ConversionPreset => ({
    name,
    description: "",
    options: DEFAULT_OPTIONS,
    ...(isBuiltin === undefined ? {} : { isBuiltin }),
  });
  const groups = presetGroups([preset("B1", true), preset("C1", false), preset("B2", true), preset("C2")]);
  expect(groups.builtin.map((p) => p.name)).toEqual(["B1", "B2"]);
  expect(groups.custom.map((p) => p.name)).toEqual(["C1", "C2"]);
});
