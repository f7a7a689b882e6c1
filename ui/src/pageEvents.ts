// Events that stay inside the page: shortcuts and start-up talking to the convert view.

export const OPEN_FILE_EVENT = "quorvx:open-file";
export const CONVERT_EVENT = "quorvx:convert";
export const LOAD_FILE_EVENT = "quorvx:load-file";

export interface LoadFileDetail {
  path: string;
}

export function sendOpenFile(): void {
  window.dispatchEvent(new Event(OPEN_FILE_EVENT));
}

export function sendConvert(): void {
  window.dispatchEvent(new Event(CONVERT_EVENT));
}

export function sendLoadFile(path: string): void {
  window.dispatchEvent(new CustomEvent<LoadFileDetail>(LOAD_FILE_EVENT, { detail: { path } }));
}
