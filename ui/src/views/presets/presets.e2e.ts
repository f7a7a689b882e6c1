import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILTIN_PRESETS } from "../../../e2e/builtinEntries";
import { answer, HARNESS_DIST, invoked, startSession, type OpenOptions, type Session } from "../../../e2e/harness";
import { harness } from "../../../e2e/harnessPage";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import type { ConversionPreset } from "../../types/records";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const custom = (name: string, description = "mine"): ConversionPreset => ({
  name,
  description,
  options: { ...DEFAULT_OPTIONS, format: "webp", quality: 61, lossless: true },
  isBuiltin: false,
});

async function openPresets(options: OpenOptions = {}, presets: ConversionPreset[] = BUILTIN_PRESETS) {
  const page = await session.open({ ...options, commands: { get_presets: presets, save_preset: null, delete_preset: null, ...options.commands } });
  await page.getByRole("button", { name: "PRESETS" }).click();
  await page.getByRole("heading", { name: "CONVERSION PRESETS" }).waitFor();
  return page;
}

const texts = (page: Awaited<ReturnType<typeof openPresets>>, list: string) =>
  page.getByRole("list", { name: list }).getByRole("heading").allInnerTexts();

describe("presets view", () => {
  it("lists the built-ins without delete buttons, and the empty custom group", async () => {
    const page = await openPresets();
    expect(await texts(page, "Built-in presets")).toEqual(BUILTIN_PRESETS.map((p) => p.name));
    expect(await page.getByText("Click a preset to apply its settings and start converting.").isVisible()).toBe(true);
    expect(await page.getByText("0 saved").isVisible()).toBe(true);
    expect(await page.locator(".presets-empty").innerText()).toBe("No custom presets yet — click New Preset\u00a0to save the current options.");
    expect(await page.getByRole("button", { name: /^Delete preset/ }).count()).toBe(0);
    const png = page.getByRole("article", { name: "PNG Lossless" });
    expect(await png.locator(".option-badge").allInnerTexts()).toEqual(["PNG", "Q100", "LOSSLESS"]);
    expect(await png.getByText("No quality loss (larger files)").isVisible()).toBe(true);
  });

  it("Apply sets all the options and shows the convert view 500 ms later", async () => {
    const page = await openPresets({}, [...BUILTIN_PRESETS, custom("Social Media")]);
    await page.getByRole("article", { name: "Social Media" }).first().waitFor();
    // Times the switch inside the page, from the click to the convert view.
    const delay = await page.evaluate(
      () =>
        new Promise<number>((resolve) => {
          type Ui = { subscribe: (listener: (state: { currentView: string }) => void) => () => void };
          const ui = (window as unknown as { __harness: { ui: Ui } }).__harness.ui;
          const start = performance.now();
          const stop = ui.subscribe((state) => {
            if (state.currentView !== "convert") return;
            stop();
            resolve(performance.now() - start);
          });
          (document.querySelector('[aria-label="Social Media"] .preset-apply') as HTMLButtonElement).click();
        }),
    );
    expect(delay).toBeGreaterThanOrEqual(495);
    expect(await harness(page, (h) => h.conversion.getState().options)).toEqual(BUILTIN_PRESETS[6].options);
    await page.getByRole("button", { name: "CONVERT" }).and(page.locator("[aria-current=page]")).waitFor();
    // Back on the presets the applied name is forgotten: a visit starts afresh.
    await page.getByRole("button", { name: "PRESETS" }).click();
    await page.getByRole("article", { name: "Social Media" }).first().waitFor();
    expect(await page.getByText("Applied!").count()).toBe(0);
  });

  it("every card of the applied name is marked", async () => {
    const page = await openPresets({}, [...BUILTIN_PRESETS, custom("Social Media")]);
    await page.getByRole("article", { name: "Social Media" }).last().waitFor();
    // Counted in the page before the half-second switch can take the view away.
    const marked = await page.evaluate(async () => {
      [...document.querySelectorAll<HTMLButtonElement>('[aria-label="Social Media"] .preset-apply')].at(-1)!.click();
      await new Promise((resolve) => setTimeout(resolve, 0));
      return [document.querySelectorAll(".preset-card.is-applied").length, document.querySelectorAll(".preset-applied").length];
    });
    expect(marked).toEqual([2, 2]);
  });

  it("the switch to the convert view happens even when the user left the presets meanwhile", async () => {
    const page = await openPresets();
    await page.getByRole("article", { name: "High Quality" }).waitFor();
    // Apply and leave in one go, well inside the half second.
    await harness(page, (h) => {
      (document.querySelector('[aria-label="High Quality"] .preset-apply') as HTMLButtonElement).click();
      h.ui.getState().setCurrentView("history");
    });
    expect(await page.getByRole("button", { name: "HISTORY" }).getAttribute("aria-current")).toBe("page");
    await expect.poll(() => harness(page, (h) => h.ui.getState().currentView)).toBe("convert");
  });

  it("the dialog saves the current options with the trimmed name and a fallback description, then lists again", async () => {
    const page = await openPresets();
    await harness(page, (h) => h.conversion.getState().setOptions({ quality: 42, format: "jpg" }));
    await page.getByRole("button", { name: "Save current settings as a new preset" }).click();
    const dialog = page.getByRole("dialog", { name: "SAVE PRESET" });
    const name = dialog.getByLabel("NAME");
    expect(await name.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await dialog.getByLabel("DESCRIPTION").getAttribute("placeholder")).toBe("What's this preset good for?");
    const save = dialog.getByRole("button", { name: "SAVE" });
    expect(await save.isDisabled()).toBe(true);
    await name.fill("    ");
    expect(await save.isDisabled()).toBe(true);

    await name.pressSequentially("x".repeat(70));
    expect((await name.inputValue()).length).toBe(64);
    await dialog.getByLabel("DESCRIPTION").pressSequentially("y".repeat(150));
    expect((await dialog.getByLabel("DESCRIPTION").inputValue()).length).toBe(140);

    await name.fill("  Blog  ");
    await dialog.getByLabel("DESCRIPTION").fill("   ");
    await answer(page, "get_presets", { value: [...BUILTIN_PRESETS, custom("Blog", "Custom preset")] });
    await save.click();
    await dialog.waitFor({ state: "detached" });
    const options = await harness(page, (h) => h.conversion.getState().options);
    expect((await invoked(page, "save_preset")).map((call) => call.args)).toEqual([
      { preset: { name: "Blog", description: "Custom preset", options, isBuiltin: false } },
    ]);
    expect(options).toMatchObject({ quality: 42, format: "jpg" });
    await page.getByText("1 saved").waitFor();
    expect(await texts(page, "Your presets")).toEqual(["Blog"]);
    expect(await invoked(page, "get_presets")).toHaveLength(2);

    await page.getByRole("button", { name: "Save current settings as a new preset" }).click();
    expect(await page.getByRole("dialog", { name: "SAVE PRESET" }).getByLabel("NAME").inputValue()).toBe("");
  });

  it("Cancel keeps the typed texts; a failed save keeps the dialog open and tells only the console", async () => {
    const page = await openPresets({ reject: { save_preset: "Failed to write settings file" } });
    const open = () => page.getByRole("button", { name: "Save current settings as a new preset" }).click();
    const dialog = page.getByRole("dialog", { name: "SAVE PRESET" });
    await open();
    await dialog.getByLabel("NAME").fill("Draft");
    await dialog.getByLabel("DESCRIPTION").fill("for later");
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    await open();
    expect(await dialog.getByLabel("NAME").inputValue()).toBe("Draft");
    expect(await dialog.getByLabel("DESCRIPTION").inputValue()).toBe("for later");

    await dialog.getByRole("button", { name: "SAVE" }).click();
    await expect.poll(() => session.console.some((line) => line.startsWith("Failed to save preset:"))).toBe(true);
    expect(await dialog.isVisible()).toBe(true);
    expect(await dialog.getByLabel("NAME").inputValue()).toBe("Draft");
    expect(await dialog.getByRole("button", { name: "SAVE" }).isEnabled()).toBe(true);
    expect(await page.getByText("Failed to write settings file").count()).toBe(0);
  });

  it("deleting asks first; Escape cancels, Delete removes and lists again", async () => {
    const page = await openPresets({}, [...BUILTIN_PRESETS, custom("Mine")]);
    await page.getByRole("button", { name: "Delete preset Mine" }).click();
    const modal = page.getByRole("alertdialog", { name: "Delete preset?" });
    expect(await modal.locator(".modal-message").innerText()).toBe('Delete the preset "Mine"? This can\'t be undone.');
    await page.keyboard.press("Escape");
    await modal.waitFor({ state: "detached" });
    expect(await invoked(page, "delete_preset")).toEqual([]);

    await page.getByRole("button", { name: "Delete preset Mine" }).click();
    await answer(page, "get_presets", { value: BUILTIN_PRESETS });
    await modal.getByRole("button", { name: "Delete" }).click();
    await page.getByText("0 saved").waitFor();
    expect((await invoked(page, "delete_preset")).map((call) => call.args)).toEqual([{ name: "Mine" }]);
    expect(await page.locator(".presets-empty").isVisible()).toBe(true);
  });

  it.each([
    ["a failed list", { reject: { get_presets: "Failed to parse settings file" } }, "Failed to load presets:"],
    ["a failed delete", { reject: { delete_preset: "Failed to write settings file" } }, "Failed to delete preset:"],
  ])("%s goes to the console only", async (_, options, text) => {
    const page = await openPresets(options, [...BUILTIN_PRESETS, custom("Mine")]);
    if (text === "Failed to delete preset:") {
      await page.getByRole("button", { name: "Delete preset Mine" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
    }
    await expect.poll(() => session.console.some((line) => line.startsWith(text))).toBe(true);
    expect(await page.getByText(/Failed to (parse|write) settings file/).count()).toBe(0);
    expect(session.errors).toEqual([]);
  });
});
