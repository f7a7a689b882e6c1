import { Image as ImageIcon, X, Zap } from "lucide-react";
import { useCallback, useState } from "react";
import { ImageThumbnail } from "../../components/ImageThumbnail";
import { Spinner } from "../../components/Spinner";
import { useWindowDragDrop } from "../../hooks/useWindowDragDrop";
import { formatBytes } from "../../lib/format";
import { LOAD_FILE_EVENT, OPEN_FILE_EVENT, type LoadFileDetail } from "../../pageEvents";
import { useImageStore } from "../../stores/imageStore";
import type { ImageInfo } from "../../types/records";
import { useImageLoader } from "./useImageLoader";
import { usePageEvent } from "./usePageEvent";
import "./DropZone.css";

/** The drop area: an empty drop field, or the card of the loaded image. */
export function DropZone() {
  const image = useImageStore((state) => state.currentImage);
  const setCurrentImage = useImageStore((state) => state.setCurrentImage);
  const { decoding, load, browse } = useImageLoader();
  const [dragging, setDragging] = useState(false);

  const onDrop = useCallback(
    (paths: string[]) => {
      setDragging(false);
      void load(paths[0]);
    },
    [load],
  );
  const onEnter = useCallback(() => setDragging(true), []);
  const onLeave = useCallback(() => setDragging(false), []);
  useWindowDragDrop(onDrop, onEnter, onLeave);

  usePageEvent(OPEN_FILE_EVENT, () => void browse());
  usePageEvent(LOAD_FILE_EVENT, (event) => {
    const path = (event as CustomEvent<Partial<LoadFileDetail> | null>).detail?.path;
    if (typeof path === "string") void load(path);
  });

  if (image !== null) {
    return <LoadedCard image={image} decoding={decoding} onClear={() => setCurrentImage(null)} onBrowse={browse} />;
  }
  return <EmptyField dragging={dragging} decoding={decoding} onBrowse={browse} />;
}

function EmptyField({ dragging, decoding, onBrowse }: { dragging: boolean; decoding: boolean; onBrowse: () => void }) {
  if (decoding) {
    return (
      <section className="convert-drop convert-drop-field" aria-label="Image drop area">
        <div className="convert-drop-content" role="status" aria-live="polite">
          <Spinner size={40} />
          <p className="convert-drop-title">Decoding image…</p>
          <p className="convert-drop-hint">Large files may take a few seconds</p>
        </div>
      </section>
    );
  }
  if (dragging) {
    return (
      <section className="convert-drop convert-drop-field is-dragging" aria-label="Image drop area">
        <div className="convert-drop-content">
          <Zap size={44} aria-hidden="true" />
          <p className="convert-drop-title">DROP IT!</p>
        </div>
      </section>
    );
  }
  return (
    <section className="convert-drop convert-drop-field" aria-label="Image drop area">
      <div className="convert-drop-content">
        <ImageIcon size={40} aria-hidden="true" />
        <p className="convert-drop-title">Drop your image here!</p>
        <p className="convert-drop-or">or</p>
        <button type="button" className="btn-primary" onClick={onBrowse}>
          BROWSE FILES
        </button>
        <p className="convert-drop-hint">PNG, JPG, WebP, GIF, BMP, TIFF</p>
      </div>
    </section>
  );
}

interface LoadedCardProps {
  image: ImageInfo;
  decoding: boolean;
  onClear: () => void;
  onBrowse: () => void;
}

function LoadedCard({ image, decoding, onClear, onBrowse }: LoadedCardProps) {
  return (
    <section className="convert-drop convert-drop-card" aria-label="Loaded image">
      <ImageThumbnail path={image.path} alt={image.name} size={144} />
      <div className="convert-drop-facts">
        <h2 className="convert-drop-name" title={image.name}>
          {image.name}
        </h2>
        <dl>
          <dt>Size:</dt>
          <dd>{`${image.width}x${image.height}`}</dd>
          <dt>File:</dt>
          <dd>{formatBytes(image.size)}</dd>
          <dt>Format:</dt>
          <dd>{image.format.toUpperCase()}</dd>
          <dt>Color:</dt>
          <dd>{`${image.bitDepth}-bit${image.hasAlpha ? " +Alpha" : ""}`}</dd>
        </dl>
        <button type="button" className="btn-secondary convert-drop-change" aria-label="Browse for a different image" onClick={onBrowse}>
          Change
        </button>
      </div>
      <button type="button" className="icon-button convert-drop-clear" aria-label="Clear current image" title="Clear" onClick={onClear}>
        <X size={18} aria-hidden="true" />
      </button>
      {decoding && (
        <div className="convert-drop-overlay" role="status" aria-live="polite">
          <Spinner size={32} />
          <p>Decoding new image…</p>
        </div>
      )}
    </section>
  );
}
