// The native side's built-in presets and macros, as get_presets and get_macros answer them,
// for the browser tests of the views that list them.
import { DEFAULT_OPTIONS } from "../src/stores/defaults";
import type { ConversionOptions, ConversionPreset, Macro } from "../src/types/records";

const options = (changes: Partial<ConversionOptions>): ConversionOptions => ({ ...DEFAULT_OPTIONS, ...changes });

export const BUILTIN_PRESETS: ConversionPreset[] = [
  ["Web Optimized", "Balanced quality and size for web use", options({ quality: 75, speed: 6, stripMetadata: true })],
  ["High Quality", "Maximum quality with larger file sizes", options({ quality: 90 })],
  ["Maximum Compression", "Smallest file size possible", options({ quality: 50, speed: 6, stripMetadata: true })],
  ["WebP Compatible", "Wide browser support", options({ format: "webp", stripMetadata: true })],
  ["PNG Lossless", "No quality loss (larger files)", options({ format: "png", quality: 100, lossless: true })],
  ["JPEG Universal", "Maximum compatibility", options({ format: "jpg", quality: 85, stripMetadata: true })],
  [
    "Social Media",
    "Optimized for social media platforms",
    options({ speed: 6, stripMetadata: true, resize: { type: "fitWithin", max_width: 1080, max_height: 1080 } }),
  ],
].map(([name, description, opts]) => ({ name, description, options: opts, isBuiltin: true }) as ConversionPreset);

export const BUILTIN_MACROS: Macro[] = [
  {
    name: "Web 1920",
    description: "Cap to 1920px on longest dim, AVIF q=80, suffix _web",
    options: options({ speed: 6, stripMetadata: true, resize: { type: "fitWithin", max_width: 1920, max_height: 1920 } }),
    outputDir: null,
    filenameSuffix: "_web",
    isBuiltin: true,
  },
  {
    name: "Thumbnail 400",
    description: "Resize to 400px wide, WebP q=75, suffix _thumb",
    options: options({ format: "webp", quality: 75, stripMetadata: true, resize: { type: "width", width: 400 } }),
    outputDir: null,
    filenameSuffix: "_thumb",
    isBuiltin: true,
  },
  {
    name: "Lossless PNG",
    description: "Re-encode as lossless PNG, preserve metadata, suffix _lossless",
    options: options({ format: "png", quality: 100, lossless: true }),
    outputDir: null,
    filenameSuffix: "_lossless",
    isBuiltin: true,
  },
];
