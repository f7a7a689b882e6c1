import { ImageOff } from "lucide-react";
import { useEffect, useState } from "react";
import { assetPath, thumbnailSrc } from "../../bridge";
import { unavailableReason, type Unavailable } from "./unavailableReason";

export interface PictureUnavailableProps {
  /** Names the picture for assistive technology, as the picture's alternative text would. */
  alt: string;
  /** The address the web view could not draw. */
  src: string;
  /** The file's path and format when known; otherwise read from the address. */
  path: string | null;
  format: string | null;
  /** In Compare, the half of the frame the text belongs to. */
  side?: "left" | "right";
}

/**
 * Stands where a picture the web view could not draw would be, saying why. The native side
 * decodes every accepted format, so asking it for a small rendition tells a format the web
 * view cannot draw (it answers) from a file it may not serve (it refuses too).
 */
export function PictureUnavailable({ alt, src, path, format, side }: PictureUnavailableProps) {
  const file = path ?? assetPath(src);
  const [served, setServed] = useState<{ file: string; answered: boolean } | null>(null);

  useEffect(() => {
    if (file === null) return;
    let current = true;
    const probe = new Image();
    probe.onload = () => current && setServed({ file, answered: true });
    probe.onerror = () => current && setServed({ file, answered: false });
    probe.src = thumbnailSrc(file, 16);
    return () => {
      current = false;
      probe.src = "";
    };
  }, [file]);

  const answered = served !== null && served.file === file ? served.answered : null;
  const reason: Unavailable = unavailableReason(file, format, answered);
  return (
    <div className={`convert-preview-unavailable${side ? ` is-${side}` : ""}`} role="img" aria-label={alt}>
      <div className="convert-preview-unavailable-text">
        <ImageOff size={40} aria-hidden="true" />
        <p className="convert-preview-unavailable-title">{reason.title}</p>
        {reason.detail && <p>{reason.detail}</p>}
      </div>
    </div>
  );
}
