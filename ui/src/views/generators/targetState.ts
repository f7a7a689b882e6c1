// How a target and a tab look after (or during) a run.
import type { AssetTarget } from "./targets";
import type { GeneratorStatus } from "./useGeneratorRun";

export type TargetState = "written" | "failed" | "generating" | "waiting";

/** An error entry is "name: text"; the ": " keeps youtube-thumbnail apart from youtube-thumbnail-hd. */
export function hasFailed(status: GeneratorStatus, name: string): boolean {
  return status.errors.some((entry) => entry.startsWith(`${name}: `));
}

export function targetState(status: GeneratorStatus, name: string): TargetState {
  if (status.completed.includes(name)) return "written";
  if (hasFailed(status, name)) return "failed";
  if (status.isGenerating && status.currentFile === name) return "generating";
  return "waiting";
}

export interface TabBadge {
  text: string;
  tone: "ok" | "failed";
}

/** "written/size" once the category has written targets; red when one of them failed. */
export function tabBadge(status: GeneratorStatus, targets: readonly AssetTarget[]): TabBadge | null {
  const written = targets.filter((target) => status.completed.includes(target.name)).length;
  if (written === 0) return null;
  const failed = targets.some((target) => hasFailed(status, target.name));
  return { text: `${written}/${targets.length}`, tone: failed ? "failed" : "ok" };
}
