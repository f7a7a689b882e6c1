// Which files the page takes as images: the same twelve extensions as the native input check.

export const IMAGE_EXTENSIONS = [
  "png",
  "jpg",
  "jpeg",
  "webp",
  "gif",
  "bmp",
  "tiff",
  "tif",
  "ico",
  "avif",
  "heic",
  "heif",
] as const;

/**
 * The text after the last dot of the whole path, in lower case; empty without a dot.
 * A dot in a folder name counts too (C:\my.folder\file gives "folder\file").
 */
export function extensionOf(path: string): string {
  const dot = path.lastIndexOf(".");
  return dot < 0 ? "" : path.slice(dot + 1).toLowerCase();
}

export function isImageExtension(extension: string): boolean {
  return (IMAGE_EXTENSIONS as readonly string[]).includes(extension);
}
