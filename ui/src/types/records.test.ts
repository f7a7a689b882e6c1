// @vitest-environment node
// The native side reads and writes the same fixture files byte for byte
// (tests/records/record_fixtures_test.cpp); here each file is held against
// the page's type of that record. The shapes below are checked by tsc
// against the types (every key, no other key, kinds the type allows) and
// at run time against the files (the same keys, values of those kinds).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";
import type {
  AppSettings,
  BatchConversionRequest,
  BatchResult,
  ConversionOptions,
  ConversionPreset,
  ConversionProgress,
  ConversionResult,
  FailedConversion,
  ImageInfo,
  Macro,
  MultiSizeRequest,
  SizeEstimate,
  SizeSpec,
  UpdateCheckResult,
  WatchConfig,
  WatchEvent,
  WatchStatus,
} from "./records";

const fixtures = join(import.meta.dirname, "../../../tests/fixtures/records");

type Kind = "string" | "number" | "boolean" | "null" | "array" | "object";
type KindOf<V> = V extends string
  ? "string"
  : V extends number
    ? "number"
    : V extends boolean
      ? "boolean"
      : V extends null
        ? "null"
        : V extends readonly unknown[]
          ? "array"
          : V extends object
            ? "object"
            : never;
/** Every key of T with the kinds its JSON value may take, or the shape of a nested record. */
type Shape<T> = {
  readonly [K in keyof T]-?: readonly KindOf<Exclude<T[K], undefined>>[] | Shape<NonNullable<T[K]>>;
};

function kindOf(value: unknown): Kind {
  if (value === null) return "null";
  if (Array.isArray(value)) return "array";
  return typeof value as Kind;
}

/** Where `value` departs from `shape`: keys missing or extra, values of another kind. */
function departures(value: unknown, shape: Shape<object>, at = ""): string[] {
  if (kindOf(value) !== "object") return [`${at || "the record"} is not an object`];
  const record = value as Record<string, unknown>;
  const entries = Object.entries(shape) as [string, readonly Kind[] | Shape<object>][];
  const missing = entries.filter(([key]) => !(key in record)).map(([key]) => `${at}${key} missing`);
  const extra = Object.keys(record)
    .filter((key) => !(key in shape))
    .map((key) => `${at}${key} not in the page's type`);
  const wrong = entries
    .filter(([key]) => key in record)
    .flatMap(([key, expected]) =>
      Array.isArray(expected)
        ? expected.includes(kindOf(record[key]))
          ? []
          : [`${at}${key} is ${kindOf(record[key])}, the type allows ${expected.join(" or ")}`]
        : departures(record[key], expected as Shape<object>, `${at}${key}.`),
    );
  return [...missing, ...extra, ...wrong];
}

const options: Shape<ConversionOptions> = {
  format: ["string"],
  quality: ["number"],
  speed: ["number"],
  lossless: ["boolean"],
  chromaSubsampling: ["string"],
  stripMetadata: ["boolean"],
  resize: ["object"],
  resizeAlgorithm: ["string"],
  lockAspectRatio: ["boolean"],
  preventUpscale: ["boolean"],
};
const size: Shape<SizeSpec> = {
  name: ["string"],
  width: ["number", "null"],
  height: ["number", "null"],
  suffix: ["string"],
  quality: ["number", "null"],
};
const result: Shape<ConversionResult> = {
  outputPath: ["string"],
  originalSize: ["number"],
  newSize: ["number"],
  reductionPercent: ["number"],
  width: ["number"],
  height: ["number"],
  durationMs: ["number"],
};
const failure: Shape<FailedConversion> = { path: ["string"], error: ["string"] };
const watchEvent = {
  inputPath: ["string"],
  kind: ["string"],
} as const;

const cases: [file: string, shape: Shape<object>][] = [
  ["conversion_options.json", options],
  ["size_spec.json", size],
  [
    "batch_conversion_request.json",
    {
      inputPaths: ["array"],
      outputDir: ["string"],
      options,
      filenamePattern: ["string", "null"],
      skipExisting: ["boolean"],
      preserveStructure: ["boolean"],
    } satisfies Shape<BatchConversionRequest>,
  ],
  [
    "multi_size_request.json",
    { inputPath: ["string"], outputDir: ["string"], options, sizes: ["array"] } satisfies Shape<MultiSizeRequest>,
  ],
  [
    "watch_config.json",
    { watchDir: ["string"], outputDir: ["string"], options, recursive: ["boolean"] } satisfies Shape<WatchConfig>,
  ],
  ["conversion_result.json", result],
  ["failed_conversion.json", failure],
  [
    "batch_result.json",
    {
      successful: ["array"],
      failed: ["array"],
      totalOriginalSize: ["number"],
      totalNewSize: ["number"],
      totalBytesSaved: ["number"],
      totalDurationMs: ["number"],
    } satisfies Shape<BatchResult>,
  ],
  [
    "conversion_progress.json",
    {
      currentFile: ["string"],
      currentIndex: ["number"],
      totalFiles: ["number"],
      percent: ["number"],
      status: ["string"],
      bytesSaved: ["number"],
    } satisfies Shape<ConversionProgress>,
  ],
  [
    "conversion_preset.json",
    { name: ["string"], description: ["string"], options, isBuiltin: ["boolean"] } satisfies Shape<ConversionPreset>,
  ],
  [
    "macro.json",
    {
      name: ["string"],
      description: ["string"],
      options,
      outputDir: ["string", "null"],
      filenameSuffix: ["string"],
      isBuiltin: ["boolean"],
    } satisfies Shape<Macro>,
  ],
  [
    "app_settings.json",
    {
      defaultOutputDir: ["string", "null"],
      defaultOptions: options,
      customPresets: ["array"],
      customMacros: ["array"],
      theme: ["string"],
      rememberWindowPosition: ["boolean"],
      windowPosition: ["array", "null"],
      windowSize: ["array", "null"],
      showNotifications: ["boolean"],
      playSoundOnComplete: ["boolean"],
      openFolderAfterConversion: ["boolean"],
      checkForUpdates: ["boolean"],
      recentDirectories: ["array"],
    } satisfies Shape<AppSettings>,
  ],
  [
    "image_info.json",
    {
      path: ["string"],
      name: ["string"],
      width: ["number"],
      height: ["number"],
      size: ["number"],
      format: ["string"],
      hasAlpha: ["boolean"],
      bitDepth: ["number"],
    } satisfies Shape<ImageInfo>,
  ],
  [
    "size_estimate.json",
    {
      estimatedSize: ["number"],
      estimatedReduction: ["number"],
      outputWidth: ["number"],
      outputHeight: ["number"],
    } satisfies Shape<SizeEstimate>,
  ],
  [
    "watch_status.json",
    {
      watchDir: ["string"],
      outputDir: ["string"],
      recursive: ["boolean"],
      processedCount: ["number"],
      errorCount: ["number"],
    } satisfies Shape<WatchStatus>,
  ],
  [
    "watch_event_success.json",
    { ...watchEvent, outputPath: ["string"], bytesSaved: ["number"] } satisfies Shape<
      Extract<WatchEvent, { kind: "success" }>
    >,
  ],
  [
    "watch_event_skipped.json",
    { ...watchEvent, reason: ["string"] } satisfies Shape<Extract<WatchEvent, { kind: "skipped" }>>,
  ],
  [
    "watch_event_error.json",
    { ...watchEvent, error: ["string"] } satisfies Shape<Extract<WatchEvent, { kind: "error" }>>,
  ],
  [
    "update_check_result.json",
    {
      available: ["boolean"],
      currentVersion: ["string"],
      newVersion: ["string", "null"],
      releaseNotes: ["string", "null"],
      releaseDate: ["string", "null"],
    } satisfies Shape<UpdateCheckResult>,
  ],
];

it.each(cases)("%s has the keys and kinds of the page's type", (file, shape) => {
  const record: unknown = JSON.parse(readFileSync(join(fixtures, file), "utf8"));
  expect(departures(record, shape)).toEqual([]);
});

it("each watch event fixture carries the kind its file names", () => {
  for (const kind of ["success", "skipped", "error"] as const) {
    const event = JSON.parse(readFileSync(join(fixtures, `watch_event_${kind}.json`), "utf8")) as WatchEvent;
    expect(event.kind).toBe(kind);
  }
});
