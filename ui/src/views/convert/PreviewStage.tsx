import { useEffect, useRef, useState } from "react";
import { ReactCompareSlider, ReactCompareSliderImage } from "react-compare-slider";
import { Spinner } from "../../components/Spinner";
import { PictureUnavailable } from "./PictureUnavailable";
import { pictureSize, type Room } from "./pictureSize";
import type { PreviewMode } from "./PreviewToolbar";

export interface PreviewStageProps {
  /** "original" whenever there is no converted output. */
  mode: PreviewMode;
  /** File name of the loaded image, for the pictures' alternative texts. */
  name: string;
  /** The loaded image's path and format, for the reason shown when it cannot be drawn. */
  originalPath: string;
  originalFormat: string;
  originalUrl: string;
  convertedUrl: string | null;
  zoom: number;
}

type PictureState = { status: "loading" } | { status: "ready"; natural: Room } | { status: "failed" };
const LOADING: PictureState = { status: "loading" };

/** Where a picture that cannot be drawn says so, when no picture gives the frame its size. */
const UNAVAILABLE_ROOM: Room = { width: 480, height: 300 };

/**
 * A scrolling checkerboard with one framed picture in the middle, drawn at its own pixel
 * size scaled by the zoom; a picture larger than the stage can be scrolled to every edge.
 * Until the pictures of the current address have loaded only a spinner shows, never the
 * previous image under the new name. Compare draws both pictures upright in the frame of
 * the original, so both halves show the same part of the scene.
 */
export function PreviewStage({ mode, name, originalPath, originalFormat, originalUrl, convertedUrl, zoom }: PreviewStageProps) {
  const stage = useRef<HTMLDivElement>(null);
  // Keyed by address: a state left by another address never stands for the current one.
  const [pictures, setPictures] = useState<Record<string, PictureState>>({});
  const stateOf = (src: string) => pictures[src] ?? LOADING;
  const loaded = (src: string) => (event: React.SyntheticEvent<HTMLImageElement>) => {
    const img = event.currentTarget;
    setPictures((all) => ({ ...all, [src]: { status: "ready", natural: { width: img.naturalWidth, height: img.naturalHeight } } }));
  };
  const failed = (src: string) => () => setPictures((all) => ({ ...all, [src]: { status: "failed" } }));

  const comparing = mode === "compare" && convertedUrl !== null;
  const single = mode === "preview" && convertedUrl !== null ? convertedUrl : originalUrl;
  const shown = comparing ? [originalUrl, convertedUrl] : [single];
  const states = shown.map(stateOf);
  const loading = states.some((state) => state.status === "loading");
  const measured = states.find((state) => state.status === "ready");
  const size = measured?.status === "ready" ? pictureSize(measured.natural, zoom) : UNAVAILABLE_ROOM;

  // Zooming, or a new picture, puts the middle of the picture in the middle of the stage.
  const readyKey = loading ? "" : shown.join(" ");
  useEffect(() => {
    const element = stage.current;
    if (!element) return;
    element.scrollLeft = (element.scrollWidth - element.clientWidth) / 2;
    element.scrollTop = (element.scrollHeight - element.clientHeight) / 2;
  }, [zoom, readyKey]);

  const unavailable = (src: string, alt: string, side?: "left" | "right") => (
    <PictureUnavailable
      alt={alt}
      path={src === originalUrl ? originalPath : null}
      format={src === originalUrl ? originalFormat : null}
      src={src}
      side={side}
    />
  );
  const picture = (src: string, alt: string) =>
    stateOf(src).status === "failed" ? (
      unavailable(src, alt)
    ) : (
      <img key={src} className="convert-preview-picture" src={src} alt={alt} draggable={false} onLoad={loaded(src)} onError={failed(src)} />
    );
  const half = (src: string, alt: string, side: "left" | "right") =>
    stateOf(src).status === "failed" ? (
      unavailable(src, alt, side)
    ) : (
      <ReactCompareSliderImage
        key={src}
        className="convert-compare-picture"
        src={src}
        alt={alt}
        style={{ objectFit: "contain" }}
        onLoad={loaded(src)}
        onError={failed(src)}
      />
    );

  return (
    <div className="convert-preview-view">
      <div ref={stage} className="convert-preview-stage" aria-busy={loading}>
        {loading && (
          <div className="convert-preview-loading">
            <Spinner size={40} label="Loading picture" />
          </div>
        )}
        <div
          className={`convert-preview-frame${loading ? " is-loading" : ""}`}
          style={loading ? undefined : { width: size.width, height: size.height }}
        >
          {comparing ? (
            <ReactCompareSlider
              className="convert-compare-slider"
              itemOne={half(originalUrl, `${name} (original)`, "left")}
              itemTwo={half(convertedUrl, `${name} (converted)`, "right")}
              keyboardIncrement="5%"
            />
          ) : (
            picture(single, name)
          )}
        </div>
      </div>
      {/* Over the stage's corners rather than the picture's, which a real-size photo scrolls away. */}
      {comparing && !loading && (
        <>
          <span className="convert-compare-label is-left">Original</span>
          <span className="convert-compare-label is-right">Converted</span>
        </>
      )}
    </div>
  );
}
