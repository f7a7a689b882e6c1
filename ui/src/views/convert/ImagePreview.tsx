import { Image as ImageIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { convertFileSrc } from "../../bridge";
import { useImageStore } from "../../stores/imageStore";
import { PreviewStage } from "./PreviewStage";
import { PreviewToolbar, type PreviewMode } from "./PreviewToolbar";
import "./ImagePreview.css";

export const MIN_ZOOM = 25;
export const MAX_ZOOM = 400;
export const ZOOM_STEP = 25;

/** The loaded image, its converted output, or both side by side under a divider. */
export function ImagePreview() {
  const image = useImageStore((state) => state.currentImage);
  const comparisonUrl = useImageStore((state) => state.comparisonUrl);
  const [mode, setMode] = useState<PreviewMode>("original");
  const [zoom, setZoom] = useState(100);
  const [fullscreen, setFullscreen] = useState(false);
  const block = useRef<HTMLElement>(null);

  // Leaving full screen with the web view's own key must not leave the button saying "Exit".
  useEffect(() => {
    const sync = () => {
      if (document.fullscreenElement === null) setFullscreen(false);
    };
    document.addEventListener("fullscreenchange", sync);
    return () => document.removeEventListener("fullscreenchange", sync);
  }, []);

  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch((error) => console.warn("Failed to leave full screen:", error));
      setFullscreen(false);
    } else {
      block.current?.requestFullscreen().catch((error) => console.warn("Failed to enter full screen:", error));
      setFullscreen(true);
    }
  };

  if (image === null) {
    return (
      <section className="convert-preview convert-preview-empty" aria-label="Image preview">
        <ImageIcon size={48} aria-hidden="true" />
        <p className="convert-preview-empty-title">No image selected</p>
        <p className="convert-preview-empty-hint">Drop an image or click Browse to get started</p>
      </section>
    );
  }

  return (
    <section ref={block} className="convert-preview" aria-label="Image preview">
      <PreviewToolbar
        mode={mode}
        onMode={setMode}
        converted={comparisonUrl !== null}
        zoom={zoom}
        onZoomOut={() => setZoom((z) => Math.max(MIN_ZOOM, z - ZOOM_STEP))}
        onZoomReset={() => setZoom(100)}
        onZoomIn={() => setZoom((z) => Math.min(MAX_ZOOM, z + ZOOM_STEP))}
        fullscreen={fullscreen}
        onFullscreen={toggleFullscreen}
      />
      <PreviewStage
        mode={comparisonUrl === null ? "original" : mode}
        name={image.name}
        originalPath={image.path}
        originalFormat={image.format}
        originalUrl={convertFileSrc(image.path)}
        convertedUrl={comparisonUrl}
        zoom={zoom}
      />
    </section>
  );
}
