import { useState } from "react";
import { CategoryTabs } from "./CategoryTabs";
import { GeneratorPanel } from "./GeneratorPanel";
import { PlatformPicker } from "./PlatformPicker";
import { allPlatforms, selectedTargets, togglePlatform } from "./platformSelection";
import { runGenerator, socialOptions } from "./runGenerator";
import { TargetGrid } from "./TargetGrid";
import { SOCIAL_PLATFORMS, SOCIAL_SIZES, targetsOf } from "./targets";
import { TipsBox } from "./TipsBox";
import { useGeneratorRun } from "./useGeneratorRun";
import { useSourceAndFolder } from "./useSourceAndFolder";
import "./generators.css";

const TIPS = [
  "Use a high-resolution image (at least 2560x1440) for best quality",
  "Images will be cropped/stretched to fit exact dimensions",
  "For best results, use images with the subject centered",
  "Profile images should have faces centered",
];

/** The sizes of the selected social platforms from one image. */
export function SocialMediaView() {
  const paths = useSourceAndFolder(
    "Select source image (use a high-resolution image for best results)",
    "Select output folder for social media images",
  );
  const { status, reset, ...run } = useGeneratorRun();
  const [shown, setShown] = useState<string>(SOCIAL_PLATFORMS[0]);
  const [selected, setSelected] = useState<string[]>(allPlatforms);
  const targets = selectedTargets(selected);

  const generate = () => {
    if (!paths.source || !paths.folder || targets.length === 0) return;
    void runGenerator(targets, paths.source, paths.folder, socialOptions, run);
  };

  return (
    <section className="generator-view" aria-label="SOCIAL MEDIA GENERATOR">
      <header className="generator-heading">
        <h1>SOCIAL MEDIA GENERATOR</h1>
        <p>Generate perfectly sized images for all your social platforms</p>
      </header>
      <PlatformPicker
        selected={selected}
        disabled={status.isGenerating}
        onToggle={(platform) => setSelected((s) => togglePlatform(s, platform))}
        onSelectAll={() => setSelected(allPlatforms())}
        onDeselectAll={() => setSelected([])}
      />
      <GeneratorPanel
        paths={paths}
        status={status}
        reset={reset}
        generateLabel={`Generate (${targets.length} sizes)`}
        generateDisabled={targets.length === 0}
        onGenerate={generate}
      />
      <CategoryTabs
        categories={SOCIAL_PLATFORMS}
        targets={SOCIAL_SIZES}
        shown={shown}
        status={status}
        dimmed={(platform) => !selected.includes(platform)}
        onShow={setShown}
      />
      {selected.includes(shown) ? (
        <TargetGrid targets={targetsOf(SOCIAL_SIZES, shown)} status={status} activeTone="pink" />
      ) : (
        <p className="generator-unselected">
          This platform is not selected. Enable it above to include in generation.
        </p>
      )}
      <TipsBox title="Tips for creators:" tips={TIPS} />
    </section>
  );
}
