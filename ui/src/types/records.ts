// Records exchanged with the native commands, with their native JSON key names.

export type OutputFormat = "avif" | "webp" | "png" | "jpg";
export type ChromaSubsampling = "Yuv444" | "Yuv422" | "Yuv420";
export type ResizeAlgorithm = "nearest" | "bilinear" | "bicubic" | "lanczos";

export type ResizeMode =
  | { type: "none" }
  | { type: "percentage"; value: number }
  | { type: "exact"; width: number; height: number }
  | { type: "fitWithin"; max_width: number; max_height: number }
  | { type: "width"; width: number }
  | { type: "height"; height: number }
  | { type: "cover"; width: number; height: number };

export interface ConversionOptions {
  format: OutputFormat;
  quality: number;
  speed: number;
  lossless: boolean;
  chromaSubsampling: ChromaSubsampling;
  stripMetadata: boolean;
  resize: ResizeMode;
  resizeAlgorithm: ResizeAlgorithm;
  lockAspectRatio: boolean;
  preventUpscale: boolean;
}

export interface ConversionResult {
  outputPath: string;
  originalSize: number;
  newSize: number;
  reductionPercent: number;
  width: number;
  height: number;
  durationMs: number;
}

export interface FailedConversion {
  path: string;
  error: string;
}

export interface BatchResult {
  successful: ConversionResult[];
  failed: FailedConversion[];
  totalOriginalSize: number;
  totalNewSize: number;
  totalBytesSaved: number;
  totalDurationMs: number;
}

export interface ConversionProgress {
  currentFile: string;
  currentIndex: number;
  totalFiles: number;
  percent: number;
  status: string;
  bytesSaved: number;
}

export interface SizeSpec {
  name: string;
  width?: number | null;
  height?: number | null;
  suffix: string;
  quality?: number | null;
}

export interface BatchConversionRequest {
  inputPaths: string[];
  outputDir: string;
  options: ConversionOptions;
  filenamePattern?: string | null;
  skipExisting?: boolean;
  preserveStructure?: boolean;
}

export interface MultiSizeRequest {
  inputPath: string;
  outputDir: string;
  options: ConversionOptions;
  sizes: SizeSpec[];
}

export interface WatchConfig {
  watchDir: string;
  outputDir: string;
  options: ConversionOptions;
  recursive?: boolean;
}

export interface ConversionPreset {
  name: string;
  description: string;
  options: ConversionOptions;
  isBuiltin?: boolean;
}

export interface Macro {
  name: string;
  description: string;
  options: ConversionOptions;
  outputDir?: string | null;
  filenameSuffix?: string;
  isBuiltin?: boolean;
}

export type Theme = "system" | "light" | "dark";

export interface AppSettings {
  defaultOutputDir?: string | null;
  defaultOptions: ConversionOptions;
  customPresets: ConversionPreset[];
  customMacros?: Macro[];
  theme?: Theme;
  rememberWindowPosition?: boolean;
  windowPosition?: [number, number] | null;
  windowSize?: [number, number] | null;
  showNotifications?: boolean;
  playSoundOnComplete?: boolean;
  openFolderAfterConversion?: boolean;
  checkForUpdates?: boolean;
  recentDirectories?: string[];
}

export interface ImageInfo {
  path: string;
  name: string;
  width: number;
  height: number;
  size: number;
  format: string;
  hasAlpha: boolean;
  bitDepth: number;
}

export interface SizeEstimate {
  estimatedSize: number;
  estimatedReduction: number;
  outputWidth: number;
  outputHeight: number;
}

export interface WatchStatus {
  watchDir: string;
  outputDir: string;
  recursive: boolean;
  processedCount: number;
  errorCount: number;
}

export type WatchEvent =
  | { kind: "success"; inputPath: string; outputPath: string; bytesSaved: number }
  | { kind: "skipped"; inputPath: string; reason: string }
  | { kind: "error"; inputPath: string; error: string };

export interface UpdateCheckResult {
  available: boolean;
  currentVersion: string;
  newVersion: string | null;
  releaseNotes: string | null;
  releaseDate: string | null;
}

/** get_session_stats answers a pair: bytes saved, files converted. */
export type SessionStats = [number, number];
