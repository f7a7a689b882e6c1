// Where a conversion writes: into the default output folder when one is set, else where the save dialog says.
import { saveDialog } from "../../bridge";
import { fileStem } from "../../lib/format";
import type { AppSettings, OutputFormat } from "../../types/records";

/** "{folder}/{stem}.{format}", the folder's trailing slashes and backslashes dropped. */
export function outputPathInFolder(folder: string, imagePath: string, format: OutputFormat): string {
  return `${folder.replace(/[\\/]+$/, "")}/${fileStem(imagePath)}.${format}`;
}

/** The folder part of a path with its final separator ("/pics/" of "/pics/a.png"); "" for a bare name. */
function folderOf(path: string): string {
  return path.slice(0, Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

/** An output path, and whether the page named the file (in the default folder) rather than the user. */
export interface OutputTarget {
  path: string;
  namedByProgram: boolean;
}

/**
 * The output path for the image, or null when the user cancels the save dialog. With a
 * default folder no dialog is shown and an existing file of that name is overwritten.
 */
export async function resolveOutputPath(
  imagePath: string,
  format: OutputFormat,
  settings: AppSettings | null,
): Promise<OutputTarget | null> {
  const folder = settings?.defaultOutputDir;
  if (typeof folder === "string" && folder !== "") {
    return { path: outputPathInFolder(folder, imagePath, format), namedByProgram: true };
  }
  const chosen = await saveDialog({
    defaultPath: proposedSavePath(imagePath, format),
    filters: [{ name: format.toUpperCase(), extensions: [format] }],
  });
  return chosen === null ? null : { path: chosen, namedByProgram: false };
}

/**
 * The name the save dialog proposes, in the photo's own folder (not the program's working
 * folder): "{stem}.{format}", or "{stem}_converted.{format}" when that would be the photo
 * itself, which the conversion refuses to overwrite. Only the exact name counts: beside
 * photo.JPG or photo.jpeg, photo.jpg is another file.
 */
function proposedSavePath(imagePath: string, format: OutputFormat): string {
  const base = `${folderOf(imagePath)}${fileStem(imagePath)}`;
  const same = `${base}.${format}`;
  return same === imagePath ? `${base}_converted.${format}` : same;
}
