import { beforeEach, describe, expect, it } from "vitest";
import type { ImageInfo } from "../types/records";
import { useImageStore } from "./imageStore";

function image(path: string): ImageInfo {
  return { path, name: path, width: 1, height: 1, size: 1, format: "png", hasAlpha: false, bitDepth: 8 };
}

beforeEach(() => useImageStore.setState({ currentImage: image("/a.png"), comparisonUrl: "quorvex-asset://x" }));

describe("setCurrentImage", () => {
  it.each([
    ["the same path", image("/a.png"), "quorvex-asset://x"],
    ["another path", image("/b.png"), null],
    ["no image", null, null],
  ])("with %s", (_, next, url) => {
    useImageStore.getState().setCurrentImage(next);
    expect(useImageStore.getState().currentImage).toEqual(next);
    expect(useImageStore.getState().comparisonUrl).toBe(url);
  });

  it("clears the comparison when an image follows no image", () => {
    useImageStore.setState({ currentImage: null, comparisonUrl: "quorvex-asset://x" });
    useImageStore.getState().setCurrentImage(image("/a.png"));
    expect(useImageStore.getState().comparisonUrl).toBeNull();
  });
});
