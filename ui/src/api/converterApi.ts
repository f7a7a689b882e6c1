// One wrapper per native conversion, watch and integration command; nothing added on top.
import { invoke } from "../bridge";
import type {
  BatchConversionRequest,
  BatchResult,
  ConversionOptions,
  ConversionProgress,
  ConversionResult,
  ImageInfo,
  MultiSizeRequest,
  SessionStats,
  SizeEstimate,
  UpdateCheckResult,
  WatchConfig,
  WatchStatus,
} from "../types/records";

export const converterApi = {
  getImageInfo: (path: string) => invoke<ImageInfo>("get_image_info", { path }),
  estimateSize: (path: string, options: ConversionOptions) =>
    invoke<SizeEstimate>("estimate_size", { path, options }),
  /** `outputNamedByProgram`: the page made the file name in a folder, so a link there is refused. */
  convertImage: (inputPath: string, outputPath: string, options: ConversionOptions, outputNamedByProgram = false) =>
    invoke<ConversionResult>("convert_image", { inputPath, outputPath, options, outputNamedByProgram }),
  convertBatch: (request: BatchConversionRequest) => invoke<BatchResult>("convert_batch", { request }),
  convertMultisize: (request: MultiSizeRequest) => invoke<BatchResult>("convert_multisize", { request }),
  cancelConversion: () => invoke<null>("cancel_conversion"),
  getConversionProgress: () => invoke<ConversionProgress | null>("get_conversion_progress"),
  getSessionStats: () => invoke<SessionStats>("get_session_stats"),
  openPath: (path: string) => invoke<null>("open_path", { path }),
  startWatchFolder: (config: WatchConfig) => invoke<WatchStatus>("start_watch_folder", { config }),
  stopWatchFolder: () => invoke<boolean>("stop_watch_folder"),
  getWatchStatus: () => invoke<WatchStatus | null>("get_watch_status"),
  checkForUpdatesNow: () => invoke<UpdateCheckResult>("check_for_updates_now"),
  isShellExtensionRegistered: () => invoke<boolean>("is_shell_extension_registered"),
  setShellExtension: (enabled: boolean) => invoke<null>("set_shell_extension", { enabled }),
  getInitialFile: () => invoke<string | null>("get_initial_file"),
};
