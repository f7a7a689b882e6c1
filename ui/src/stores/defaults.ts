import type { ConversionOptions } from "../types/records";

/** Same values as the native defaults of ConversionOptions. */
export const DEFAULT_OPTIONS: ConversionOptions = {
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
};
