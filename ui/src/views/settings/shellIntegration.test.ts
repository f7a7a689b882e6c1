import { expect, it } from "vitest";
import { shellIntegrationHelp, shellIntegrationOffered } from "./shellIntegration";

const WINDOWS = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";
const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15";

it.each([
  [WINDOWS, true],
  [LINUX, true],
  [MAC, false],
  ["", false],
])("offered in %j: %s", (agent, offered) => {
  expect(shellIntegrationOffered(agent)).toBe(offered);
});

it("the help line names Explorer on Windows and the file manager's menu elsewhere", () => {
  expect(shellIntegrationHelp(WINDOWS)).toBe(
    "Adds an Explorer context-menu entry for PNG / JPG / WebP / AVIF / HEIC / and other supported formats. Per-user (no admin needed). Removable any time.",
  );
  expect(shellIntegrationHelp(LINUX)).toBe(
    "Adds an entry to the file manager's right-click menu for PNG / JPG / WebP / AVIF / HEIC / and other supported formats. Per-user (no admin needed). Removable any time.",
  );
});
