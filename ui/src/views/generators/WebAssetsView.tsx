import { useState } from "react";
import { CategoryTabs } from "./CategoryTabs";
import { GeneratorPanel } from "./GeneratorPanel";
import { runGenerator, webAssetOptions } from "./runGenerator";
import { TargetGrid } from "./TargetGrid";
import { targetsOf, WEB_ASSET_CATEGORIES, WEB_ASSETS } from "./targets";
import { TipsBox } from "./TipsBox";
import { useGeneratorRun } from "./useGeneratorRun";
import { useSourceAndFolder } from "./useSourceAndFolder";
import "./generators.css";

const TIPS = [
  "Use a square image (at least 512x512 pixels) for best results",
  "PNG format preserves transparency for icons",
  "Add these to your site.webmanifest for PWA support",
  "Include browserconfig.xml for MS Tiles",
];

/** The 33 favicon, touch-icon, tile, app-icon, preview and logo files from one image. */
export function WebAssetsView() {
  const paths = useSourceAndFolder(
    "Select source image (use a large, square image for best results)",
    "Select output folder for web assets",
  );
  const { status, reset, ...run } = useGeneratorRun();
  const [shown, setShown] = useState<string>(WEB_ASSET_CATEGORIES[0]);

  const generate = () => {
    if (!paths.source || !paths.folder) return;
    void runGenerator(WEB_ASSETS, paths.source, paths.folder, webAssetOptions, run);
  };

  return (
    <section className="generator-view" aria-label="WEB ASSETS GENERATOR">
      <header className="generator-heading">
        <h1>WEB ASSETS GENERATOR</h1>
        <p>Generate all favicon, PWA, and app icon sizes for developers</p>
      </header>
      <GeneratorPanel
        paths={paths}
        status={status}
        reset={reset}
        generateLabel="Generate All Assets"
        onGenerate={generate}
      />
      <CategoryTabs
        categories={WEB_ASSET_CATEGORIES}
        targets={WEB_ASSETS}
        shown={shown}
        status={status}
        onShow={setShown}
      />
      <TargetGrid targets={targetsOf(WEB_ASSETS, shown)} status={status} activeTone="blue" />
      <TipsBox title="Tips for developers:" tips={TIPS} />
    </section>
  );
}
