import { useEffect } from "react";
import { converterApi } from "../api/converterApi";
import { useBridgeEvent } from "../hooks/useBridgeEvent";
import { sendLoadFile } from "../pageEvents";
import { useConversionStore } from "../stores/conversionStore";
import { useSettingsStore } from "../stores/settingsStore";
import { useUiStore } from "../stores/uiStore";
import type { ConversionProgress } from "../types/records";

/** Settings and the launch file are asked for at once; neither waits for the other. */
export function useInitialRequests(): void {
  useEffect(() => {
    void useSettingsStore.getState().load();
    converterApi.getInitialFile().then(
      (path) => {
        if (typeof path === "string" && path.length > 0) sendLoadFile(path);
      },
      (error) => console.error("get_initial_file failed:", error),
    );
  }, []);
}

/** Runs the update check each time the loaded settings' checkForUpdates turns true. */
export function useUpdateCheck(): void {
  const wanted = useSettingsStore((state) => state.settings?.checkForUpdates === true);
  useEffect(() => {
    if (!wanted) return;
    converterApi.checkForUpdatesNow().then(
      (result) => {
        if (result?.available) useUiStore.getState().setUpdateAvailable(result);
      },
      (error) => console.error("Auto-update check failed:", error),
    );
  }, [wanted]);
}

function keepProgress(progress: ConversionProgress): void {
  useConversionStore.getState().setProgress(progress);
}

// The complete event's payload is not read: its arrival ends the run.
function endRun(): void {
  const store = useConversionStore.getState();
  store.setIsConverting(false);
  store.setProgress(null);
}

/** Batch and multi-size progress, kept in the conversion store for the page's whole life. */
export function useConversionEvents(): void {
  useBridgeEvent("conversion-progress", keepProgress);
  useBridgeEvent("conversion-complete", endRun);
}
