import { Image as ImageIcon } from "lucide-react";
import { useState } from "react";
import { thumbnailSrc } from "../bridge";
import "./ImageThumbnail.css";

export interface ImageThumbnailProps {
  /** Local path of the image; the page loads it through the shell's asset address. */
  path: string;
  /** Alternative text; empty for a thumbnail beside a text that names the file. */
  alt: string;
  /** Edge of the square in pixels. */
  size: number;
}

/**
 * A square picture of a local image, cropped to fill; loaded only once it scrolls near the
 * view. It is a small rendition made natively for the drawn size, never the photo itself,
 * so a list of photos costs what its thumbnails cost. A picture that cannot be shown (a
 * file outside the folders the shell serves, one that does not decode) becomes a picture
 * icon instead of a broken image.
 */
export function ImageThumbnail({ path, alt, size }: ImageThumbnailProps) {
  const [failedPath, setFailedPath] = useState<string | null>(null);
  if (failedPath === path) {
    const name = alt === "" ? { "aria-hidden": true } : { role: "img", "aria-label": alt };
    return (
      <div className="image-thumbnail is-missing" {...name} style={{ width: size, height: size }}>
        <ImageIcon size={Math.round(size / 3)} aria-hidden="true" />
      </div>
    );
  }
  return (
    <img
      className="image-thumbnail"
      src={thumbnailSrc(path, size * (window.devicePixelRatio || 1))}
      alt={alt}
      width={size}
      height={size}
      loading="lazy"
      decoding="async"
      draggable={false}
      onError={() => setFailedPath(path)}
    />
  );
}
