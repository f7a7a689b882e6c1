import { Image as ImageIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { ReactCompareSlider, ReactCompareSliderImage } from "react-compare-slider";
import { pictureSize, type Room } from "./pictureSize";
import type { PreviewMode } from "./PreviewToolbar";

export interface PreviewStageProps {
  /** "original" whenever there is no converted output. */
  mode: PreviewMode;
  /** File name of the loaded image, for the pictures' alternative texts. */
  name: string;
  originalUrl: string;
  convertedUrl: string | null;
  /** The loaded image's pixel size. */
  width: number;
  height: number;
  zoom: number;
}

/**
 * A scrolling checkerboard with one framed picture in the middle, scaled by the zoom
 * around its centre. At 100% a picture larger than the stage is shown whole; a zoomed
 * picture larger than the stage can be scrolled to every edge.
 */
export function PreviewStage({ mode, name, originalUrl, convertedUrl, width, height, zoom }: PreviewStageProps) {
  const stage = useRef<HTMLDivElement>(null);
  const [room, setRoom] = useState<Room | null>(null);

  useLayoutEffect(() => {
    const element = stage.current;
    if (!element) return;
    const measure = () => setRoom({ width: element.clientWidth, height: element.clientHeight });
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Zooming keeps the middle of the picture in the middle of the stage.
  useEffect(() => {
    const element = stage.current;
    if (!element) return;
    element.scrollLeft = (element.scrollWidth - element.clientWidth) / 2;
    element.scrollTop = (element.scrollHeight - element.clientHeight) / 2;
  }, [zoom]);

  const size = pictureSize({ width, height }, room, zoom);
  return (
    <div ref={stage} className="convert-preview-stage">
      <div className="convert-preview-frame" style={{ width: size.width, height: size.height }}>
        {mode === "compare" && convertedUrl !== null ? (
          <>
            <ReactCompareSlider
              className="convert-compare-slider"
              itemOne={<ReactCompareSliderImage src={originalUrl} alt={`${name} (original)`} />}
              itemTwo={<ReactCompareSliderImage src={convertedUrl} alt={`${name} (converted)`} />}
              keyboardIncrement="5%"
            />
            <span className="convert-compare-label is-left">Original</span>
            <span className="convert-compare-label is-right">Converted</span>
          </>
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
