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
          <img
            className="convert-preview-picture"
            src={mode === "preview" && convertedUrl !== null ? convertedUrl : originalUrl}
            alt={name}
            draggable={false}
          />
        )}
      </div>
    </div>
  );
}
