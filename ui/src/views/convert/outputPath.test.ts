import { afterEach, describe, expect, it } from "vitest";
import { DEFAULT_OPTIONS } from "../../stores/defaults";
import { installFakeBridge, removeFakeBridge } from "../../testing/unitFakeBridge";
import type { AppSettings } from "../../types/records";
import { outputPathInFolder, resolveOutputPath } from "./outputPath";

const settings = (defaultOutputDir: string | null): AppSettings => ({
  defaultOutputDir,
  defaultOptions: DEFAULT_OPTIONS,
  customPresets: [],
});

afterEach(removeFakeBridge);

describe("output path in the default folder", () => {
  it.each([
    ["D:\\out\\", "C:\\pics\\photo.png", "avif", "D:\\out/photo.avif"],
    ["D:\\out\\\\\\", "C:\\pics\\photo.png", "webp", "D:\\out/photo.webp"],
    ["/home/me/out", "/pics/photo.final.jpeg", "jpg", "/home/me/out/photo.final.jpg"],
    ["/home/me/out//", "/pics/noext", "png", "/home/me/out/noext.png"],
    ["/home/me/out/\\/", "/pics/.profile", "webp", "/home/me/out/.profile.webp"],
  ] as const)("%s with %s as %s gives %s", (folder, image, format, expected) => {
    expect(outputPathInFolder(folder, image, format)).toBe(expected);
  });
});

describe("resolveOutputPath", () => {
  it("uses the default folder without a dialog, naming the file itself", async () => {
    const fake = installFakeBridge({});
    expect(await resolveOutputPath("/pics/photo.png", "avif", settings("/out/"))).toEqual({
      path: "/out/photo.avif",
      namedByProgram: true,
    });
    expect(fake.calls).toEqual([]);
  });

  it.each([
    ["no settings", null],
    ["no default folder", settings(null)],
    ["an empty default folder", settings("")],
  ])("with %s asks the save dialog for {stem}.{format} under one filter", async (_, given) => {
    const fake = installFakeBridge({});
    window.__QUORVEX_FAKE_BRIDGE__ = {
      request: async (message) => {
        fake.calls.push(message);
        return message.kind === "dialog.save" ? "/chosen/photo.jpg" : null;
      },
    };
    expect(await resolveOutputPath("/pics/photo.png", "jpg", given)).toEqual({
      path: "/chosen/photo.jpg",
      namedByProgram: false,
    });
    expect(fake.calls).toEqual([
      { kind: "dialog.save", options: { defaultPath: "/pics/photo.jpg", filters: [{ name: "JPG", extensions: ["jpg"] }] } },
    ]);
  });

  it.each([
    ["/home/me/pics/photo.png", "/home/me/pics/photo.webp"],
    ["C:\\pics\\photo.png", "C:\\pics\\photo.webp"],
    ["/pics/my.folder/noext", "/pics/my.folder/noext.webp"],
    ["photo.png", "photo.webp"],
  ])("the save dialog for %s starts in the photo's folder: %s", async (image, defaultPath) => {
    const fake = installFakeBridge({});
    await resolveOutputPath(image, "webp", settings(null));
    expect(fake.calls).toMatchObject([{ kind: "dialog.save", options: { defaultPath } }]);
  });

  // The photo itself is never proposed: the conversion would refuse to overwrite it.
  it.each([
    ["/pics/storm.jpg", "jpg", "/pics/storm_converted.jpg"],
    ["/pics/storm.png", "png", "/pics/storm_converted.png"],
    ["C:\\pics\\storm.avif", "avif", "C:\\pics\\storm_converted.avif"],
    ["/pics/photo.final.webp", "webp", "/pics/photo.final_converted.webp"],
    ["storm.jpg", "jpg", "storm_converted.jpg"],
    ["/pics/storm.jpg", "webp", "/pics/storm.webp"],
    ["/pics/storm.webp", "jpg", "/pics/storm.jpg"],
    // Other names of the same format are other files.
    ["/pics/storm.JPG", "jpg", "/pics/storm.jpg"],
    ["/pics/storm.jpeg", "jpg", "/pics/storm.jpg"],
    ["/pics/storm.jpg.png", "jpg", "/pics/storm.jpg.jpg"],
    ["/pics/storm", "png", "/pics/storm.png"],
  ] as const)("the save dialog for %s as %s proposes %s", async (image, format, defaultPath) => {
    const fake = installFakeBridge({});
    await resolveOutputPath(image, format, settings(null));
    expect(fake.calls).toMatchObject([{ kind: "dialog.save", options: { defaultPath } }]);
  });

  it("answers null when the dialog is cancelled", async () => {
    installFakeBridge({});
    expect(await resolveOutputPath("/pics/photo.png", "webp", null)).toBeNull();
  });
});
