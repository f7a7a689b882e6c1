import { describe, expect, it } from "vitest";
import { pictureSize } from "./pictureSize";

describe("preview picture size", () => {
  const stage = { width: 532, height: 432 }; // 500 x 400 free inside the margins
  it.each([
    ["a small picture keeps its own size", { width: 200, height: 100 }, 100, { width: 200, height: 100 }],
    ["a small picture doubles at 200%", { width: 200, height: 100 }, 200, { width: 400, height: 200 }],
    ["a wide photo fits the width", { width: 4000, height: 2000 }, 100, { width: 500, height: 250 }],
    ["a tall photo fits the height", { width: 1000, height: 4000 }, 100, { width: 100, height: 400 }],
    ["a fitted photo at 400%", { width: 4000, height: 3000 }, 400, { width: 2000, height: 1500 }],
    ["a fitted photo at 25%", { width: 4000, height: 3000 }, 25, { width: 125, height: 94 }],
  ])("%s", (_, picture, zoom, expected) => {
    expect(pictureSize(picture, stage, zoom)).toEqual(expected);
  });

  it("before the stage is measured the picture has its own size", () => {
    expect(pictureSize({ width: 4000, height: 3000 }, null, 100)).toEqual({ width: 4000, height: 3000 });
  });
});
