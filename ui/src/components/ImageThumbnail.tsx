import { convertFileSrc } from "../bridge";
import "./ImageThumbnail.css";

export interface ImageThumbnailProps {
  /** Local path of the image; the page loads it through the shell's asset address. */
  path: string;
  alt: string;
  /** Edge of the square in pixels. */
  size: number;
}

/** A square picture of a local image, cropped to fill. */
export function ImageThumbnail({ path, alt, size }: ImageThumbnailProps) {
  return (
    <img className="image-thumbnail" src={convertFileSrc(path)} alt={alt} width={size} height={size} draggable={false} />
  );
}
