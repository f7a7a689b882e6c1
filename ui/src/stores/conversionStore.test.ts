import { beforeEach, expect, it } from "vitest";
import { useConversionStore } from "./conversionStore";
import { DEFAULT_OPTIONS } from "./defaults";

beforeEach(() => useConversionStore.setState({ options: DEFAULT_OPTIONS }));

it("starts from the native default options", () => {
  expect(useConversionStore.getState().options).toEqual({
    format: "avif",
    quality: 80,
    speed: 4,
    lossless: false,
    chromaSubsampling: "Yuv420",
    stripMetadata: false,
    resize: { type: "none" },
    resizeAlgorithm: "lanczos",
    lockAspectRatio: true,
    preventUpscale: true,
  });
});

it("setOptions changes only the given keys and never edits the old record", () => {
  const before = useConversionStore.getState().options;
  useConversionStore.getState().setOptions({ quality: 55 });
  expect(useConversionStore.getState().options).toEqual({ ...DEFAULT_OPTIONS, quality: 55 });
  expect(before).toEqual(DEFAULT_OPTIONS);
});

it("a given resize rule replaces the whole rule", () => {
  useConversionStore.getState().setOptions({ resize: { type: "fitWithin", max_width: 1920, max_height: 1080 } });
  useConversionStore.getState().setOptions({ resize: { type: "width", width: 800 } });
  expect(useConversionStore.getState().options.resize).toEqual({ type: "width", width: 800 });
});
