// Text forms of sizes, durations, percentages and paths shared by every view.

const BYTE_UNITS = ["B", "KB", "MB", "GB"];

/**
 * "1.5 KB" style sizes. Negative counts (a conversion that made the file larger)
 * keep their sign; counts past the largest unit stay in GB.
 */
export function formatBytes(bytes: number): string {
  if (bytes === 0 || !Number.isFinite(bytes)) return "0 B";
  if (bytes < 0) return "-" + formatBytes(-bytes);
  const power = Math.min(Math.max(Math.floor(Math.log(bytes) / Math.log(1024)), 0), BYTE_UNITS.length - 1);
  const value = Number((bytes / Math.pow(1024, power)).toFixed(2));
  return `${value} ${BYTE_UNITS[power]}`;
}

export function formatDuration(ms: number): string {
  if (ms < 1000) return `${ms}ms`;
  if (ms < 60000) return `${(ms / 1000).toFixed(1)}s`;
  const minutes = Math.floor(ms / 60000);
  const seconds = Math.floor((ms % 60000) / 1000);
  return `${minutes}m ${seconds}s`;
}

export function formatPercent(value: number): string {
  return `${value.toFixed(1)}%`;
}

/** Last piece of a path, whichever separator it uses. */
export function fileName(path: string): string {
  const pieces = path.split(/[\\/]/);
  return pieces[pieces.length - 1];
}

/** File name without its last extension; dot-files and names without a dot stay whole. */
export function fileStem(path: string): string {
  const name = fileName(path);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? name : name.slice(0, dot);
}
