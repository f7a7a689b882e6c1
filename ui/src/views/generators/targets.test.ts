import { describe, expect, it } from "vitest";
import { allPlatforms, selectedTargets, togglePlatform } from "./platformSelection";
import { SOCIAL_PLATFORMS, SOCIAL_SIZES, targetsOf, WEB_ASSET_CATEGORIES, WEB_ASSETS, type AssetTarget } from "./targets";

const counts = (targets: readonly AssetTarget[]) =>
  targets.reduce<Record<string, number>>((acc, t) => ({ ...acc, [t.category]: (acc[t.category] ?? 0) + 1 }), {});

/** Categories in the order their targets first appear. */
const categoryOrder = (targets: readonly AssetTarget[]) => [...new Set(targets.map((t) => t.category))];

describe("target tables", () => {
  it("web assets: 33 targets, grouped by tab in tab order", () => {
    expect(WEB_ASSETS).toHaveLength(33);
    expect(counts(WEB_ASSETS)).toEqual({
      Favicons: 6,
      "Apple Touch": 9,
      Android: 3,
      "MS Tiles": 5,
      PWA: 2,
      "Open Graph": 2,
      Logos: 6,
    });
    expect(categoryOrder(WEB_ASSETS)).toEqual([...WEB_ASSET_CATEGORIES]);
    expect(WEB_ASSETS.filter((t) => t.format === "jpg").map((t) => t.name)).toEqual(["og-image", "twitter-card"]);
  });

  it("social sizes: 35 targets, grouped by platform in platform order", () => {
    expect(SOCIAL_SIZES).toHaveLength(35);
    expect(counts(SOCIAL_SIZES)).toEqual({
      Instagram: 6,
      YouTube: 5,
      TikTok: 2,
      Facebook: 5,
      "Twitter/X": 3,
      LinkedIn: 4,
      Pinterest: 4,
      Twitch: 3,
      Discord: 3,
    });
    expect(categoryOrder(SOCIAL_SIZES)).toEqual([...SOCIAL_PLATFORMS]);
    expect(SOCIAL_SIZES.filter((t) => t.format === "png").map((t) => t.name)).toEqual([
      "discord-avatar",
      "discord-server-icon",
    ]);
  });

  it("names are unique (they key the run state and name the files)", () => {
    for (const table of [WEB_ASSETS, SOCIAL_SIZES]) expect(new Set(table.map((t) => t.name)).size).toBe(table.length);
  });

  it("keeps the sizes of the targets other tools look for", () => {
    const size = (name: string) => [...WEB_ASSETS, ...SOCIAL_SIZES].find((t) => t.name === name);
    expect(size("og-image")).toMatchObject({ width: 1200, height: 630, format: "jpg" });
    expect(size("mstile-310x150")).toMatchObject({ width: 310, height: 150 });
    expect(size("linkedin-company-cover")).toMatchObject({ width: 1128, height: 191 });
    expect(targetsOf(WEB_ASSETS, "Open Graph").map((t) => t.name)).toEqual(["og-image", "twitter-card"]);
  });
});

describe("social platform selection", () => {
  it("a run's targets follow the table, not the order of selection", () => {
    const selection = togglePlatform(togglePlatform([], "Discord"), "TikTok");
    expect(selection).toEqual(["Discord", "TikTok"]);
    expect(selectedTargets(selection).map((t) => t.name)).toEqual([
      "tiktok-video",
      "tiktok-profile",
      "discord-avatar",
      "discord-banner",
      "discord-server-icon",
    ]);
  });

  it("toggling removes a selected platform and appends a new one at the end", () => {
    const withoutInstagram = togglePlatform(allPlatforms(), "Instagram");
    expect(withoutInstagram[0]).toBe("YouTube");
    expect(togglePlatform(withoutInstagram, "Instagram").at(-1)).toBe("Instagram");
  });

  it("all platforms select every size; none select nothing", () => {
    expect(allPlatforms()).toEqual([...SOCIAL_PLATFORMS]);
    expect(selectedTargets(allPlatforms())).toEqual(SOCIAL_SIZES);
    expect(selectedTargets([])).toEqual([]);
  });
});
