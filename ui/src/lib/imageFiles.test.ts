import { describe, expect, it } from "vitest";
import { extensionOf, isImageExtension } from "./imageFiles";

describe("image extensions", () => {
  it.each([
    ["/pics/photo.png", "png", true],
    ["/pics/PHOTO.JPG", "jpg", true],
    ["/pics/scan.final.TIFF", "tiff", true],
    ["C:\\pics\\phone.heic", "heic", true],
    ["/pics/notes.txt", "txt", false],
    ["/pics/no-extension", "", false],
    ["C:\\my.folder\\file", "folder\\file", false],
    ["/pics/trailing.", "", false],
  ])("%s has the extension %j (accepted: %s)", (path, extension, accepted) => {
    expect(extensionOf(path)).toBe(extension);
    expect(isImageExtension(extensionOf(path))).toBe(accepted);
  });
});
