import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { calls, emit, HARNESS_DIST, startSession, type Session } from "../../e2e/harness";
import { harness, harnessLog } from "../../e2e/harnessPage";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const LABELS = [
  "CONVERT",
  "BATCH PROCESS",
  "MULTI-SIZE",
  "WATCH FOLDER",
  "MACROS",
  "WEB ASSETS",
  "SOCIAL MEDIA",
  "HISTORY",
  "PRESETS",
];

async function openFrame() {
  const page = await session.open();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  return page;
}

describe("sidebar", () => {
  it("lists the nine views in order and switches the main area between them", async () => {
    const page = await openFrame();
    const nav = page.getByRole("navigation", { name: "Main" });
    expect(await nav.getByRole("button").allInnerTexts()).toEqual(LABELS);
    expect(await page.locator("[aria-current=page]").innerText()).toBe("CONVERT");

    for (const [label, title] of [
      ["HISTORY", "CONVERSION HISTORY"],
      ["MULTI-SIZE", "MULTI-SIZE EXPORT"],
      ["CONVERT", "CONVERSION SETTINGS"],
    ]) {
      await nav.getByRole("button", { name: label }).click();
      await page.getByRole("heading", { name: title }).waitFor();
      expect(await page.locator("[aria-current=page]").innerText()).toBe(label);
      expect(await page.locator("main > *").count()).toBe(1);
    }
  });

  it("closing the sidebar gives the main area the whole width and keeps the view", async () => {
    const page = await openFrame();
    await page.getByRole("button", { name: "WATCH FOLDER" }).click();
    const before = (await page.locator("main").boundingBox())!;
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    await page.getByRole("navigation", { name: "Main" }).waitFor({ state: "detached" });
    const after = (await page.locator("main").boundingBox())!;
    expect(after.x).toBe(0);
    expect(after.width).toBe(1400);
    expect(before.width).toBe(1400 - 240);
    await page.getByRole("heading", { name: "WATCH FOLDER" }).waitFor();
    await page.getByRole("button", { name: "Toggle sidebar" }).click();
    expect(await page.locator("[aria-current=page]").innerText()).toBe("WATCH FOLDER");
  });

  it("the help button opens the support page through the shell", async () => {
    const page = await openFrame();
    await page.getByRole("button", { name: "Open Help & Support page" }).click();
    await expect
      .poll(async () => (await calls(page)).filter((c) => c.kind === "opener.openUrl").map((c) => c.url))
      .toEqual([expect.stringMatching(/^https:\/\/[^/]+\/support\/$/)]);
  });
});

describe("header", () => {
  it("shows the counters only once a conversion has been counted", async () => {
    const page = await openFrame();
    expect(await page.getByText("Files Blorped").count()).toBe(0);
    expect(await page.getByText("Space Saved").count()).toBe(0);
    await harness(page, (h) => h.ui.getState().addSessionStats(1024, 1));
    await harness(page, (h) => h.ui.getState().addSessionStats(512, 1));
    await expect.poll(() => page.getByTestId("files-counter").innerText()).toMatch(/Files Blorped\s+2/);
    await expect.poll(() => page.getByTestId("saved-counter").innerText()).toMatch(/Space Saved\s+1\.5 KB/);
  });

  it("a net growth shows a signed size", async () => {
    const page = await openFrame();
    await harness(page, (h) => h.ui.getState().addSessionStats(-1536, 1));
    await expect.poll(() => page.getByTestId("saved-counter").innerText()).toMatch(/Space Saved\s+-1\.5 KB/);
  });

  it("the settings button opens the settings window and its close button shuts it", async () => {
    const page = await openFrame();
    const settings = page.getByRole("button", { name: "Open settings" });
    expect(await settings.getAttribute("title")).toBe("Settings");
    await settings.click();
    await page.getByRole("dialog", { name: "SETTINGS" }).waitFor();
    await page.getByRole("button", { name: "Close settings" }).click();
    await page.getByRole("dialog", { name: "SETTINGS" }).waitFor({ state: "detached" });
  });

  it("the logo is decoration", async () => {
    const page = await openFrame();
    const logo = page.locator("header img");
    expect(await logo.getAttribute("alt")).toBe("");
    expect(await logo.getAttribute("aria-hidden")).toBe("true");
    expect(await logo.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(512);
  });
});

describe("native events", () => {
  it("progress is kept in the conversion store until the run completes", async () => {
    const page = await openFrame();
    await harness(page, (h) => h.conversion.getState().setIsConverting(true));
    const progress = { currentFile: "/a.png", currentIndex: 1, totalFiles: 4, percent: 25, status: "Processing", bytesSaved: 10 };
    await emit(page, "conversion-progress", progress);
    expect(await harness(page, (h) => h.conversion.getState().progress)).toEqual(progress);
    await emit(page, "conversion-complete", { Ok: { successful: [] } });
    expect(await harness(page, (h) => [h.conversion.getState().isConverting, h.conversion.getState().progress])).toEqual([
      false,
      null,
    ]);
  });

  it("dropped files reach the view that listens, and only while it is shown", async () => {
    const page = await openFrame();
    await emit(page, "drag-drop", { paths: ["/early.png"], position: { x: 0, y: 0 } });
    await harness(page, (h) => h.showProbe(true));
    await page.getByTestId("drop-probe").waitFor();
    await expect.poll(async () => {
      await emit(page, "drag-enter", { paths: ["/a.png"], position: { x: 1, y: 1 } });
      return (await harnessLog(page)).enters.length > 0;
    }).toBe(true);
    await emit(page, "drag-over", { position: { x: 2, y: 2 } });
    await emit(page, "drag-leave", null);
    await emit(page, "drag-drop", { paths: [], position: { x: 0, y: 0 } });
    await emit(page, "drag-drop", { paths: ["/a.png", "/b c.jpg"], position: { x: 3, y: 3 } });
    await harness(page, (h) => h.showProbe(false));
    await page.getByTestId("drop-probe").waitFor({ state: "detached" });
    await page.waitForTimeout(100); // the view's effects are cleaned up just after it leaves the page
    await emit(page, "drag-drop", { paths: ["/late.png"], position: { x: 0, y: 0 } });
    const log = await harnessLog(page);
    expect(log.drops).toEqual([["/a.png", "/b c.jpg"]]);
    expect(log.leaves).toBe(1);
    expect(session.errors).toEqual([]);
  });
});

it("frame screenshot", async () => {
  const page = await openFrame();
  await harness(page, (h) => h.ui.getState().addSessionStats(3 * 1024 * 1024, 4));
  await page.evaluate(() => document.fonts.ready);
  const dir = resolve(import.meta.dirname, "../../test-results");
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: resolve(dir, "frame-light.png") });
  await page.getByRole("button", { name: "Switch theme — currently system" }).click();
  await page.getByRole("button", { name: "Switch theme — currently light" }).click();
  await harness(page, (h) => h.openModal());
  await page.screenshot({ path: resolve(dir, "frame-dark-modal.png") });
});
