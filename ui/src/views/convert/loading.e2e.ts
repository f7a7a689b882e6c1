import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emit, invoked, releaseNext } from "../../../e2e/harness";
import { IMAGE_EXTENSIONS } from "../../lib/imageFiles";
import {
  consoleText,
  drop,
  errorBox,
  estimateBox,
  HARNESS_DIST,
  loadImage,
  openConvert,
  OTHER,
  PHOTO,
  runButton,
  startSession,
  type Session,
} from "./convertPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const infoCalls = async (page: Parameters<typeof invoked>[0]) =>
  (await invoked(page, "get_image_info")).map((call) => call.args?.path);

describe("the empty drop area", () => {
  it("invites a drop or a browse and shows an empty preview", async () => {
    const page = await openConvert(session);
    const area = page.getByRole("region", { name: "Image drop area" });
    for (const text of ["Drop your image here!", "or", "PNG, JPG, WebP, GIF, BMP, TIFF"]) {
      await area.getByText(text, { exact: true }).waitFor();
    }
    await area.getByRole("button", { name: "BROWSE FILES" }).waitFor();
    expect((await area.boundingBox())!.height).toBe(208);
    const preview = page.getByRole("region", { name: "Image preview" });
    await preview.getByText("No image selected").waitFor();
    await preview.getByText("Drop an image or click Browse to get started").waitFor();
    expect(await estimateBox(page).count()).toBe(0);
    expect(await runButton(page).isDisabled()).toBe(true);
  });

  it("a drag over the window shows DROP IT! until it leaves", async () => {
    const page = await openConvert(session);
    await emit(page, "drag-enter", { paths: [PHOTO.path], position: { x: 1, y: 1 } });
    await page.getByText("DROP IT!").waitFor();
    await emit(page, "drag-leave", null);
    await page.getByText("Drop your image here!").waitFor();
  });
});

describe("loading", () => {
  it("a drop of three files loads the first and shows its card", async () => {
    const page = await openConvert(session);
    await drop(page, [PHOTO.path, OTHER.path, "/home/me/Pictures/third.png"]);
    const card = page.getByRole("region", { name: "Loaded image" });
    await card.getByRole("heading", { name: "photo.png" }).waitFor();
    expect(await infoCalls(page)).toEqual([PHOTO.path]);
    expect(await card.locator("dl").innerText()).toBe("Size:\n1600x900\nFile:\n1.91 MB\nFormat:\nPNG\nColor:\n8-bit +Alpha");
    // The test browser cannot load asset addresses: the thumbnail falls back to an icon of the same size.
    const thumbnail = card.getByRole("img", { name: "photo.png" });
    await expect.poll(() => thumbnail.evaluate((el) => el.localName)).toBe("div");
    expect(await thumbnail.boundingBox()).toMatchObject({ width: 144, height: 144 });
    expect((await card.boundingBox())!.height).toBe(208);
    expect(await card.getByRole("button", { name: "Clear current image" }).getAttribute("title")).toBe("Clear");
    await card.getByRole("button", { name: "Browse for a different image" }).waitFor();
    expect(await estimateBox(page).innerText()).toContain("Original\n1.91 MB");
  });

  it("PHOTO.JPG is accepted and the Format line shows what the native side reports", async () => {
    const upper = { ...OTHER, path: "/home/me/Pictures/PHOTO.JPG", name: "PHOTO.JPG" };
    const page = await openConvert(session, { byPath: { get_image_info: { [upper.path]: upper } } });
    await loadImage(page, upper);
    expect(await page.locator(".convert-drop-facts dl").innerText()).toContain("Format:\nJPEG\nColor:\n8-bit");
    expect(await page.locator(".convert-drop-facts dl").innerText()).not.toContain("Alpha");
  });

  it.each([
    ["/home/me/notes.txt", "Unsupported file format: .txt"],
    ["C:\\my.folder\\file", "Unsupported file format: .folder\\file"],
    ["/home/me/README", "Unsupported file format: ."],
  ])("%s is refused without asking the native side, and the loaded image stays", async (path, message) => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await drop(page, [path]);
    await errorBox(page).getByText("KAPOW! ERROR!").waitFor();
    expect(await errorBox(page).locator(".convert-error-text").innerText()).toBe(message);
    expect(await infoCalls(page)).toEqual([PHOTO.path]);
    await page.getByRole("heading", { name: "photo.png" }).waitFor();
  });

  it("a failed get_image_info shows its raw text, keeps the loaded image, and the next load clears the error", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await drop(page, ["/home/me/gone.png"]);
    await errorBox(page).getByText("Failed to load image: File does not exist: /home/me/gone.png").waitFor();
    expect(consoleText(session)).toContain("Failed to load image: File does not exist: /home/me/gone.png");
    await page.getByRole("heading", { name: "photo.png" }).waitFor();
    await loadImage(page, OTHER);
    expect(await errorBox(page).count()).toBe(0);
  });

  it("shows the decoding states while get_image_info runs", async () => {
    const page = await openConvert(session, { hold: ["get_image_info"] });
    await drop(page, [PHOTO.path]);
    const status = page.getByRole("status").filter({ hasText: "Decoding image…" });
    await status.getByText("Large files may take a few seconds").waitFor();
    expect(await status.getAttribute("aria-live")).toBe("polite");
    await releaseNext(page, "get_image_info", { value: PHOTO });
    await page.getByRole("heading", { name: "photo.png" }).waitFor();

    await drop(page, [OTHER.path]);
    await page.getByRole("status").filter({ hasText: "Decoding new image…" }).waitFor();
    await releaseNext(page, "get_image_info", { value: OTHER });
    await page.getByRole("heading", { name: "holiday.jpg" }).waitFor();
    expect(await page.getByText("Decoding new image…").count()).toBe(0);
  });

  it("when two loads overlap, the later one wins whatever order the answers come in", async () => {
    const page = await openConvert(session, { hold: ["get_image_info"] });
    await drop(page, [PHOTO.path]);
    await drop(page, [OTHER.path]);
    await expect.poll(() => infoCalls(page)).toEqual([PHOTO.path, OTHER.path]);
    await releaseNext(page, "get_image_info", { value: PHOTO });
    await page.waitForTimeout(100);
    expect(await page.getByRole("heading", { name: "photo.png" }).count()).toBe(0);
    await page.getByText("Decoding image…").waitFor();
    await releaseNext(page, "get_image_info", { value: OTHER });
    await page.getByRole("heading", { name: "holiday.jpg" }).waitFor();
  });

  it("clearing returns to the empty state and hides the estimate", async () => {
    const page = await openConvert(session);
    await loadImage(page, PHOTO);
    await estimateBox(page).waitFor();
    await page.getByRole("button", { name: "Clear current image" }).click();
    await page.getByText("Drop your image here!").waitFor();
    await page.getByText("No image selected").waitFor();
    expect(await estimateBox(page).count()).toBe(0);
  });

  it("the launch file reaches the view through quorvx:load-file", async () => {
    const page = await openConvert(session, { commands: { get_initial_file: PHOTO.path } });
    await page.getByRole("heading", { name: "photo.png" }).waitFor();
    expect(await infoCalls(page)).toEqual([PHOTO.path]);
  });

  it("a launch file that is no image is refused with the view's own message", async () => {
    const page = await openConvert(session, { commands: { get_initial_file: "/home/me/notes.txt" } });
    await errorBox(page).getByText("Unsupported file format: .txt").waitFor();
  });
});

describe("browsing", () => {
  const OPEN_OPTIONS = { multiple: false, filters: [{ name: "Images", extensions: [...IMAGE_EXTENSIONS] }] };
  const dialogs = async (page: Parameters<typeof invoked>[0]) =>
    (await page.evaluate(() => (window as unknown as { __calls: Array<{ kind: string }> }).__calls)).filter(
      (call) => call.kind === "dialog.open",
    );

  it.each([
    ["BROWSE FILES", false],
    ["Browse for a different image", true],
    ["Ctrl+O", false],
  ])("%s asks the open dialog for one image and loads the answer", async (how, loadedFirst) => {
    const page = await openConvert(session, { services: { "dialog.open": OTHER.path } });
    if (loadedFirst) await loadImage(page, PHOTO);
    if (how === "Ctrl+O") await page.keyboard.press("Control+o");
    else await page.getByRole("button", { name: how }).click();
    await page.getByRole("heading", { name: "holiday.jpg" }).waitFor();
    expect(await dialogs(page)).toEqual([{ kind: "dialog.open", options: OPEN_OPTIONS }]);
  });

  it("a cancelled dialog does nothing; a failing one goes to the console", async () => {
    const page = await openConvert(session);
    await page.getByRole("button", { name: "BROWSE FILES" }).click();
    await expect.poll(async () => (await dialogs(page)).length).toBe(1);
    expect(await infoCalls(page)).toEqual([]);
    expect(await errorBox(page).count()).toBe(0);

    const failing = await openConvert(session, { reject: { "dialog.open": "no portal" } });
    await failing.getByRole("button", { name: "BROWSE FILES" }).click();
    await expect.poll(() => consoleText(session)).toContain("Failed to open file dialog: no portal");
    expect(await errorBox(failing).count()).toBe(0);
  });
});
