import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILTIN_MACROS } from "../../../e2e/builtinEntries";
import { answer, calls, invoked, PAGE_DIST, release, startSession, type OpenOptions, type Session } from "../../../e2e/harness";
import type { ConversionResult, Macro } from "../../types/records";
import { NEW_MACRO_DEFAULTS } from "./macroRules";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

const RESULT: ConversionResult = {
  outputPath: "/home/me/Pictures/cat_web.avif",
  originalSize: 2621440,
  newSize: 851968,
  reductionPercent: 67.5,
  width: 1920,
  height: 1280,
  durationMs: 1320,
};
const MINE: Macro = { ...NEW_MACRO_DEFAULTS, name: "Mine", description: "my own", filenameSuffix: "_m", outputDir: "/out" };

async function openMacros(options: OpenOptions = {}, macros: Macro[] = [...BUILTIN_MACROS, MINE]) {
  const page = await session.open({
    ...options,
    commands: { get_macros: macros, save_macro: null, delete_macro: null, run_macro: RESULT, ...options.commands },
    services: { "dialog.open": "/home/me/Pictures/cat.png", ...options.services },
  });
  await page.getByRole("button", { name: "MACROS" }).click();
  await page.getByRole("heading", { name: "MACROS", exact: true }).waitFor();
  await page.getByRole("list", { name: "Macros" }).waitFor();
  return page;
}

const card = (page: Awaited<ReturnType<typeof openMacros>>, name: string) => page.getByRole("article", { name, exact: true });

describe("macro cards and runs", () => {
  it("built-ins show their badge, suffix and Run only; custom cards can be edited and deleted", async () => {
    const page = await openMacros();
    expect(await page.getByText("Saved named pipelines — pick an image, click Run.").isVisible()).toBe(true);
    for (const macro of BUILTIN_MACROS) {
      expect(await card(page, macro.name).getByText("Built-in").isVisible()).toBe(true);
      expect(await card(page, macro.name).getByRole("button").allTextContents()).toEqual(["Run"]);
    }
    expect(await card(page, "Thumbnail 400").locator(".option-badge").allInnerTexts()).toEqual(["WEBP", "Q75", "_thumb"]);
    expect(await card(page, "Lossless PNG").locator(".option-badge").allInnerTexts()).toEqual(["PNG", "Q100", "LOSSLESS", "_lossless"]);
    expect(await card(page, "Mine").getByText("Built-in").count()).toBe(0);
    expect(await card(page, "Mine").getByRole("button", { name: "Edit Mine" }).isVisible()).toBe(true);
    expect(await card(page, "Mine").getByRole("button", { name: "Delete Mine" }).isVisible()).toBe(true);
  });

  it("Run asks for one image, runs the macro on it and shows where the output went", async () => {
    const page = await openMacros();
    await card(page, "Web 1920").getByRole("button", { name: "Run" }).click();
    await page.getByText("Saved to /home/me/Pictures/cat_web.avif").waitFor();
    expect(await page.getByText("2.5 MB → 832 KB (67.5% smaller, 1320ms)").isVisible()).toBe(true);
    const dialog = (await calls(page)).find((call) => call.kind === "dialog.open") as unknown as { options: unknown };
    expect(dialog.options).toEqual({
      multiple: false,
      title: 'Select source for "Web 1920"',
      filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "tiff", "bmp", "gif", "avif", "heic", "heif"] }],
    });
    expect((await invoked(page, "run_macro")).map((call) => call.args)).toEqual([{ name: "Web 1920", inputPath: "/home/me/Pictures/cat.png" }]);
    expect(await invoked(page, "convert_image")).toEqual([]);

    // A cancelled dialog leaves the last result where it is.
    await answer(page, "dialog.open", { value: null });
    await card(page, "Thumbnail 400").getByRole("button", { name: "Run" }).click();
    await expect.poll(async () => (await calls(page)).filter((call) => call.kind === "dialog.open").length).toBe(2);
    expect(await page.getByText("Saved to /home/me/Pictures/cat_web.avif").isVisible()).toBe(true);
    expect(await invoked(page, "run_macro")).toHaveLength(1);
  });

  it("while a macro runs every button waits and only its card spins", async () => {
    const page = await openMacros({ hold: ["run_macro"] });
    await card(page, "Web 1920").getByRole("button", { name: "Run" }).click();
    await expect.poll(() => page.locator(".macro-card .animate-spin").count()).toBe(1);
    expect(await card(page, "Web 1920").locator(".animate-spin").count()).toBe(1);
    const buttons = page.getByRole("list", { name: "Macros" }).getByRole("button");
    for (const button of await buttons.all()) expect(await button.isDisabled()).toBe(true);
    await release(page, "run_macro");
    await page.getByText(/^Saved to /).waitFor();
    for (const button of await buttons.all()) expect(await button.isEnabled()).toBe(true);
  });

  it.each([
    ["an unsupported input", { run_macro: "Unsupported input format: txt" }, "This file format isn't supported as an input. Try PNG, JPEG, WebP, AVIF, HEIC, BMP, GIF, or TIFF."],
    ["an unknown macro", { run_macro: "Macro not found: Web 1920" }, "Macro not found: Web 1920"],
    ["a failing dialog", { "dialog.open": "dialog broke" }, "dialog broke"],
  ])("%s shows its mapped message in the error box", async (_, reject, message) => {
    const page = await openMacros({ reject });
    await card(page, "Web 1920").getByRole("button", { name: "Run" }).click();
    expect(await page.getByRole("alert").innerText()).toBe(message);
    expect(await page.getByText(/^Saved to /).count()).toBe(0);
  });
});

describe("macro editor", () => {
  it("New Macro saves the defaults under the typed name, untrimmed, with the number rules applied", async () => {
    const page = await openMacros();
    await page.getByRole("button", { name: "New Macro" }).click();
    const editor = page.getByRole("dialog", { name: "New Macro" });
    const save = editor.getByRole("button", { name: "Save Macro" });
    expect(await save.isDisabled()).toBe(true);
    await editor.getByLabel("Name", { exact: true }).fill("   ");
    expect(await save.isDisabled()).toBe(true);
    await editor.getByLabel("Name", { exact: true }).fill(" Banner ");
    expect(await editor.getByText("Same folder as input").isVisible()).toBe(true);
    expect(await editor.getByLabel("Filename suffix").inputValue()).toBe("_processed");
    await save.click();
    await editor.waitFor({ state: "detached" });
    expect((await invoked(page, "save_macro")).map((call) => call.args)).toEqual([{ macro: { ...NEW_MACRO_DEFAULTS, name: " Banner " } }]);
    expect(await invoked(page, "get_macros")).toHaveLength(2);

    await page.getByRole("button", { name: "New Macro" }).click();
    await editor.getByLabel("Name", { exact: true }).fill("Fit");
    await editor.getByLabel("Format").selectOption("webp");
    await editor.getByRole("slider", { name: "Quality" }).fill("55");
    expect(await editor.getByText("Quality: 55").isVisible()).toBe(true);
    await editor.getByLabel("Lossless (PNG / WebP)").check();
    await editor.getByLabel("Strip EXIF / metadata").uncheck();
    await editor.getByLabel("Resize").selectOption("fitWithin");
    expect(await editor.getByLabel("Max W").inputValue()).toBe("1920");
    await editor.getByLabel("Max W").fill("");
    await editor.getByLabel("Max H").fill("2.9");
    await save.click();
    await editor.waitFor({ state: "detached" });
    const saved = (await invoked(page, "save_macro"))[1].args as { macro: Macro };
    expect(saved.macro.options).toEqual({
      ...NEW_MACRO_DEFAULTS.options,
      format: "webp",
      quality: 55,
      lossless: true,
      stripMetadata: false,
      resize: { type: "fitWithin", max_width: 1, max_height: 2 },
    });
  });

  it("a cleared Max W takes the digits typed next as they are", async () => {
    const page = await openMacros();
    await page.getByRole("button", { name: "New Macro" }).click();
    const editor = page.getByRole("dialog", { name: "New Macro" });
    await editor.getByLabel("Name", { exact: true }).fill("Web 500");
    await editor.getByLabel("Resize").selectOption("fitWithin");
    await editor.getByLabel("Max W").click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    expect(await editor.getByLabel("Max W").inputValue()).toBe("");
    await page.keyboard.type("500");
    expect(await editor.getByLabel("Max W").inputValue()).toBe("500");
    await editor.getByRole("button", { name: "Save Macro" }).click();
    await editor.waitFor({ state: "detached" });
    const saved = (await invoked(page, "save_macro"))[0].args as { macro: Macro };
    expect(saved.macro.options.resize).toEqual({ type: "fitWithin", max_width: 500, max_height: 1920 });
  });

  it("editing a custom macro under a new name saves a new one; the folder can be chosen and cleared", async () => {
    const page = await openMacros({ services: { "dialog.open": "/picked/folder" } });
    await page.getByRole("button", { name: "Edit Mine" }).click();
    const editor = page.getByRole("dialog", { name: 'Edit "Mine"' });
    expect(await editor.getByText("/out").isVisible()).toBe(true);
    await editor.getByRole("button", { name: "Clear" }).click();
    expect(await editor.getByText("Same folder as input").isVisible()).toBe(true);
    await editor.getByRole("button", { name: "Browse" }).click();
    await editor.getByText("/picked/folder").waitFor();
    const browse = (await calls(page)).find((call) => call.kind === "dialog.open") as unknown as { options: unknown };
    expect(browse.options).toEqual({ directory: true, multiple: false, title: "Default output folder for this macro (or leave blank for input dir)" });
    await editor.getByLabel("Resize").selectOption("width");
    await editor.getByLabel("Width (px)").fill("0");
    await editor.getByLabel("Name", { exact: true }).fill("Mine 2");
    await editor.getByRole("button", { name: "Save Macro" }).click();
    await editor.waitFor({ state: "detached" });
    expect((await invoked(page, "save_macro")).map((call) => call.args)).toEqual([
      { macro: { ...MINE, name: "Mine 2", outputDir: "/picked/folder", options: { ...MINE.options, resize: { type: "width", width: 1 } } } },
    ]);
    expect(await invoked(page, "delete_macro")).toEqual([]);
  });

  it("a rule the editor does not offer is kept until another type is chosen", async () => {
    const cover: Macro = { ...MINE, options: { ...MINE.options, resize: { type: "cover", width: 300, height: 200 } } };
    const page = await openMacros({}, [cover]);
    await page.getByRole("button", { name: "Edit Mine" }).click();
    const editor = page.getByRole("dialog", { name: 'Edit "Mine"' });
    expect(await editor.getByRole("spinbutton").count()).toBe(0);
    await editor.getByRole("button", { name: "Save Macro" }).click();
    await editor.waitFor({ state: "detached" });
    expect(((await invoked(page, "save_macro"))[0].args as { macro: Macro }).macro.options.resize).toEqual({ type: "cover", width: 300, height: 200 });
  });

  it("a refused save shows the native message and keeps the editor open; Close editor drops the copy", async () => {
    const refusal = 'Filename suffix must not contain "/", "\\" or a NUL character';
    const page = await openMacros({ reject: { save_macro: refusal } });
    await page.getByRole("button", { name: "Edit Mine" }).click();
    const editor = page.getByRole("dialog", { name: 'Edit "Mine"' });
    await editor.getByLabel("Filename suffix").fill("/../up");
    await editor.getByRole("button", { name: "Save Macro" }).click();
    await editor.getByRole("alert").waitFor();
    expect(await editor.getByRole("alert").innerText()).toBe(refusal);
    expect(await page.locator(".macros-view > .macro-error").innerText()).toBe(refusal);
    await editor.getByRole("button", { name: "Close editor" }).click();
    await editor.waitFor({ state: "detached" });
    // Opening the editor again starts from the stored macro and clears the box.
    await page.getByRole("button", { name: "Edit Mine" }).click();
    expect(await editor.getByLabel("Filename suffix").inputValue()).toBe("_m");
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("deleting asks first, then deletes and lists again; a failed delete goes to the console", async () => {
    const page = await openMacros();
    await page.getByRole("button", { name: "Delete Mine" }).click();
    const modal = page.getByRole("alertdialog", { name: "Delete macro?" });
    expect(await modal.locator(".modal-message").innerText()).toBe('Delete "Mine"? This can\'t be undone (built-ins are not affected).');
    await answer(page, "get_macros", { value: BUILTIN_MACROS });
    await modal.getByRole("button", { name: "Delete" }).click();
    await card(page, "Mine").waitFor({ state: "detached" });
    expect((await invoked(page, "delete_macro")).map((call) => call.args)).toEqual([{ name: "Mine" }]);

    const failing = await openMacros({ reject: { delete_macro: "Failed to write settings file" } });
    await failing.getByRole("button", { name: "Delete Mine" }).click();
    await modal.getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => session.console.some((line) => line.startsWith("Failed to delete macro:"))).toBe(true);
    expect(await failing.getByRole("alert").count()).toBe(0);
  });
});
