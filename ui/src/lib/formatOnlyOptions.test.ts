// @vitest-environment node
import { describe, expect, it } from "vitest";
import { formatOnlyOptions } from "./formatOnlyOptions";

describe("formatOnlyOptions", () => {
  it("fixes every option but format and quality", () => {
    expect(formatOnlyOptions("webp", 55)).toEqual({
      format: "webp",
      quality: 55,
      speed: 6,
      lossless: false,
      chromaSubsampling: "Yuv420",
      stripMetadata: true,
      resize: { type: "none" },
      resizeAlgorithm: "lanczos",
      lockAspectRatio: true,
      preventUpscale: false,
    });
    expect(formatOnlyOptions("png", 80).lossless).toBe(true);
  });
});
