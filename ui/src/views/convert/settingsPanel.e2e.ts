import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { harness } from "../../../e2e/harnessPage";
import { HARNESS_DIST, openConvert, startSession, type Session } from "./convertPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const options = (page: Page) => harness(page, (h) => h.conversion.getState().options as unknown as Record<string, unknown>);
const fieldNames = (page: Page) =>
  page.locator(".convert-settings-fields input").evaluateAll((inputs) =>
    inputs.map((input) => [input.getAttribute("aria-label"), input.getAttribute("placeholder"), (input as HTMLInputElement).value]),
  );

describe("format, quality, speed and options", () => {
  it("shows the four format cards in order and a click sets the format alone", async () => {
    const page = await openConvert(session);
    const cards = page.getByRole("group", { name: "Output format" }).getByRole("button");
    expect((await cards.allInnerTexts()).map((text) => text.replace(/\s+/g, " "))).toEqual([
      "AVIF Best compression",
      "WebP Wide support",
      "PNG Lossless",
      "JPEG Universal",
    ]);
    expect(await cards.first().getAttribute("aria-pressed")).toBe("true");
    const before = await options(page);
    await cards.nth(2).click();
    expect(await options(page)).toEqual({ ...before, format: "png" });
    expect(await cards.nth(2).getAttribute("aria-pressed")).toBe("true");
    await page.mouse.move(0, 0);
    await expect.poll(() => cards.nth(2).evaluate((card) => getComputedStyle(card).backgroundColor)).toBe("rgb(255, 69, 0)");
  });

  it("the sliders show their values and set quality and speed; the check boxes set their keys", async () => {
    const page = await openConvert(session);
    const panel = page.getByRole("region", { name: "CONVERSION SETTINGS" });
    for (const caption of ["80%", "Smaller file", "Better quality", "Smaller (slow)", "Faster (larger)"]) {
      await panel.getByText(caption, { exact: true }).waitFor();
    }
    await page.getByRole("slider", { name: "QUALITY" }).fill("55");
    await page.getByRole("slider", { name: "SPEED" }).fill("9");
    await page.getByRole("checkbox", { name: "Lossless compression" }).check();
    await page.getByRole("checkbox", { name: "Strip metadata" }).check();
    await panel.getByText("55%", { exact: true }).waitFor();
    await panel.getByText("(EXIF, GPS, etc. — when off, EXIF is preserved on JPEG/PNG output)").waitFor();
    expect(await options(page)).toMatchObject({ quality: 55, speed: 9, lossless: true, stripMetadata: true });
    // Nothing in the panel touches the keys it offers no control for.
    expect(await options(page)).toMatchObject({
      chromaSubsampling: "Yuv420",
      resizeAlgorithm: "lanczos",
      lockAspectRatio: true,
      preventUpscale: true,
    });
  });
});

describe("resize", () => {
  it("lists the seven rules in order", async () => {
    const page = await openConvert(session);
    expect(await page.getByLabel("RESIZE").locator("option").allInnerTexts()).toEqual([
      "No resize",
      "By percentage",
      "Fit to width",
      "Fit to height",
      "Exact dimensions",
      "Fit within (preserve aspect)",
      "Cover (scale + center-crop)",
    ]);
  });

  it.each([
    ["width", { type: "width", width: 1920 }, [["Width in pixels", "Width in pixels", "1920"]]],
    ["height", { type: "height", height: 1080 }, [["Height in pixels", "Height in pixels", "1080"]]],
    ["exact", { type: "exact", width: 1920, height: 1080 }, [["Width", "Width", "1920"], ["Height", "Height", "1080"]]],
    [
      "fitWithin",
      { type: "fitWithin", max_width: 1920, max_height: 1080 },
      [["Max width", "Max width", "1920"], ["Max height", "Max height", "1080"]],
    ],
    ["cover", { type: "cover", width: 1080, height: 1080 }, [["Width", "Width", "1080"], ["Height", "Height", "1080"]]],
    ["none", { type: "none" }, []],
  ])("choosing %s sets the rule and shows its fields", async (type, rule, fields) => {
    const page = await openConvert(session);
    await page.getByLabel("RESIZE").selectOption(type);
    expect((await options(page)).resize).toEqual(rule);
    expect(await fieldNames(page)).toEqual(fields);
  });

  it("the percentage slider runs from 10 to 100 in steps of 5 and shows its value", async () => {
    const page = await openConvert(session);
    await page.getByLabel("RESIZE").selectOption("percentage");
    const slider = page.getByRole("slider", { name: "Resize percentage" });
    expect(await slider.evaluate((el) => [el.getAttribute("min"), el.getAttribute("max"), el.getAttribute("step")])).toEqual(["10", "100", "5"]);
    await page.getByText("50%", { exact: true }).waitFor();
    await slider.fill("75");
    expect((await options(page)).resize).toEqual({ type: "percentage", value: 75 });
    await page.getByText("75%", { exact: true }).waitFor();
  });

  it("editing a field writes whole numbers, an empty field writes its fallback", async () => {
    const page = await openConvert(session);
    await page.getByLabel("RESIZE").selectOption("fitWithin");
    await page.getByRole("spinbutton", { name: "Max height" }).fill("720.8");
    expect((await options(page)).resize).toEqual({ type: "fitWithin", max_width: 1920, max_height: 720 });
    await page.getByRole("spinbutton", { name: "Max width" }).fill("");
    expect((await options(page)).resize).toEqual({ type: "fitWithin", max_width: 1, max_height: 720 });
  });

  it.each([
    ["cleared, then 500", "width", "Width in pixels", "500", "500", 500, "500"],
    ["cleared, then -5", "width", "Width in pixels", "-5", "-5", -5, "-5"],
    ["cleared and left", "width", "Width in pixels", "", "", 1920, "1920"],
    ["cleared, then 500", "fitWithin", "Max width", "500", "500", 500, "500"],
    ["cleared and left", "exact", "Height", "", "", 1, "1"],
  ])("typed keys: %s in %s's %s", async (_, type, name, keys, whileTyping, used, afterLeaving) => {
    const page = await openConvert(session);
    await page.getByLabel("RESIZE").selectOption(type);
    const field = page.getByRole("spinbutton", { name });
    await field.click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    await page.keyboard.type(keys);
    expect(await field.inputValue()).toBe(whileTyping);
    const key = type === "fitWithin" ? "max_width" : name === "Height" ? "height" : "width";
    expect(((await options(page)).resize as Record<string, unknown>)[key]).toBe(used);
    await page.keyboard.press("Tab");
    expect(await field.inputValue()).toBe(afterLeaving);
  });

  it("a filled field keeps a visible name", async () => {
    const page = await openConvert(session);
    await page.getByLabel("RESIZE").selectOption("cover");
    const names = page.locator(".convert-settings-fields label");
    expect(await names.allInnerTexts()).toEqual(["Width", "Height"]);
    expect(await names.first().isVisible()).toBe(true);
  });

  it("a fitWithin rule from a preset shows its bounds", async () => {
    const page = await openConvert(session);
    await harness(page, (h) => h.conversion.getState().setOptions({ resize: { type: "fitWithin", max_width: 1080, max_height: 1080 } }));
    expect(await fieldNames(page)).toEqual([
      ["Max width", "Max width", "1080"],
      ["Max height", "Max height", "1080"],
    ]);
  });
});
