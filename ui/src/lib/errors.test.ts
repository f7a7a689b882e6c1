// @vitest-environment node
import { describe, expect, it } from "vitest";
import { mapErrorMessage } from "./errors";

const RUNNING = "Another conversion is already running. Wait for it to finish.";
const UNSUPPORTED =
  "This file format isn't supported as an input. Try PNG, JPEG, WebP, AVIF, HEIC, BMP, GIF, or TIFF.";
const TOO_LARGE =
  "This file is larger than Quorvex's 2 GB input limit. Open it in a dedicated editor and export a smaller version.";

describe("mapErrorMessage", () => {
  it.each([
    ["A conversion is already in progress", RUNNING],
    ["Error:   A conversion is already in progress", RUNNING],
    ["error: Unsupported input format: .xyz", UNSUPPORTED],
    ["ERROR:unsupported INPUT format", UNSUPPORTED],
    [
      "Input file is 3000000000 bytes which exceeds the 2147483648 byte ceiling. Open the file in a dedicated editor and export a smaller version, then run Quorvex on that.",
      TOO_LARGE,
    ],
    ["limit MAX_INPUT_BYTES reached", TOO_LARGE],
    [
      "Failed to write output file: /x/y.avif",
      "Couldn't write the output file. Check that the destination folder exists and is writable.",
    ],
    ["Output path resolves to a directory: /tmp", "Output path is a folder — pick a file path with the right extension."],
    ["Output path is a directory", "Output path is a folder — pick a file path with the right extension."],
    ["Output path must be absolute: out.png", "Output path must be a full absolute path."],
    [
      "Reserved Windows device name: CON",
      "That filename is a Windows reserved name (CON, PRN, AUX, NUL, COM1-9, LPT1-9). Pick a different name.",
    ],
    ["File does not exist: /gone.png", "The source file no longer exists. Reselect it and try again."],
  ])("%s", (raw, message) => {
    expect(mapErrorMessage(raw)).toBe(message);
  });

  it("shows an unknown text unchanged, without its Error: prefix", () => {
    expect(mapErrorMessage("Failed to decode image: truncated")).toBe("Failed to decode image: truncated");
    expect(mapErrorMessage("Error: Failed to decode image")).toBe("Failed to decode image");
    expect(mapErrorMessage("Something Error: inside")).toBe("Something Error: inside");
  });

  it("the first matching rule wins", () => {
    expect(mapErrorMessage("Unsupported input format; File does not exist")).toBe(UNSUPPORTED);
  });

  it("takes the message of a thrown Error", () => {
    expect(mapErrorMessage(new Error("Error: A conversion is already in progress"))).toBe(RUNNING);
  });

  it("does not take digits-less ceiling texts for the size limit", () => {
    expect(mapErrorMessage("exceeds the byte ceiling")).toBe("exceeds the byte ceiling");
  });
});
