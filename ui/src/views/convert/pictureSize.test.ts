import { describe, expect, it } from "vitest";
import { pictureSize } from "./pictureSize";

describe("preview picture size", () => {
  it.each([
    ["100% is the photo's own size, however large", { width: 6028, height: 3391 }, 100, { width: 6028, height: 3391 }],
    ["a small picture doubles at 200%", { width: 200, height: 100 }, 200, { width: 400, height: 200 }],
    ["400% of a photo", { width: 2560, height: 1600 }, 400, { width: 10240, height: 6400 }],
    ["25% rounds to whole pixels", { width: 4000, height: 3001 }, 25, { width: 1000, height: 750 }],
    ["never below one pixel", { width: 2, height: 1 }, 25, { width: 1, height: 1 }],
  ])("%s", (_, picture, zoom, expected) => {
    expect(pictureSize(picture, zoom)).toEqual(expected);
  });
});
