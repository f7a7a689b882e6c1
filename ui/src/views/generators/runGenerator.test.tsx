import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useConversionStore } from "../../stores/conversionStore";
import { installFakeBridge, removeFakeBridge } from "../../testing/unitFakeBridge";
import { runGenerator, socialOptions, targetOutputPath, webAssetOptions } from "./runGenerator";
import { SOCIAL_SIZES, targetsOf, WEB_ASSETS } from "./targets";
import { useGeneratorRun } from "./useGeneratorRun";

afterEach(() => {
  removeFakeBridge();
  useConversionStore.setState({ progress: null });
});

const logo = WEB_ASSETS.find((t) => t.name === "logo-64")!;

describe("output paths", () => {
  it.each([
    ["/home/me/out", "/home/me/out/logo-64.png"],
    ["/home/me/out/", "/home/me/out/logo-64.png"],
    ["/home/me/out//", "/home/me/out/logo-64.png"],
    ["C:\\out\\", "C:\\out/logo-64.png"],
    ["C:\\", "C:/logo-64.png"],
    ["/", "/logo-64.png"],
  ])("%s", (folder, path) => {
    expect(targetOutputPath(folder, logo)).toBe(path);
  });
});

describe("options per target", () => {
  it("cover-resizes to the target, lossless PNG at 100 and JPEG at 85 for web assets, 90 for social", () => {
    const og = WEB_ASSETS.find((t) => t.name === "og-image")!;
    expect(webAssetOptions(logo)).toEqual({
      format: "png",
      quality: 100,
      speed: 4,
      lossless: true,
      chromaSubsampling: "Yuv420",
      stripMetadata: true,
      resize: { type: "cover", width: 64, height: 64 },
      resizeAlgorithm: "lanczos",
      lockAspectRatio: false,
      preventUpscale: false,
    });
    expect(webAssetOptions(og)).toMatchObject({ format: "jpg", quality: 85, lossless: false });
    const avatar = SOCIAL_SIZES.find((t) => t.name === "discord-avatar")!;
    expect(socialOptions(avatar)).toEqual({ ...webAssetOptions(logo), quality: 90, lossless: false, resize: { type: "cover", width: 128, height: 128 } });
  });
});

describe("a run", () => {
  it("converts one target at a time in order, records a failure and goes on, mirroring progress", async () => {
    const targets = targetsOf(WEB_ASSETS, "Open Graph").concat(targetsOf(WEB_ASSETS, "PWA"));
    const seen: Array<{ output: unknown; inFlight: number; progress: unknown }> = [];
    let inFlight = 0;
    const fake = installFakeBridge({
      async convert_image(args) {
        inFlight++;
        seen.push({ output: args.outputPath, inFlight, progress: useConversionStore.getState().progress });
        await new Promise((resolve) => setTimeout(resolve, 1));
        inFlight--;
        if (String(args.outputPath).endsWith("twitter-card.jpg")) throw "Failed to write output file: disk full";
        return { outputPath: args.outputPath };
      },
    });
    const { result } = renderHook(() => useGeneratorRun());
    await act(() => runGenerator(targets, "/in/photo.png", "/out/", webAssetOptions, result.current));

    expect(fake.invoked("convert_image").map((a) => a.inputPath)).toEqual(Array(4).fill("/in/photo.png"));
    // The generator names each file in the chosen folder: a link there is refused.
    expect(fake.invoked("convert_image").every((a) => a.outputNamedByProgram === true)).toBe(true);
    expect(seen.map((s) => s.output)).toEqual([
      "/out/og-image.jpg",
      "/out/twitter-card.jpg",
      "/out/pwa-maskable-192.png",
      "/out/pwa-maskable-512.png",
    ]);
    expect(seen.every((s) => s.inFlight === 1)).toBe(true);
    expect(seen[1].progress).toEqual({
      currentFile: "twitter-card",
      currentIndex: 2,
      totalFiles: 4,
      percent: 50,
      status: "Processing",
      bytesSaved: 0,
    });
    expect(result.current.status).toEqual({
      isGenerating: false,
      current: 4,
      total: 4,
      currentFile: "",
      completed: ["og-image", "pwa-maskable-192", "pwa-maskable-512"],
      errors: ["twitter-card: Failed to write output file: disk full"],
    });
    expect(useConversionStore.getState().progress).toBeNull();
  });

  it("a new run starts from the initial state; reset clears everything", async () => {
    installFakeBridge({ convert_image: () => ({}) });
    const { result } = renderHook(() => useGeneratorRun());
    const discord = targetsOf(SOCIAL_SIZES, "Discord");
    await act(() => runGenerator(discord, "/a.png", "/o", socialOptions, result.current));
    await act(() => runGenerator(discord.slice(0, 1), "/a.png", "/o", socialOptions, result.current));
    expect(result.current.status.completed).toEqual(["discord-avatar"]);
    expect(result.current.status.total).toBe(1);
    act(() => result.current.beginAsset(1, "discord-avatar"));
    act(() => result.current.reset());
    expect(result.current.status).toMatchObject({ current: 0, total: 0, completed: [], currentFile: "" });
    expect(useConversionStore.getState().progress).toBeNull();
  });
});
