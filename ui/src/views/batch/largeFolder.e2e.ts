// A folder of 2,000 images with the fake native side answering at once: the list
// appears, the run starts and follows one progress event per file, and the answer
// lands, without the page freezing. The figures are printed (and kept in ui/README.md);
// the only bound is a generous one on the longest blocked stretch of the page.
import { mkdirSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { HARNESS_DIST, invoked, release, startSession, type Session } from "../../../e2e/harness";
import { batchAnswer, converted, countsLine, drop, info, openBatch } from "./batchPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const FILES = 2000;
const names = Array.from({ length: FILES }, (_, i) => `img${String(i).padStart(4, "0")}.png`);

it("2,000 images list, run and finish without freezing the page", { timeout: 180_000 }, async () => {
  const page = await openBatch(session, {
    services: { "fs.readDir": names.map((name) => ({ name, isFile: true, isDirectory: false })) },
    commands: {
      get_image_info: info("/big/any.png", 4000, 3000, 3_000_000),
      convert_batch: batchAnswer(names.map((name) => converted(`/out/${name.replace(".png", ".avif")}`, 3_000_000, 1_000_000))),
    },
    hold: ["convert_batch"],
  });
  // Every stretch of 50 ms or more in which the page could not respond.
  await page.evaluate(() => {
    const w = window as unknown as { __longTasks: number[] };
    w.__longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) w.__longTasks.push(entry.duration);
    }).observe({ type: "longtask" });
  });
  const seconds = (since: number) => Number(((Date.now() - since) / 1000).toFixed(2));

  let started = Date.now();
  await drop(page, ["/big"]);
  await page.getByText(`Total: ${FILES}`).waitFor({ timeout: 60_000 });
  const listed = seconds(started);
  expect((await invoked(page, "get_image_info")).length).toBe(FILES);

  await page.getByRole("button", { name: "Select Output Folder" }).click();
  started = Date.now();
  await page.getByRole("button", { name: `Start Batch (${FILES})` }).click();
  await page.getByRole("button", { name: "Cancel batch conversion" }).waitFor();
  const startedRun = seconds(started);

  // One event per file, each in its own task, as the native side delivers them.
  started = Date.now();
  await page.evaluate(async (files) => {
    const nextTask = () =>
      new Promise<void>((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
      });
    for (let i = 0; i < files.length; i++) {
      window.__QUORVEX_BRIDGE__!.receive("conversion-progress", {
        currentFile: `/big/${files[i]}`,
        currentIndex: i + 1,
        totalFiles: files.length,
        percent: ((i + 1) / files.length) * 100,
        status: "Processing",
        bytesSaved: (i + 1) * 2_000_000,
      });
      await nextTask();
    }
  }, names);
  await expect.poll(() => countsLine(page), { timeout: 60_000 }).toContain(`${FILES} / ${FILES} (100%)`);
  const followed = seconds(started);

  started = Date.now();
  await release(page, "convert_batch");
  await page.getByText(`Completed: ${FILES}`).waitFor({ timeout: 60_000 });
  const answered = seconds(started);

  const results = resolve(import.meta.dirname, "../../../test-results");
  mkdirSync(results, { recursive: true });
  const longTasks = await page.evaluate(() => (window as unknown as { __longTasks: number[] }).__longTasks);
  const longest = Math.round(Math.max(0, ...longTasks));
  console.log(
    `${FILES} images: listed in ${listed} s, run started in ${startedRun} s, ${FILES} progress events followed in ` +
      `${followed} s, answer landed in ${answered} s; longest blocked stretch ${longest} ms (${longTasks.length} over 50 ms)`,
  );
  expect(longest).toBeLessThan(2000);

  // Only a screenful is drawn; scrolling to the end brings the last rows.
  await page.locator(".batch-scroller").evaluate((element) => element.scrollTo(0, element.scrollHeight));
  await page.getByText(names[FILES - 1], { exact: true }).waitFor();
  await page.screenshot({ path: resolve(results, "batch-2000-end.png") });
  expect(session.errors).toEqual([]);
});
