// What the preview says in place of a picture the web view could not draw.
import { extensionOf } from "../../lib/imageFiles";

export interface Unavailable {
  title: string;
  detail: string | null;
}

export const NO_PREVIEW = "No preview";
export const OUTSIDE_FOLDERS =
  "Quorvex can only show pictures from your home folder or the temporary folder. Converting works as usual.";

/**
 * `served`: whether the native side answered for the file (null while unknown). It
 * decodes every accepted format, so when it answers, the web view lacks the format;
 * when it refuses, the file lies outside the folders it serves.
 */
export function unavailableReason(path: string | null, format: string | null, served: boolean | null): Unavailable {
  if (served === true) {
    const name = (format || (path !== null ? extensionOf(path) : "")).toUpperCase();
    const kind = name === "" ? "this kind of picture" : `${name} pictures`;
    return { title: NO_PREVIEW, detail: `This window cannot draw ${kind}. Converting works as usual.` };
  }
  if (served === false) return { title: NO_PREVIEW, detail: OUTSIDE_FOLDERS };
  return { title: NO_PREVIEW, detail: null };
}
