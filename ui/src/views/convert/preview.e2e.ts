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
    const compared = await preview(page).locator(".convert-compare-slider img").evaluateAll((images) => images.map((img) => img.getAttribute("src")));
    expect(compared).toEqual([convertFileSrc(PHOTO.path), output()[0]]);
    for (const label of ["Original", "Converted"]) {
      const text = preview(page).locator(".convert-preview-frame").getByText(label, { exact: true });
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

  it("draws a large photo whole at 100%, and zoomed in it scrolls to every edge", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    const frame = preview(page).locator(".convert-preview-frame");
    const stage = preview(page).locator(".convert-preview-stage");
    const fitted = (await frame.boundingBox())!;
    const room = (await stage.boundingBox())!;
    expect(fitted.width <= room.width && fitted.height <= room.height).toBe(true);
    expect(Math.abs(fitted.width / fitted.height - 1600 / 900)).toBeLessThan(0.01);

    for (let i = 0; i < 4; i++) await page.getByRole("button", { name: "Zoom in" }).click();
    await expect.poll(async () => (await frame.boundingBox())!.width).toBeCloseTo(fitted.width * 2, -1);
    const edges = await stage.evaluate((el) => {
      el.scrollTo(0, 0);
      const frameBox = el.firstElementChild!.getBoundingClientRect();
      const stageBox = el.getBoundingClientRect();
      return { left: frameBox.left >= stageBox.left, top: frameBox.top >= stageBox.top, scrolls: el.scrollWidth > el.clientWidth };
    });
    expect(edges).toEqual({ left: true, top: true, scrolls: true });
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
