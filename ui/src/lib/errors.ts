// Turns native error texts into what the user reads.
import { errorText } from "../bridge";

const RULES: Array<[RegExp, string]> = [
  [/already in progress/i, "Another conversion is already running. Wait for it to finish."],
  [
    /Unsupported input format/i,
    "This file format isn't supported as an input. Try PNG, JPEG, WebP, AVIF, HEIC, BMP, GIF, or TIFF.",
  ],
  [
    /exceeds the\s+\d+\s+byte ceiling|MAX_INPUT_BYTES/i,
    "This file is larger than Quorvex's 2 GB input limit. Open it in a dedicated editor and export a smaller version.",
  ],
  [
    /Failed to write output file/i,
    "Couldn't write the output file. Check that the destination folder exists and is writable.",
  ],
  [
    /Output path resolves to a directory|Output path is a directory/i,
    "Output path is a folder — pick a file path with the right extension.",
  ],
  [/must be absolute/i, "Output path must be a full absolute path."],
  [
    /Reserved Windows device name/i,
    "That filename is a Windows reserved name (CON, PRN, AUX, NUL, COM1-9, LPT1-9). Pick a different name.",
  ],
  [/File does not exist/i, "The source file no longer exists. Reselect it and try again."],
];

export function mapErrorMessage(error: unknown): string {
  const text = errorText(error).replace(/^error:\s*/i, "");
  for (const [pattern, message] of RULES) {
    if (pattern.test(text)) return message;
  }
  return text;
}
