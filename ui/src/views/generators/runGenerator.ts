// One generator run: a convert_image per target, one at a time in table order.
import { converterApi } from "../../api/converterApi";
import { errorText } from "../../bridge";
import type { ConversionOptions } from "../../types/records";
import type { AssetTarget } from "./targets";
import type { GeneratorRunActions } from "./useGeneratorRun";

/** The folder without its trailing separators, then "/", the target's name and format. */
export function targetOutputPath(folder: string, target: AssetTarget): string {
  return `${folder.replace(/[/\\]+$/, "")}/${target.name}.${target.format}`;
}

const COVER_OPTIONS = {
  speed: 4,
  stripMetadata: true,
  chromaSubsampling: "Yuv420",
  resizeAlgorithm: "lanczos",
  lockAspectRatio: false,
  preventUpscale: false,
} as const;

/** Web assets: PNGs lossless at 100, JPEGs at 85. */
export function webAssetOptions(target: AssetTarget): ConversionOptions {
  const png = target.format === "png";
  return {
    ...COVER_OPTIONS,
    format: target.format,
    quality: png ? 100 : 85,
    lossless: png,
    resize: { type: "cover", width: target.width, height: target.height },
  };
}

export function socialOptions(target: AssetTarget): ConversionOptions {
  return {
    ...COVER_OPTIONS,
    format: target.format,
    quality: 90,
    lossless: false,
    resize: { type: "cover", width: target.width, height: target.height },
  };
}

/** A failing target is recorded and the run goes on with the next. */
export async function runGenerator(
  targets: readonly AssetTarget[],
  source: string,
  folder: string,
  optionsFor: (target: AssetTarget) => ConversionOptions,
  run: Omit<GeneratorRunActions, "reset">,
): Promise<void> {
  const list = [...targets];
  run.beginRun(list.length);
  for (const [index, target] of list.entries()) {
    run.beginAsset(index + 1, target.name);
    try {
      await converterApi.convertImage(source, targetOutputPath(folder, target), optionsFor(target), true);
      run.markCompleted(target.name);
    } catch (error) {
      run.markErrored(target.name, errorText(error));
    }
  }
  run.endRun();
}
