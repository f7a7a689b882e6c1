import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { calls, invoked, release, releaseNext } from "../../../e2e/harness";
import { harness } from "../../../e2e/harnessPage";
import type { HistoryEntry } from "../../stores/historyStore";
import {
  consoleText,
  drop,
  errorBox,
  HARNESS_DIST,
  loadImage,
  openConvert,
  OTHER,
  PHOTO,
  RESULT,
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

const conversions = async (page: Page) => (await invoked(page, "convert_image")).map((call) => call.args);
const opened = async (page: Page) => (await invoked(page, "open_path")).map((call) => call.args?.path);
const saveDialogs = async (page: Page) => (await calls(page)).filter((call) => call.kind === "dialog.save");
const history = (page: Page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("quorvex-history") ?? "null")?.state.entries ?? []) as Promise<HistoryEntry[]>;
const counters = (page: Page) => page.locator(".header-counters");
const idle = (page: Page) => runButton(page).waitFor();

async function chooseWebp(page: Page) {
  await page.getByRole("button", { name: /^WebP/ }).click();
}

describe("a conversion into the default output folder", () => {
  it("writes {folder}/{stem}.{format} without a dialog, shows the result, counts it and records it", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out//" }) });
    await loadImage(page, PHOTO);
    await chooseWebp(page);
    await runButton(page).click();
    await resultBox(page).getByText("BLORPED!").waitFor();

    expect(await conversions(page)).toEqual([
      {
        inputPath: PHOTO.path,
        outputPath: "/home/me/out/photo.webp",
        options: expect.objectContaining({ format: "webp" }),
        outputNamedByProgram: true,
      },
    ]);
    expect(await saveDialogs(page)).toEqual([]);
    await resultBox(page).getByText("Saved 1.43 MB (75.0%)").waitFor();
    expect(await counters(page).innerText()).toMatch(/Files Blorped\s+1\s+Space Saved\s+1.43 MB/);
    expect(await history(page)).toEqual([
      {
        id: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/),
        timestamp: expect.any(Number),
        inputPath: PHOTO.path,
        inputName: "photo.png",
        outputPath: RESULT.outputPath,
        outputFormat: "webp",
        originalSize: 2_000_000,
        newSize: 500_000,
        reductionPercent: 75,
        width: 1600,
        height: 900,
        durationMs: 420,
        type: "single",
      },
    ]);
    expect(await tab(page, "Compare").isEnabled()).toBe(true);
    expect(await opened(page)).toEqual([]);
    expect(await errorBox(page).count()).toBe(0);
  });

  it("Open folder shows the output's folder; a failure stays on the console", async () => {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out" }),
      reject: { open_path: "no file manager" },
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await resultBox(page).getByRole("button", { name: "Open folder" }).click();
    await expect.poll(() => opened(page)).toEqual([RESULT.outputPath]);
    await expect.poll(() => consoleText(session)).toContain("Failed to open output folder: no file manager");
    expect(await errorBox(page).count()).toBe(0);
  });

  it.each([
    ["after a success", false, 1],
    ["not after a failure", true, 0],
  ])("with openFolderAfterConversion on, the folder opens %s", async (_, fails, times) => {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out", openFolderAfterConversion: true }),
      reject: fails ? { convert_image: "Failed to write output file: denied" } : {},
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await (fails ? errorBox(page) : resultBox(page)).waitFor();
    await page.waitForTimeout(100);
    expect(await opened(page)).toEqual(Array(times).fill("/home/me/out/photo.avif"));
  });
});

describe("a conversion without a default folder", () => {
  it("asks the save dialog for {stem}.{format} and converts to the chosen path", async () => {
    const page = await openConvert(session, { services: { "dialog.save": "/home/me/Desktop/mine.jpg" } });
    await loadImage(page, PHOTO);
    await page.getByRole("button", { name: /^JPEG/ }).click();
    await runButton(page).click();
    await resultBox(page).waitFor();
    expect(await saveDialogs(page)).toEqual([
      { kind: "dialog.save", options: { defaultPath: "/home/me/Pictures/photo.jpg", filters: [{ name: "JPG", extensions: ["jpg"] }] } },
    ]);
    expect((await conversions(page))[0]).toMatchObject({
      outputPath: "/home/me/Desktop/mine.jpg",
      outputNamedByProgram: false,
    });
  });

  it("a cancelled dialog leaves the view as it was, with no message and nothing recorded", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await expect.poll(async () => (await saveDialogs(page)).length).toBe(1);
    await idle(page);
    expect(await conversions(page)).toEqual([]);
    expect(await errorBox(page).count()).toBe(0);
    expect(await resultBox(page).count()).toBe(0);
    expect(await history(page)).toEqual([]);
  });
});

describe("failures", () => {
  it.each([
    ["A conversion is already in progress", "Another conversion is already running. Wait for it to finish."],
    ["Invalid options: width must be positive", "Invalid options: width must be positive"],
  ])("%s shows %s, records nothing and counts nothing", async (native, shown) => {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out" }),
      reject: { convert_image: native },
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await errorBox(page).getByText(shown, { exact: true }).waitFor();
    expect(consoleText(session)).toContain(`Conversion failed: ${native}`);
    expect(await history(page)).toEqual([]);
    expect(await counters(page).count()).toBe(0);
    await idle(page);
  });

  it("a failure keeps the comparison of an earlier success", async () => {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out" }),
      hold: ["convert_image"],
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await releaseNext(page, "convert_image", { value: RESULT });
    await resultBox(page).waitFor();
    await runButton(page).click();
    await releaseNext(page, "convert_image", { error: "Failed to write output file: disk full" });
    await errorBox(page).getByText("Couldn't write the output file. Check that the destination folder exists and is writable.").waitFor();
    expect(await resultBox(page).count()).toBe(0);
    expect(await tab(page, "Compare").isEnabled()).toBe(true);
  });

  it("a conversion that makes the file larger is recorded but counted nowhere", async () => {
    const larger = { ...RESULT, newSize: 2_500_000, reductionPercent: -25 };
    const page = await openConvert(session, {
      commands: { ...withSettings({ defaultOutputDir: "/home/me/out" }), convert_image: larger },
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await resultBox(page).getByText("Saved -488.28 KB (-25.0%)").waitFor();
    expect(await history(page)).toHaveLength(1);
    expect(await counters(page).count()).toBe(0);
  });
});

describe("while a conversion runs", () => {
  async function running() {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out" }),
      hold: ["convert_image"],
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await page.getByRole("button", { name: "BLORPING..." }).waitFor();
    return page;
  }

  it("shows BLORPING... and CANCEL; Ctrl+S starts nothing; cancel lets the run end as usual", async () => {
    const page = await running();
    expect(await page.getByRole("button", { name: "BLORPING..." }).isDisabled()).toBe(true);
    await page.keyboard.press("Control+s");
    await page.getByRole("button", { name: "Cancel conversion" }).click();
    await expect.poll(async () => (await invoked(page, "cancel_conversion")).length).toBe(1);
    expect(await conversions(page)).toHaveLength(1);
    await release(page, "convert_image");
    await resultBox(page).waitFor();
    await idle(page);
  });

  it("a failing cancel is noted at debug level only", async () => {
    const page = await openConvert(session, {
      commands: withSettings({ defaultOutputDir: "/home/me/out" }),
      hold: ["convert_image"],
      reject: { cancel_conversion: "No conversion in progress" },
    });
    await loadImage(page, PHOTO);
    await runButton(page).click();
    await page.getByRole("button", { name: "Cancel conversion" }).click();
    await expect
      .poll(() => consoleText(session))
      .toContain("Cancel returned an error (likely already finished): No conversion in progress");
    expect(await errorBox(page).count()).toBe(0);
  });

  it("an image loaded meanwhile changes neither the history entry, the counters nor the comparison", async () => {
    const page = await running();
    await drop(page, [OTHER.path]);
    await page.getByRole("heading", { name: "holiday.jpg" }).waitFor();
    await release(page, "convert_image");
    await resultBox(page).waitFor();
    const [entry] = await history(page);
    expect(entry).toMatchObject({ inputPath: PHOTO.path, inputName: "photo.png", outputFormat: "avif", originalSize: 2_000_000 });
    expect(await counters(page).innerText()).toMatch(/Space Saved\s+1.43 MB/);
    expect(await tab(page, "Compare").isDisabled()).toBe(true);
    expect(await harness(page, (h) => h.image.getState().comparisonUrl)).toBeNull();
  });

  it("the options are those of the moment the run started", async () => {
    const page = await running();
    await page.getByRole("button", { name: /^PNG/ }).click();
    await release(page, "convert_image");
    await resultBox(page).waitFor();
    expect((await history(page))[0].outputFormat).toBe("avif");
    expect((await conversions(page))[0]).toMatchObject({ outputPath: "/home/me/out/photo.avif" });
  });
});

describe("Ctrl+S", () => {
  it("converts the loaded image, and does nothing without one", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await page.keyboard.press("Control+s");
    await page.waitForTimeout(100);
    expect(await conversions(page)).toEqual([]);
    await loadImage(page, PHOTO);
    await page.keyboard.press("Control+s");
    await resultBox(page).waitFor();
    expect(await conversions(page)).toHaveLength(1);
  });

  it("does nothing while another view is shown", async () => {
    const page = await openConvert(session, { commands: withSettings({ defaultOutputDir: "/home/me/out" }) });
    await loadImage(page, PHOTO);
    await page.getByRole("button", { name: "BATCH PROCESS" }).click();
    await page.keyboard.press("Control+s");
    await page.waitForTimeout(150);
    expect(await conversions(page)).toEqual([]);
  });
});
