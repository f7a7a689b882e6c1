import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { calls, emit, HARNESS_DIST, invoked, release, startSession, type Session } from "../../../e2e/harness";
import { harness } from "../../../e2e/harnessPage";
import {
  batchAnswer,
  batchRequest,
  converted,
  countsLine,
  drop,
  fillBatch,
  info,
  openBatch,
  progress,
  row,
  rows,
  rowStates,
  storedHistory,
} from "./batchPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const A = "/home/me/pics/a.png";
const B = "/home/me/pics/b.jpg";
const C = "/home/me/pics/c.webp";
const KNOWN = { get_image_info: { [A]: info(A), [B]: info(B, 800, 600, 2048), [C]: info(C) } };

describe("filling the list", () => {
  it("a chosen folder lists its images only, with their facts where the native side knows them", async () => {
    const page = await openBatch(session, {
      services: {
        "dialog.open": "/home/me/pics",
        "fs.readDir": [
          { name: "a.png", isFile: true, isDirectory: false },
          { name: "notes.txt", isFile: true, isDirectory: false },
          { name: "B.JPG", isFile: true, isDirectory: false },
          { name: "nested.png", isFile: false, isDirectory: true },
        ],
      },
      byPath: KNOWN,
      hold: ["get_image_info"],
    });
    expect(await page.getByRole("button", { name: "Clear all batch files" }).count()).toBe(0);
    await page.getByRole("button", { name: "Select Input Folder" }).click();
    // The list appears once every file's facts have been answered.
    await page.getByText("Loading images...").waitFor();
    await expect.poll(async () => (await invoked(page, "get_image_info")).length).toBe(2);
    expect(await rows(page).count()).toBe(0);
    await release(page, "get_image_info");
    await expect.poll(() => rowStates(page)).toEqual(["a.png pending", "B.JPG pending"]);

    const dialogs = (await calls(page)).filter((call) => call.kind === "dialog.open");
    expect(dialogs).toEqual([
      { kind: "dialog.open", options: { directory: true, multiple: false, title: "Select folder with images" } },
    ]);
    expect((await calls(page)).filter((call) => call.kind === "fs.readDir")).toEqual([
      { kind: "fs.readDir", path: "/home/me/pics" },
    ]);
    expect((await invoked(page, "get_image_info")).map((call) => call.args)).toEqual([
      { path: A },
      { path: "/home/me/pics/B.JPG" },
    ]);
    // a.png has its thumbnail and facts; B.JPG, unknown to the native side, a plain file icon.
    expect(await row(page, "a.png").innerText()).toContain("640 x 480 - 1.5 KB");
    // The row asks for a rendition of its drawn size, not the photo. The test browser refuses
    // asset addresses (the thumbnail then shows its icon) and names each one on the console.
    const thumbnail = "quorvex-asset://localhost/thumbnail/48/" + encodeURIComponent(A);
    await expect.poll(() => session.console.some((line) => line.includes(`Loading the image '${thumbnail}'`))).toBe(true);
    expect(await row(page, "B.JPG").locator("img").count()).toBe(0);
    expect(await countsLine(page)).toBe("Total: 2\nCompleted: 0");
  });

  it.each([
    [
      "outside the folders Quorvex may read",
      "/media/usb/photos",
      "Path is outside the allowed folders: /media/usb/photos",
      /^Quorvex can only read folders inside your home folder or the temporary folder/,
    ],
    [
      "unreadable for another reason",
      "/home/me/locked",
      "Failed to read folder /home/me/locked: Permission denied",
      /^Failed to read folder \/home\/me\/locked: Permission denied$/,
    ],
  ])("a folder %s leaves the list empty and says why", async (_, folder, error, detail) => {
    const page = await openBatch(session, { byPath: KNOWN, reject: { "fs.readDir": error } });
    // A single dropped path that is not an image is read as a folder.
    await drop(page, [folder]);
    const alert = page.getByRole("alert");
    await alert.getByText("Quorvex cannot read this folder").waitFor();
    expect(await alert.getByText(folder, { exact: true }).count()).toBe(1);
    expect(await alert.getByText(detail).count()).toBe(1);
    expect(session.console.some((line) => line.startsWith("Failed to read folder:"))).toBe(true);
    expect(await page.getByText(/^Drop a folder or multiple image files here/).count()).toBe(1);

    // Files dropped next replace the message with their rows.
    await drop(page, [A]);
    await expect.poll(() => rowStates(page)).toEqual(["a.png pending"]);
    expect(await page.getByRole("alert").count()).toBe(0);
  });

  it("drops add accepted images once each, after the rows already there", async () => {
    const page = await openBatch(session, { byPath: KNOWN });
    await drop(page, [B, "/home/me/pics/readme.txt", A]);
    await expect.poll(() => rowStates(page)).toEqual(["b.jpg pending", "a.png pending"]);
    await drop(page, [A]);
    await drop(page, [C, B]);
    await expect.poll(() => rowStates(page)).toEqual(["b.jpg pending", "a.png pending", "c.webp pending"]);
    await drop(page, ["/home/me/notes.txt", "/home/me/more.txt"]);
    expect(await rows(page).count()).toBe(3);
    expect(await row(page, "b.jpg").innerText()).toContain("800 x 600 - 2 KB");
  });

  it("a drag over the window changes the drop field's text", async () => {
    const page = await openBatch(session);
    await emit(page, "drag-enter", { paths: [A], position: { x: 1, y: 1 } });
    await page.getByText("Drop to add files or a folder to the batch.").waitFor();
    await emit(page, "drag-leave", null);
    await page.getByText(/^Drop a folder or multiple image files here, or click Select Input Folder\./).waitFor();
  });

  it("remove drops a pending row; Clear All forgets the rows and both folders", async () => {
    const page = await openBatch(session, { byPath: KNOWN });
    await fillBatch(page, [A, B]);
    await page.getByRole("button", { name: "Remove a.png" }).click();
    await expect.poll(() => rowStates(page)).toEqual(["b.jpg pending"]);
    expect(await page.getByRole("button", { name: "Remove b.jpg" }).getAttribute("title")).toBe("Remove");
    await page.getByRole("button", { name: "Clear all batch files" }).click();
    await page.getByRole("heading", { name: "BATCH CONVERSION" }).waitFor();
    expect(await page.getByRole("button", { name: "Select Output Folder" }).count()).toBe(1);
  });
});

describe("a run", () => {
  const CLASH = "Output path is already used by an earlier file of this batch: /out/a.avif";
  const A_JPG = "/home/me/pics/a.jpg";
  const BROKEN = "/home/me/pics/broken.png";

  it("sends the list with the convert view's options, follows progress and lands the answer on the rows", async () => {
    const answer = batchAnswer(
      [converted("/out/a.avif", 3000, 1000), converted("/out/b.avif", 2048, 1024)],
      [
        [A_JPG, CLASH],
        [BROKEN, "Failed to decode image"],
      ],
    );
    const page = await openBatch(session, { byPath: KNOWN, commands: { convert_batch: answer }, hold: ["convert_batch"] });
    await harness(page, (h) => h.conversion.getState().setOptions({ quality: 55 }));
    await fillBatch(page, [A, A_JPG, B, BROKEN]);
    await page.getByRole("button", { name: "Start Batch (4)" }).click();

    const request = await batchRequest(page);
    expect(request).toEqual({
      inputPaths: [A, A_JPG, B, BROKEN],
      outputDir: "/out",
      options: expect.objectContaining({ format: "avif", quality: 55 }),
      skipExisting: false,
      preserveStructure: false,
    });

    // While it runs: the cancel button instead of the start button, nothing to change the list.
    await page.getByRole("button", { name: "Cancel batch conversion" }).waitFor();
    expect(await page.getByRole("button", { name: /^Start Batch/ }).count()).toBe(0);
    expect(await page.getByRole("button", { name: "Select Input Folder" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Output: Set" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Clear all batch files" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: /^Remove / }).count()).toBe(0);

    await emit(page, "conversion-progress", progress(B, 1, 4));
    await row(page, "b.jpg").getByRole("img", { name: "Processing" }).waitFor();
    expect(await countsLine(page)).toBe("Total: 4\nCompleted: 0\n1 / 4 (25%)");
    await emit(page, "conversion-progress", progress(A, 2, 4));
    await emit(page, "conversion-progress", progress(A_JPG, 3, 4, "Skipped (exists)"));
    await expect.poll(() => countsLine(page)).toBe("Total: 4\nCompleted: 0\nSkipped: 1\n3 / 4 (75%)");

    await release(page, "convert_batch");
    await expect
      .poll(() => rowStates(page))
      .toEqual(["a.png completed", "a.jpg error", "b.jpg completed", "broken.png error"]);
    expect(await row(page, "a.png").innerText()).toContain("Saved 1.95 KB");
    expect(await row(page, "a.png").getByRole("img", { name: "Completed" }).count()).toBe(1);
    expect(await row(page, "a.jpg").innerText()).toContain(CLASH);
    expect(await row(page, "broken.png").innerText()).toContain("Failed to decode image");
    expect(await row(page, "broken.png").getByRole("img", { name: "Error" }).count()).toBe(1);
    expect(await countsLine(page)).toBe("Total: 4\nCompleted: 2\nErrors: 2");

    // Nothing pending: the start button counts 0 until a file is added.
    expect(await page.getByRole("button", { name: "Start Batch (0)" }).isDisabled()).toBe(true);
    await drop(page, [C]);
    await page.getByRole("button", { name: "Start Batch (1)" }).waitFor();

    await expect.poll(() => page.getByTestId("files-counter").innerText()).toMatch(/Files Blorped\s+2/);
    await expect.poll(() => page.getByTestId("saved-counter").innerText()).toMatch(/Space Saved\s+2\.95 KB/);
    const [entry] = await storedHistory(page);
    expect(entry).toMatchObject({
      type: "batch",
      inputPath: "/home/me/pics",
      inputName: "pics (4 files)",
      outputPath: "/out",
      outputFormat: "avif",
      originalSize: 5048,
      newSize: 2024,
      width: 0,
      height: 0,
      batchInfo: { totalFiles: 4, successCount: 2, errorCount: 2, inputFolder: "/home/me/pics", outputFolder: "/out" },
    });
  });

  it("a new start sends every row again, the completed ones included", async () => {
    const page = await openBatch(session, {
      byPath: KNOWN,
      commands: { convert_batch: batchAnswer([converted("/out/a.avif")], [[B, "Failed to decode image"]]) },
    });
    await fillBatch(page, [A, B]);
    await page.getByRole("button", { name: "Start Batch (2)" }).click();
    await expect.poll(() => rowStates(page)).toEqual(["a.png completed", "b.jpg error"]);
    await drop(page, [C]);
    await page.getByRole("button", { name: "Start Batch (1)" }).click();
    await expect.poll(async () => (await invoked(page, "convert_batch")).length).toBe(2);
    const [, second] = await invoked(page, "convert_batch");
    expect((second.args!.request as { inputPaths: string[] }).inputPaths).toEqual([A, B, C]);
  });

  it("cancel: the native side skips what it has not started, and those rows stay pending", async () => {
    const page = await openBatch(session, {
      byPath: KNOWN,
      commands: { convert_batch: batchAnswer([converted("/out/a.avif")]) },
      hold: ["convert_batch"],
    });
    await fillBatch(page, [A, B, C]);
    await page.getByRole("button", { name: "Start Batch (3)" }).click();
    await emit(page, "conversion-progress", progress(A, 1, 3));
    await page.getByRole("button", { name: "Cancel batch conversion" }).click();
    await expect.poll(async () => (await invoked(page, "cancel_conversion")).length).toBe(1);
    await emit(page, "conversion-complete", { Ok: batchAnswer([converted("/out/a.avif")]) });
    await expect.poll(() => countsLine(page)).toBe("Total: 3\nCompleted: 0");
    await release(page, "convert_batch");
    await expect.poll(() => rowStates(page)).toEqual(["a.png completed", "b.jpg pending", "c.webp pending"]);
    await page.getByRole("button", { name: "Start Batch (2)" }).waitFor();
  });

  it("a run refused as a whole shows the raw refusal on every unfinished row and counts nothing", async () => {
    const page = await openBatch(session, { byPath: KNOWN, reject: { convert_batch: "A conversion is already in progress" } });
    await fillBatch(page, [A, B]);
    await page.getByRole("button", { name: "Start Batch (2)" }).click();
    await expect.poll(() => rowStates(page)).toEqual(["a.png error", "b.jpg error"]);
    expect(await row(page, "a.png").innerText()).toContain("A conversion is already in progress");
    expect(await page.getByTestId("files-counter").count()).toBe(0);
    expect(await storedHistory(page)).toEqual([]);
  });

  it("a run in which every file fails is recorded, and the counters stay hidden", async () => {
    const page = await openBatch(session, {
      byPath: KNOWN,
      commands: { convert_batch: batchAnswer([], [[A, "Failed to decode image"]]) },
    });
    await fillBatch(page, [A]);
    await page.getByRole("button", { name: "Start Batch (1)" }).click();
    await expect.poll(async () => (await storedHistory(page)).length).toBe(1);
    expect((await storedHistory(page))[0].batchInfo).toMatchObject({ successCount: 0, errorCount: 1 });
    expect(await page.getByTestId("files-counter").count()).toBe(0);
  });

  it("files dropped without a folder in their path give no input folder, and start does nothing", async () => {
    const page = await openBatch(session, { commands: { convert_batch: batchAnswer([]) } });
    await fillBatch(page, ["a.png"]);
    await page.getByRole("button", { name: "Start Batch (1)" }).click();
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(await invoked(page, "convert_batch")).toEqual([]);
  });

  it("a run outlives the view: its answer still reaches the counters and the history", async () => {
    const page = await openBatch(session, {
      byPath: KNOWN,
      commands: { convert_batch: batchAnswer([converted("/out/a.avif", 4096, 1024)]) },
      hold: ["convert_batch"],
    });
    await fillBatch(page, [A]);
    await page.getByRole("button", { name: "Start Batch (1)" }).click();
    await page.getByRole("button", { name: "HISTORY" }).click();
    await page.getByText("NO HISTORY YET").waitFor();
    await release(page, "convert_batch");
    await page.getByRole("heading", { name: "pics (1 files)" }).waitFor();
    await expect.poll(() => page.getByTestId("saved-counter").innerText()).toMatch(/Space Saved\s+3 KB/);
    // Back in the batch view everything starts afresh.
    await page.getByRole("button", { name: "BATCH PROCESS" }).click();
    await page.getByRole("heading", { name: "BATCH CONVERSION" }).waitFor();
    expect(session.errors).toEqual([]);
  });
});
