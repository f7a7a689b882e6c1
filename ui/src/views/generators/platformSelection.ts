// The social view's platform choice: which targets a run writes.
import { SOCIAL_PLATFORMS, SOCIAL_SIZES, type AssetTarget } from "./targets";

export const allPlatforms = (): string[] => [...SOCIAL_PLATFORMS];

/** Removes a selected platform; a newly selected one goes to the end. */
export function togglePlatform(selected: readonly string[], platform: string): string[] {
  return selected.includes(platform) ? selected.filter((p) => p !== platform) : [...selected, platform];
}

/** In table order, whatever order the platforms were selected in. */
export function selectedTargets(selected: readonly string[]): AssetTarget[] {
  return SOCIAL_SIZES.filter((target) => selected.includes(target.category));
}
