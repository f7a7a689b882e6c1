import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { emit, PAGE_DIST, startSession, type Session } from "../../../e2e/harness";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

const RUNNING = {
  watchDir: "/home/me/Pictures/inbox",
  outputDir: "/home/me/Pictures/converted",
  recursive: false,
  processedCount: 1,
  errorCount: 1,
};

async function openWatchView(commands: Record<string, unknown>, colorScheme: "light" | "dark" = "light") {
  const page = await session.open({ commands, colorScheme });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "WATCH FOLDER" }).click();
  await page.getByRole("heading", { name: "WATCH FOLDER" }).waitFor();
  return page;
}

it("idle layout: folder buttons, format row, no start button until both folders are chosen", async () => {
  const page = await openWatchView({ get_watch_status: null });
  await page.getByText("Auto-convert any image dropped into the watched folder.").waitFor();
  expect(await page.getByRole("button", { name: "Start Watching" }).count()).toBe(0);
  const formats = page.locator(".watch-formats").getByRole("button");
  expect(await formats.evaluateAll((buttons) => buttons.map((b) => b.textContent))).toEqual([
    "AVIF",
    "WebP",
    "PNG",
    "JPEG",
  ]);
  expect(await page.getByRole("slider", { name: "Quality" }).inputValue()).toBe("80");
  await page.getByText("Start watching to see auto-conversion events.").waitFor();
  const dir = resolve(__dirname, "../../../test-results");
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: resolve(dir, "watch-idle.png") });
});

it("running layout: counters, the log of arriving events, in both themes", async () => {
  for (const scheme of ["light", "dark"] as const) {
    const page = await openWatchView({ get_watch_status: RUNNING }, scheme);
    await page.getByText(`Watching ${RUNNING.watchDir} → ${RUNNING.outputDir}`).waitFor();
    await emit(page, "watch-event", {
      kind: "success",
      inputPath: `${RUNNING.watchDir}/holiday.jpg`,
      outputPath: `${RUNNING.outputDir}/holiday.avif`,
      bytesSaved: 2_411_724,
    });
    await emit(page, "watch-event", {
      kind: "skipped",
      inputPath: `${RUNNING.watchDir}/notes.txt`,
      reason: "Unsupported extension .txt",
    });
    await emit(page, "watch-event", {
      kind: "error",
      inputPath: `${RUNNING.watchDir}/broken.png`,
      error: "Failed to decode image",
    });
    const rows = page.getByRole("listitem");
    await rows.nth(2).waitFor();
    const lines = await rows.evaluateAll((items) =>
      items.map((item) => [...item.querySelectorAll("p")].map((line) => line.textContent)),
    );
    expect(lines).toEqual([
      [`${RUNNING.watchDir}/broken.png`, "Failed to decode image"],
      [`${RUNNING.watchDir}/notes.txt`, "Unsupported extension .txt"],
      [`${RUNNING.watchDir}/holiday.jpg`, `→ ${RUNNING.outputDir}/holiday.avif (saved 2.3 MB)`],
    ]);
    // Rows are told apart by colour: red, grey, green.
    const colours = await rows.evaluateAll((items) => items.map((item) => getComputedStyle(item).backgroundColor));
    expect(new Set(colours).size).toBe(3);
    await page.getByText("Errors").waitFor();
    const dir = resolve(__dirname, "../../../test-results");
    mkdirSync(dir, { recursive: true });
    await page.screenshot({ path: resolve(dir, `watch-running-${scheme}.png`) });
  }
});
