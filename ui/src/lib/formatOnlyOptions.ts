// The full option record for views that let the user choose only the format and the quality.
import type { ConversionOptions, OutputFormat } from "../types/records";

export function formatOnlyOptions(format: OutputFormat, quality: number): ConversionOptions {
  return {
    format,
    quality,
    speed: 6,
    lossless: format === "png",
    chromaSubsampling: "Yuv420",
    stripMetadata: true,
    resize: { type: "none" },
    resizeAlgorithm: "lanczos",
    lockAspectRatio: true,
    preventUpscale: false,
  };
}
