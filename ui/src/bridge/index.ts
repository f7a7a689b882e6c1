// Page-side interface of the desktop shell (see PROTOCOL.md).
import { addListener, installEventEndpoint, type EventHandler, type Unlisten } from "./events";
import { send, type OpenDialogOptions, type SaveDialogOptions } from "./transport";

export type { DialogFilter, OpenDialogOptions, SaveDialogOptions } from "./transport";
export type { EventHandler, Unlisten } from "./events";
export { errorText } from "./transport";

installEventEndpoint();

/** Calls a native command; resolves with its JSON result, rejects with its error text. */
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const { transport, value } = await send({ kind: "invoke", cmd, args });
  if (transport === "fake") return value as T;
  if (typeof value !== "string") throw `Malformed answer to ${cmd}`;
  try {
    return JSON.parse(value) as T;
  } catch {
    throw `Malformed answer to ${cmd}`;
  }
}

/** Subscribes to a native event; the answer stops listening. */
export function listen<T>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  return Promise.resolve(addListener(event, handler));
}

export async function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  const { value } = await send({ kind: "dialog.open", options });
  return (value ?? null) as string | string[] | null;
}

export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  const { value } = await send({ kind: "dialog.save", options });
  return (value ?? null) as string | null;
}

export async function messageDialog(message: string, title?: string): Promise<void> {
  await send(title === undefined ? { kind: "dialog.message", message } : { kind: "dialog.message", message, title });
}

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
}

export async function readDir(path: string): Promise<DirEntry[]> {
  const { value } = await send({ kind: "fs.readDir", path });
  return Array.isArray(value) ? (value as DirEntry[]) : [];
}

export async function openUrl(url: string): Promise<void> {
  await send({ kind: "opener.openUrl", url });
}

const ASSET_ORIGIN = "quorvex-asset://localhost/";

/** The address under which the native side serves a local file to the page. */
export function convertFileSrc(path: string): string {
  return ASSET_ORIGIN + encodeURIComponent(path);
}

/** The smallest and largest shorter side the native side makes thumbnails for. */
export const THUMBNAIL_EDGE = { min: 16, max: 512 } as const;

/**
 * A small WebP of a local image whose shorter side is `edge` pixels, made by the native
 * decoders (so also of formats the web view cannot draw), within the same folders as
 * convertFileSrc.
 */
export function thumbnailSrc(path: string, edge: number): string {
  const clamped = Math.min(THUMBNAIL_EDGE.max, Math.max(THUMBNAIL_EDGE.min, Math.round(edge)));
  return `${ASSET_ORIGIN}thumbnail/${clamped}/${encodeURIComponent(path)}`;
}

/** The local path of an address made by convertFileSrc (any query dropped), or null. */
export function assetPath(src: string): string | null {
  if (!src.startsWith(ASSET_ORIGIN)) return null;
  const encoded = src.slice(ASSET_ORIGIN.length).split("?")[0];
  try {
    return decodeURIComponent(encoded);
  } catch {
    return null;
  }
}
