import { afterEach, expect, it } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../testing/unitFakeBridge";
import { pendingRow } from "./batchRules";
import { IMAGE_INFO_CALLS_AT_ONCE, withImageInfo } from "./withImageInfo";

afterEach(removeFakeBridge);

it("asks a few files at a time, keeps the order and leaves failed rows without info", async () => {
  let inFlight = 0;
  let most = 0;
  installFakeBridge({
    get_image_info: async ({ path }) => {
      inFlight++;
      most = Math.max(most, inFlight);
      await new Promise((resolve) => setTimeout(resolve, 1));
      inFlight--;
      if (String(path).endsWith("7.png")) throw "Failed to decode image";
      return { path, name: "", width: 1, height: 2, size: 3, format: "png", hasAlpha: false, bitDepth: 8 };
    },
  });
  const rows = Array.from({ length: 40 }, (_, i) => pendingRow(`/in/${i}.png`, `${i}.png`));
  const listed = await withImageInfo(rows);
  expect(most).toBe(IMAGE_INFO_CALLS_AT_ONCE);
  expect(listed.map((row) => row.path)).toEqual(rows.map((row) => row.path));
  expect(listed.filter((row) => !row.info).map((row) => row.name)).toEqual(["7.png", "17.png", "27.png", "37.png"]);
});
