import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invoked, PAGE_DIST, release, startSession, type Session } from "../../../e2e/harness";
import { queueDialogAnswers } from "../../../e2e/scriptedAnswers";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

const success = (name: string) => ({
  outputPath: `/out/photo${name}.avif`,
  originalSize: 2048,
  newSize: 512,
  reductionPercent: 75,
  width: 100,
  height: 100,
  durationMs: 10,
});
const RESULT = {
  successful: [success("_thumb"), success("_small"), success("_medium")],
  failed: [
    { path: "Large (1200w)", error: "Failed to encode image" },
    { path: "Original", error: "Failed to write output file" },
  ],
  totalOriginalSize: 6144,
  totalNewSize: 1536,
  totalBytesSaved: 4608,
  totalDurationMs: 40,
};

async function openView(options: Parameters<Session["open"]>[0] = {}) {
  const page = await session.open({ commands: { convert_multisize: RESULT }, ...options });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "MULTI-SIZE" }).click();
  await page.getByRole("heading", { name: "MULTI-SIZE EXPORT" }).waitFor();
  return page;
}

async function chooseSourceAndFolder(page: Page) {
  await queueDialogAnswers(page, ["/pics/photo.png", "/out"]);
  await page.getByRole("button", { name: "Select Source" }).click();
  await page.getByText("/pics/photo.png").waitFor();
  await page.getByRole("button", { name: "Select Output Folder" }).click();
  await page.getByRole("button", { name: "Change Output" }).waitFor();
}

const subtitle = (page: Page) => page.locator(".multisize-heading p").innerText();
const generateButtons = (page: Page) => page.getByRole("button", { name: /^Generate / });
const tick = (page: Page, name: string) => page.getByRole("checkbox", { name: `Enable ${name}`, exact: true });

describe("multi-size view", () => {
  it("counts the ticked sizes in the subtitle and the button, with their plurals", async () => {
    const page = await openView();
    expect(await subtitle(page)).toBe("One source → 4 outputs, decoded once.");
    expect(await generateButtons(page).count()).toBe(0);
    await chooseSourceAndFolder(page);
    expect(await generateButtons(page).innerText()).toBe("GENERATE 4 SIZES");
    for (const name of ["Thumbnail (150×150)", "Small (300w)", "Medium (600w)"]) await tick(page, name).click();
    expect(await subtitle(page)).toBe("One source → 1 output, decoded once.");
    expect(await generateButtons(page).getAttribute("class")).toContain("btn-action");
    expect(await generateButtons(page).textContent()).toBe("Generate 1 Size");
    await tick(page, "Large (1200w)").click();
    expect(await subtitle(page)).toBe("One source → 0 outputs, decoded once.");
    expect(await generateButtons(page).count()).toBe(0);
    expect(await page.locator(".multisize-row.is-off").count()).toBe(6);
  });

  it("sends the ticked rows as typed, shows the run and then its summary", async () => {
    const page = await openView({ hold: ["convert_multisize"] });
    await chooseSourceAndFolder(page);
    const addCustom = page.getByRole("button", { name: "Add Custom" });
    await addCustom.click();
    await addCustom.click();
    await page.getByRole("button", { name: "Remove Custom 1" }).click();
    await addCustom.click();
    const customs = page.locator(".multisize-row-inputs");
    expect(await customs.count()).toBe(2);
    await customs.nth(0).getByLabel("Width").fill("");
    await customs.nth(0).getByLabel("Height").fill("90");
    await customs.nth(1).getByLabel("Width").fill("12.7");
    await customs.nth(1).getByLabel("Suffix").fill("_tiny");
    await tick(page, "Original").click();
    await page.getByRole("button", { name: "WebP" }).click();
    await page.getByLabel("Default quality").fill("55");
    expect(await page.getByText("Quality: 55").count()).toBe(1);

    await generateButtons(page).click();
    await page.getByText("Generating sizes…").waitFor();
    expect(await generateButtons(page).count()).toBe(0);
    for (const name of ["Change Source", "Change Output", "Add Custom", "Reset", "AVIF"]) {
      expect(await page.getByRole("button", { name, exact: true }).isDisabled(), name).toBe(true);
    }
    expect(await tick(page, "XL (1920w)").isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Remove Custom 2" }).first().isDisabled()).toBe(true);
    expect(await customs.nth(1).getByLabel("Suffix").isDisabled()).toBe(true);
    expect(await page.getByLabel("Default quality").isDisabled()).toBe(true);
    const [call] = await invoked(page, "convert_multisize");
    expect(call.args).toEqual({
      request: {
        inputPath: "/pics/photo.png",
        outputDir: "/out",
        options: {
          format: "webp",
          quality: 55,
          speed: 6,
          lossless: false,
          chromaSubsampling: "Yuv420",
          stripMetadata: true,
          resize: { type: "none" },
          resizeAlgorithm: "lanczos",
          lockAspectRatio: true,
          preventUpscale: false,
        },
        sizes: [
          { name: "Thumbnail (150×150)", width: 150, height: 150, suffix: "_thumb", quality: null },
          { name: "Small (300w)", width: 300, height: null, suffix: "_small", quality: null },
          { name: "Medium (600w)", width: 600, height: null, suffix: "_medium", quality: null },
          { name: "Large (1200w)", width: 1200, height: null, suffix: "_large", quality: null },
          { name: "Original", width: null, height: null, suffix: "_original", quality: null },
          { name: "Custom 2", width: null, height: 90, suffix: "_custom2", quality: null },
          { name: "Custom 2", width: 12, height: null, suffix: "_tiny", quality: null },
        ],
      },
    });

    await release(page, "convert_multisize");
    await page.getByText("3 sizes generated — saved 4.5 KB total").waitFor();
    expect(await page.getByText("2 failed", { exact: true }).count()).toBe(1);
    expect(await page.getByText("Generating sizes…").count()).toBe(0);
    expect(await generateButtons(page).innerText()).toBe("GENERATE 7 SIZES");
  });

  it("a cleared custom width takes the digits typed next as they are", async () => {
    const page = await openView();
    await chooseSourceAndFolder(page);
    await page.getByRole("button", { name: "Add Custom" }).click();
    const width = page.locator(".multisize-row-inputs").getByLabel("Width");
    await width.click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("500");
    expect(await width.inputValue()).toBe("500");
    await generateButtons(page).click();
    const [call] = await invoked(page, "convert_multisize");
    const sizes = (call.args as { request: { sizes: Array<{ name: string; width: number | null }> } }).request.sizes;
    expect(sizes.find((size) => size.name === "Custom 1")?.width).toBe(500);
  });

  it("the generate button coming and going leaves the size list where it is", async () => {
    const page = await openView();
    const list = page.getByRole("heading", { name: "SIZES" });
    const top = async () => (await list.boundingBox())!.y;
    const before = await top();
    await chooseSourceAndFolder(page);
    await generateButtons(page).waitFor();
    expect(await top()).toBe(before);
    for (const name of ["Thumbnail (150×150)", "Small (300w)", "Medium (600w)", "Large (1200w)"]) await tick(page, name).uncheck();
    expect(await generateButtons(page).count()).toBe(0);
    expect(await top()).toBe(before);
  });

  it("a refused run shows the mapped message and keeps the choices", async () => {
    const page = await openView({ reject: { convert_multisize: "A conversion is already in progress" } });
    await chooseSourceAndFolder(page);
    await generateButtons(page).click();
    const alert = page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.innerText()).toBe("Another conversion is already running. Wait for it to finish.");
    expect(session.console.some((line) => line.startsWith("Multi-size convert failed:"))).toBe(true);
    expect(await generateButtons(page).textContent()).toBe("Generate 4 Sizes");
  });

  it("Reset asks first, then restores the default list and keeps format and quality", async () => {
    const page = await openView();
    await chooseSourceAndFolder(page);
    await page.getByRole("button", { name: "PNG" }).click();
    await page.getByLabel("Default quality").fill("42");
    await page.getByRole("button", { name: "Add Custom" }).click();
    await tick(page, "Small (300w)").click();

    const reset = page.getByRole("button", { name: "Reset", exact: true });
    await reset.click();
    const modal = page.getByRole("alertdialog", { name: "Reset all sizes?" });
    await modal.waitFor();
    expect(await modal.innerText()).toContain(
      "Drops the current source, output folder, custom sizes, and toggles back to the defaults. This can't be undone.",
    );
    await modal.getByRole("button", { name: "Cancel" }).click();
    expect(await page.getByText("Custom 1").count()).toBe(1);

    await reset.click();
    await page.getByRole("alertdialog").getByRole("button", { name: "Reset" }).click();
    await modal.waitFor({ state: "detached" });
    expect(await page.getByRole("button", { name: "Select Source" }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "Select Output Folder" }).count()).toBe(1);
    expect(await page.getByText("/pics/photo.png").count()).toBe(0);
    expect(await page.getByText("Custom 1").count()).toBe(0);
    expect(await tick(page, "Small (300w)").isChecked()).toBe(true);
    expect(await subtitle(page)).toBe("One source → 4 outputs, decoded once.");
    expect(await page.getByRole("button", { name: "PNG" }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.getByText("Quality: 42").count()).toBe(1);
  });
});
