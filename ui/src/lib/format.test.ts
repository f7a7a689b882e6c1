// @vitest-environment node
import { describe, expect, it } from "vitest";
import { fileName, fileStem, formatBytes, formatDuration, formatPercent } from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1, "1 B"],
    [1000, "1000 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024 KB"], // two decimals reach 1024 before the unit changes
    [1048576, "1 MB"],
    [1572864, "1.5 MB"],
    [123456789, "117.74 MB"],
    [1073741824, "1 GB"],
    [5 * 1024 ** 4, "5120 GB"], // past the largest unit it stays in GB
  ])("%d bytes is %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [-1, "-1 B"],
    [-1536, "-1.5 KB"],
    [-1048576, "-1 MB"],
  ])("a file that grew by %d bytes shows %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("formatDuration", () => {
  it.each([
    [0, "0ms"],
    [999, "999ms"],
    [1000, "1.0s"],
    [1500, "1.5s"],
    [59999, "60.0s"],
    [60000, "1m 0s"],
    [61500, "1m 1s"],
    [3725000, "62m 5s"],
  ])("%d ms is %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });
});

describe("formatPercent", () => {
  it.each([
    [12.345, "12.3%"],
    [0, "0.0%"],
    [100, "100.0%"],
    [-12.5, "-12.5%"],
  ])("%d is %s", (value, text) => {
    expect(formatPercent(value)).toBe(text);
  });
});

describe("fileName and fileStem", () => {
  it.each([
    ["C:\\Users\\me\\photo.final.png", "photo.final.png", "photo.final"],
    ["/home/me/pictures/cat.jpg", "cat.jpg", "cat"],
    ["mixed/sep\\name.webp", "name.webp", "name"],
    ["/home/me/.profile", ".profile", ".profile"],
    ["/home/me/README", "README", "README"],
    ["archive.tar.gz", "archive.tar.gz", "archive.tar"],
    ["/home/me/folder/", "", ""],
  ])("%s", (path, name, stem) => {
    expect(fileName(path)).toBe(name);
    expect(fileStem(path)).toBe(stem);
  });
});
