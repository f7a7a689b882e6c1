import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { convertFileSrc } from "../../bridge";
import {
  drop,
  HARNESS_DIST,
  loadImage,
  openConvert,
  OTHER,
  PHOTO,
  requestedImages,
  resultBox,
  runButton,
  startSession,
  tab,
  withSettings,
  type Session,
} from "./convertPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const preview = (page: Page) => page.getByRole("region", { name: "Image preview" });
/** The named pictures of the stage; one the test browser cannot load is its named fallback. */
const pictureNames = (page: Page) =>
  preview(page).locator(".convert-preview-stage [role=img], .convert-preview-stage img:not([aria-hidden])").evaluateAll((items) =>
    items.map((item) => item.getAttribute("alt") ?? item.getAttribute("aria-label")),
  );
const OUTPUT = "/home/me/out/photo.avif";

async function converted(page: Page) {
  await loadImage(page, PHOTO);
  await runButton(page).click();
  await resultBox(page).waitFor();
}

describe("view modes", () => {
  it("before a conversion only Original can be chosen and shows the loaded image", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await preview(page).getByRole("tablist", { name: "Image preview view mode" }).waitFor();
    expect(await tab(page, "Original").getAttribute("aria-selected")).toBe("true");
    for (const [name, title] of [
      ["Preview", "Convert an image first to preview"],
      ["Compare", "Convert an image first to compare"],
    ]) {
      expect(await tab(page, name).isDisabled()).toBe(true);
      expect(await tab(page, name).getAttribute("title")).toBe(title);
    }
    await expect.poll(() => pictureNames(page)).toEqual(["photo.png"]);
    expect(requestedImages(session)).toContain(convertFileSrc(PHOTO.path));
  });

  it("after a conversion Preview shows the output and Compare both under a divider", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await converted(page);
    expect(await tab(page, "Preview").getAttribute("title")).toBe("View converted image");
    expect(await tab(page, "Compare").getAttribute("title")).toBe("Compare original vs converted");

    await tab(page, "Preview").click();
    await expect.poll(() => pictureNames(page)).toEqual(["photo.png"]);
    const output = () => requestedImages(session).filter((src) => src.startsWith(convertFileSrc(OUTPUT) + "?"));
    await expect.poll(() => output().length).toBe(1);

    await tab(page, "Compare").click();
    expect(await tab(page, "Compare").getAttribute("aria-selected")).toBe("true");
    expect(await pictureNames(page)).toEqual(["photo.png (original)", "photo.png (converted)"]);
    // Both halves asked for their picture (the test browser loads neither: each half says so).
    expect(requestedImages(session)).toEqual(expect.arrayContaining([convertFileSrc(PHOTO.path), output()[0]]));
    for (const label of ["Original", "Converted"]) {
      const text = preview(page).locator(".convert-preview-view").getByText(label, { exact: true });
      expect(await text.evaluate((el) => getComputedStyle(el).pointerEvents)).toBe("none");
    }
  });

  it("the divider starts in the middle and moves by 5 percent with the arrow keys", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await converted(page);
    await tab(page, "Compare").click();
    const handle = preview(page).getByRole("slider");
    expect(await handle.getAttribute("aria-valuenow")).toBe("50");
    await handle.focus();
    await page.keyboard.press("ArrowRight");
    await expect.poll(() => handle.getAttribute("aria-valuenow")).toBe("55");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("ArrowLeft");
    await expect.poll(() => handle.getAttribute("aria-valuenow")).toBe("45");
  });

  it("reloading the same path keeps Preview and Compare; another path disables them", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await converted(page);
    await drop(page, [PHOTO.path]);
    await page.waitForTimeout(100);
    expect(await tab(page, "Compare").isEnabled()).toBe(true);
    await loadImage(page, OTHER);
    expect(await tab(page, "Compare").isDisabled()).toBe(true);
    // The result box of the earlier conversion stays.
    await resultBox(page).waitFor();
  });
});

describe("pictures the web view cannot draw", () => {
  // The test browser loads no asset address, neither the picture nor the native
  // rendition asked for to learn why: that is a file the shell does not serve.
  const reasons = (page: Page) =>
    preview(page).locator(".convert-preview-unavailable").evaluateAll((items) =>
      items.map((item) => [item.getAttribute("aria-label"), item.textContent]),
    );
  const OUTSIDE = "No previewQuorvex can only show pictures from your home folder or the temporary folder. Converting works as usual.";

  it("say so in place of the picture, in Original and in each half of Compare", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await converted(page);
    await expect.poll(() => reasons(page)).toEqual([["photo.png", OUTSIDE]]);
    expect(await preview(page).locator("img.convert-preview-picture").count()).toBe(0);
    expect(await preview(page).getByRole("img", { name: "Loading picture" }).count()).toBe(0);

    await tab(page, "Compare").click();
    await expect.poll(() => reasons(page)).toEqual([
      ["photo.png (original)", OUTSIDE],
      ["photo.png (converted)", OUTSIDE],
    ]);
    // Each text keeps to its own half of the divider, under its label.
    const boxes = await preview(page)
      .locator(".convert-preview-unavailable-text")
      .evaluateAll((items) => items.map((item) => item.getBoundingClientRect().toJSON() as DOMRect));
    const frame = (await preview(page).locator(".convert-preview-frame").boundingBox())!;
    expect(boxes[0].x + boxes[0].width).toBeLessThanOrEqual(frame.x + frame.width / 2 + 1);
    expect(boxes[1].x).toBeGreaterThanOrEqual(frame.x + frame.width / 2 - 1);
  });
});

describe("zoom and full screen", () => {
  it("zooms in steps of 25 between 25 and 400 percent and resets to 100", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    const reset = page.getByRole("button", { name: "Reset zoom" });
    for (let i = 0; i < 4; i++) await page.getByRole("button", { name: "Zoom out" }).click();
    expect(await reset.innerText()).toBe("25%");
    await reset.click();
    expect(await reset.innerText()).toBe("100%");
    for (let i = 0; i < 13; i++) await page.getByRole("button", { name: "Zoom in" }).click();
    expect(await reset.innerText()).toBe("400%");
  });

  it("puts the whole preview in full screen and leaves it again", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await page.getByRole("button", { name: "Enter fullscreen" }).click();
    await expect.poll(() => page.evaluate(() => document.fullscreenElement?.getAttribute("aria-label") ?? null)).toBe("Image preview");
    await page.getByRole("button", { name: "Exit fullscreen" }).click();
    await expect.poll(() => page.evaluate(() => document.fullscreenElement)).toBeNull();
    await page.getByRole("button", { name: "Enter fullscreen" }).waitFor();
  });

  it("mode and zoom start afresh when the view is shown again; the image stays", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await converted(page);
    await tab(page, "Compare").click();
    await page.getByRole("button", { name: "Zoom in" }).click();
    await page.getByRole("button", { name: "HISTORY" }).click();
    await page.getByRole("button", { name: "CONVERT" }).click();
    await page.getByRole("heading", { name: "photo.png" }).waitFor();
    expect(await tab(page, "Original").getAttribute("aria-selected")).toBe("true");
    expect(await page.getByRole("button", { name: "Reset zoom" }).innerText()).toBe("100%");
    await resultBox(page).waitFor();
  });
});
