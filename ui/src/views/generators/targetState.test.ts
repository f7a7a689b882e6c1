import { describe, expect, it } from "vitest";
import { tabBadge, targetState } from "./targetState";
import { targetsOf, SOCIAL_SIZES } from "./targets";
import { INITIAL_STATUS, type GeneratorStatus } from "./useGeneratorRun";

const youtube = targetsOf(SOCIAL_SIZES, "YouTube");
const status = (over: Partial<GeneratorStatus>): GeneratorStatus => ({ ...INITIAL_STATUS, ...over });

describe("tab badge", () => {
  it.each<[string, Partial<GeneratorStatus>, ReturnType<typeof tabBadge>]>([
    ["nothing run", {}, null],
    ["some written", { completed: ["youtube-thumbnail", "youtube-banner"] }, { text: "2/5", tone: "ok" }],
    [
      "written and failed",
      { completed: ["youtube-thumbnail"], errors: ["youtube-thumbnail-hd: Failed to write output file"] },
      { text: "1/5", tone: "failed" },
    ],
    ["all failed", { errors: youtube.map((t) => `${t.name}: boom`) }, null],
    ["only other tabs written", { completed: ["tiktok-video"], errors: ["tiktok-profile: boom"] }, null],
  ])("%s", (_, over, badge) => {
    expect(tabBadge(status(over), youtube)).toEqual(badge);
  });
});

describe("card state", () => {
  it("a failed name does not mark the target whose name it starts with", () => {
    const s = status({ completed: ["youtube-thumbnail"], errors: ["youtube-thumbnail-hd: boom"] });
    expect(targetState(s, "youtube-thumbnail")).toBe("written");
    expect(targetState(s, "youtube-thumbnail-hd")).toBe("failed");
    expect(targetState(s, "youtube-banner")).toBe("waiting");
  });

  it("the target being converted is generating only during a run", () => {
    expect(targetState(status({ isGenerating: true, currentFile: "youtube-banner" }), "youtube-banner")).toBe(
      "generating",
    );
    expect(targetState(status({ currentFile: "youtube-banner" }), "youtube-banner")).toBe("waiting");
  });
});
