// One conversion of the convert view, from the button or Ctrl+S to the result box, the
// header's counters and the history.
import { converterApi } from "../../api/converterApi";
import { convertFileSrc } from "../../bridge";
import { mapErrorMessage } from "../../lib/errors";
import { randomUuid } from "../../lib/uuid";
import { useConversionStore } from "../../stores/conversionStore";
import type { HistoryEntry } from "../../stores/historyStore";
import { useHistoryStore } from "../../stores/historyStore";
import { useImageStore } from "../../stores/imageStore";
import { useSettingsStore } from "../../stores/settingsStore";
import { useUiStore } from "../../stores/uiStore";
import type { ConversionResult, ImageInfo, OutputFormat } from "../../types/records";
import { resolveOutputPath } from "./outputPath";

export function singleHistoryEntry(image: ImageInfo, format: OutputFormat, result: ConversionResult): HistoryEntry {
  return {
    id: randomUuid(),
    timestamp: Date.now(),
    inputPath: image.path,
    inputName: image.name,
    outputPath: result.outputPath,
    outputFormat: format,
    originalSize: result.originalSize,
    newSize: result.newSize,
    reductionPercent: result.reductionPercent,
    width: result.width,
    height: result.height,
    durationMs: result.durationMs,
    type: "single",
  };
}

/**
 * The address under which the preview shows the output. Each conversion gets its own
 * address, so converting again to the same file shows the new picture, not the cached one;
 * the native side serves the path and ignores the query.
 */
function comparisonAddress(outputPath: string): string {
  return `${convertFileSrc(outputPath)}?v=${Date.now()}`;
}

/**
 * Converts the loaded image. The image, its facts, the options and the settings are taken
 * as they are when the run starts: an image loaded while it runs changes none of the
 * history entry, the counters or the comparison.
 */
export async function runConversion(): Promise<void> {
  const conversion = useConversionStore.getState();
  const image = useImageStore.getState().currentImage;
  if (image === null || conversion.isConverting) return;
  const options = conversion.options;
  const settings = useSettingsStore.getState().settings;

  conversion.setIsConverting(true);
  conversion.setError(null);
  conversion.setLastResult(null);
  try {
    const output = await resolveOutputPath(image.path, options.format, settings);
    if (output === null) return;
    const outputPath = output.path;
    const result = await converterApi.convertImage(image.path, outputPath, options, output.namedByProgram);

    conversion.setLastResult(result);
    const images = useImageStore.getState();
    if (images.currentImage?.path === image.path) images.setComparisonUrl(comparisonAddress(outputPath));
    const saved = result.originalSize - result.newSize;
    if (saved > 0) useUiStore.getState().addSessionStats(saved, 1);
    useHistoryStore.getState().addEntry(singleHistoryEntry(image, options.format, result));
    if (settings?.openFolderAfterConversion === true) {
      converterApi.openPath(outputPath).catch((error) => console.error("Failed to open output folder:", error));
    }
  } catch (error) {
    console.error("Conversion failed:", error);
    conversion.setError(mapErrorMessage(error));
  } finally {
    conversion.setIsConverting(false);
  }
}

export function cancelConversion(): void {
  converterApi
    .cancelConversion()
    .catch((error) => console.debug("Cancel returned an error (likely already finished):", error));
}

export function openOutputFolder(outputPath: string): void {
  converterApi.openPath(outputPath).catch((error) => console.warn("Failed to open output folder:", error));
}
