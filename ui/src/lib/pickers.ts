// The shell's open dialogs as the views that take one source image and one output folder use them.
import { openDialog } from "../bridge";

/** Offered under the filter "Images" when a view asks for a source image. */
export const SOURCE_PICKER_EXTENSIONS = ["png", "jpg", "jpeg", "webp", "tiff", "bmp", "gif", "avif", "heic", "heif"];

const single = (answer: string | string[] | null): string | null =>
  Array.isArray(answer) ? (answer[0] ?? null) : answer;

/** One image file, or null when the dialog was cancelled. */
export async function pickSourceImage(title: string): Promise<string | null> {
  return single(
    await openDialog({
      multiple: false,
      directory: false,
      title,
      filters: [{ name: "Images", extensions: SOURCE_PICKER_EXTENSIONS }],
    }),
  );
}

/** One folder, or null when the dialog was cancelled. */
export async function pickFolder(title: string): Promise<string | null> {
  return single(await openDialog({ directory: true, multiple: false, title }));
}
