import { useEffect } from "react";
import { converterApi } from "../api/converterApi";
import { sendConvert, sendOpenFile } from "../pageEvents";
import { useConversionStore } from "../stores/conversionStore";
import { useUiStore } from "../stores/uiStore";

function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement || target.isContentEditable;
}

export function handleShortcut(event: KeyboardEvent): void {
  const modifier = event.ctrlKey || event.metaKey;
  const ui = useUiStore.getState();

  if (event.key === "Escape") {
    if (ui.showSettings) {
      event.preventDefault();
      ui.setShowSettings(false);
    } else if (useConversionStore.getState().isConverting) {
      event.preventDefault();
      converterApi.cancelConversion().catch(() => {});
    }
    return;
  }
  if (!modifier) return;
  if (event.key === ",") {
    event.preventDefault();
    ui.setShowSettings(true);
    return;
  }
  if (inTextField(event.target)) return;
  const key = event.key.toLowerCase();
  if (key === "o") {
    event.preventDefault();
    sendOpenFile();
  } else if (key === "s") {
    event.preventDefault();
    sendConvert();
  }
}

/** The page's shortcuts, for as long as the root is shown. */
export function useKeyboardShortcuts(): void {
  useEffect(() => {
    document.addEventListener("keydown", handleShortcut);
    return () => document.removeEventListener("keydown", handleShortcut);
  }, []);
}
