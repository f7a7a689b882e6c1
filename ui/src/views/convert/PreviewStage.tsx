import { Image as ImageIcon } from "lucide-react";
import { useState } from "react";
import { ReactCompareSlider, ReactCompareSliderImage } from "react-compare-slider";
import type { PreviewMode } from "./PreviewToolbar";

export interface PreviewStageProps {
  /** "original" whenever there is no converted output. */
  mode: PreviewMode;
  /** File name of the loaded image, for the pictures' alternative texts. */
  name: string;
  originalUrl: string;
  convertedUrl: string | null;
  zoom: number;
}

/**
 * A scrolling checkerboard with one framed picture in the middle, scaled by the zoom.
 * A picture larger than the stage is shown whole at 100%; smaller ones at their own size.
 */
export function PreviewStage({ mode, name, originalUrl, convertedUrl, zoom }: PreviewStageProps) {
  return (
    <div className="convert-preview-stage">
      <div className="convert-preview-frame" style={{ transform: `scale(${zoom / 100})` }}>
        {mode === "compare" && convertedUrl !== null ? (
          <div className="convert-compare">
            {/* Sizes the slider box to the original's shape within the stage. */}
            <img className="convert-preview-picture convert-compare-sizer" src={originalUrl} alt="" aria-hidden="true" />
            <ReactCompareSlider
              className="convert-compare-slider"
              itemOne={<ReactCompareSliderImage src={originalUrl} alt={`${name} (original)`} />}
              itemTwo={<ReactCompareSliderImage src={convertedUrl} alt={`${name} (converted)`} />}
              keyboardIncrement="5%"
            />
            <span className="convert-compare-label is-left">Original</span>
            <span className="convert-compare-label is-right">Converted</span>
          </div>
        ) : (
          <StagePicture src={mode === "preview" && convertedUrl !== null ? convertedUrl : originalUrl} alt={name} />
        )}
      </div>
    </div>
  );
}

/**
 * The framed picture; one the web view cannot load (a file outside the folders the shell
 * serves) shows a picture icon in its frame instead of a broken image.
 */
function StagePicture({ src, alt }: { src: string; alt: string }) {
  const [failedSrc, setFailedSrc] = useState<string | null>(null);
  if (failedSrc === src) {
    return (
      <div className="convert-preview-picture convert-preview-missing" role="img" aria-label={alt}>
        <ImageIcon size={64} aria-hidden="true" />
      </div>
    );
  }
  return <img className="convert-preview-picture" src={src} alt={alt} draggable={false} onError={() => setFailedSrc(src)} />;
}
