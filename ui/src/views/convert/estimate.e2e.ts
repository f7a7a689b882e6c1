import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invoked, releaseNext } from "../../../e2e/harness";
import {
  consoleText,
  drop,
  ESTIMATE,
  estimateBox,
  HARNESS_DIST,
  loadImage,
  openConvert,
  OTHER,
  PHOTO,
  startSession,
  type Session,
} from "./convertPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const estimates = async (page: Page) =>
  (await invoked(page, "estimate_size")).map((call) => call.args as { path: string; options: Record<string, unknown> });
const shown = async (page: Page) => (await estimateBox(page).innerText()).replace(/\n+/g, "\n");
const spinner = (page: Page) => estimateBox(page).getByRole("img", { name: "Estimating size" });

/** Sets a range input to each value in turn within one task, as a fast drag does. */
function slide(page: Page, name: string, values: number[]): Promise<void> {
  return page.getByRole("slider", { name }).evaluate((input, list) => {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    for (const value of list) {
      setValue.call(input, String(value));
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
  }, values);
}

describe("size estimate", () => {
  it("is asked for the loaded image with the current options and shows the answer", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await expect.poll(() => shown(page)).toBe("Original\n1.91 MB\nEstimated\n585.94 KB\n~70.0% SMALLER!");
    expect(await estimates(page)).toEqual([{ path: PHOTO.path, options: expect.objectContaining({ format: "avif", quality: 80 }) }]);
  });

  it.each([
    ["no reduction", 0],
    ["a larger output", -12.5],
  ])("with %s the SMALLER line is left out", async (_, reduction) => {
    const page = await openConvert(session, { commands: { estimate_size: { ...ESTIMATE, estimatedReduction: reduction } } });
    await loadImage(page, PHOTO);
    await expect.poll(() => shown(page)).toBe("Original\n1.91 MB\nEstimated\n585.94 KB");
  });

  it("a slider moved through ten values in one go sends one estimate, with the last value", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await expect.poll(async () => (await estimates(page)).length).toBe(1);
    await slide(page, "QUALITY", [81, 82, 83, 84, 85, 86, 87, 88, 89, 90]);
    await spinner(page).waitFor();
    await expect.poll(async () => (await estimates(page)).length).toBe(2);
    await page.waitForTimeout(600);
    const sent = await estimates(page);
    expect(sent).toHaveLength(2);
    expect(sent[1].options.quality).toBe(90);
  });

  it("an answer to an outdated request is dropped, whichever comes first", async () => {
    const page = await openConvert(session, { hold: ["estimate_size"] });
    await loadImage(page, PHOTO);
    await expect.poll(async () => (await estimates(page)).length).toBe(1);
    await loadImage(page, OTHER);
    await expect.poll(async () => (await estimates(page)).map((e) => e.path)).toEqual([PHOTO.path, OTHER.path]);

    await releaseNext(page, "estimate_size", { value: { ...ESTIMATE, estimatedSize: 1_000_000 } });
    await page.waitForTimeout(100);
    await spinner(page).waitFor();
    await releaseNext(page, "estimate_size", { value: { ...ESTIMATE, estimatedSize: 100_000 } });
    await expect.poll(() => shown(page)).toContain("Estimated\n97.66 KB");
  });

  it("a failed estimate goes to the console and the last estimate stays", async () => {
    const page = await openConvert(session, { hold: ["estimate_size"] });
    await loadImage(page, PHOTO);
    await expect.poll(async () => (await estimates(page)).length).toBe(1);
    await releaseNext(page, "estimate_size", { value: ESTIMATE });
    await expect.poll(() => shown(page)).toContain("585.94 KB");

    await page.getByLabel("RESIZE").selectOption("width");
    await page.getByRole("spinbutton", { name: "Width in pixels" }).fill("-5");
    await expect.poll(async () => (await estimates(page)).at(-1)?.options.resize).toEqual({ type: "width", width: -5 });
    const pending = (await estimates(page)).length - 1;
    for (let i = 1; i < pending; i++) await releaseNext(page, "estimate_size", { value: { ...ESTIMATE, estimatedSize: 1 } });
    await releaseNext(page, "estimate_size", { error: "Invalid options: width must be positive" });
    await expect.poll(() => consoleText(session)).toContain("Failed to estimate size: Invalid options: width must be positive");
    await expect.poll(() => shown(page)).toBe("Original\n1.91 MB\nEstimated\n585.94 KB\n~70.0% SMALLER!");
  });

  it("clearing the image forgets the estimate; the next image starts without it", async () => {
    const page = await openConvert(session, { hold: ["estimate_size"] });
    await loadImage(page, PHOTO);
    await expect.poll(async () => (await estimates(page)).length).toBe(1);
    await releaseNext(page, "estimate_size", { value: ESTIMATE });
    await expect.poll(() => shown(page)).toContain("585.94 KB");
    await page.getByRole("button", { name: "Clear current image" }).click();
    await drop(page, [OTHER.path]);
    await expect.poll(async () => (await estimates(page)).length).toBe(2);
    await releaseNext(page, "estimate_size", { error: "File does not exist" });
    await expect.poll(() => shown(page)).toBe("Original\n292.97 KB\nEstimated\n-");
  });
});
