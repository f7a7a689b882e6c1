import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../../e2e/browserFakeBridge";
import { calls, invoked, pageEvents, PAGE_DIST, release, startSession, type Session } from "../../e2e/harness";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

describe("start-up", () => {
  it("asks for the settings and the launch file at once, neither waiting for the other", async () => {
    const page = await session.open({ hold: ["get_settings", "get_initial_file"] });
    await expect.poll(async () => (await calls(page)).map((c) => c.cmd)).toEqual(["get_settings", "get_initial_file"]);
    expect((await calls(page)).map((c) => c.args)).toEqual([{}, {}]);
    await page.getByRole("heading", { name: "CONVERSION SETTINGS" }).waitFor();
    await release(page, "get_settings");
    await release(page, "get_initial_file");
    expect(session.errors).toEqual([]);
  });

  it("hands the launch file to the convert view as a quorvx:load-file page event", async () => {
    const page = await session.open({ commands: { get_initial_file: "/home/me/Pictures/cat photo.png" } });
    await expect
      .poll(() => pageEvents(page))
      .toEqual([{ type: "quorvx:load-file", detail: { path: "/home/me/Pictures/cat photo.png" } }]);
  });

  it("reports a failed launch-file call and settings load on the console only", async () => {
    const page = await session.open({
      reject: { get_initial_file: "no state", get_settings: "Failed to parse settings file" },
    });
    await expect.poll(() => session.console.join("\n")).toContain("get_initial_file failed: no state");
    await expect.poll(() => session.console.join("\n")).toContain("Failed to load settings: Failed to parse settings file");
    expect(await pageEvents(page)).toEqual([]);
    await page.getByRole("button", { name: "CONVERT" }).waitFor();
    expect(session.errors).toEqual([]);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("with checkForUpdates %s the update check runs %d time(s)", async (wanted, times) => {
    const page = await session.open({ commands: { get_settings: { ...DEFAULT_SETTINGS, checkForUpdates: wanted } } });
    await expect.poll(async () => (await invoked(page, "get_settings")).length).toBe(1);
    await page.waitForTimeout(150);
    expect(await invoked(page, "check_for_updates_now")).toHaveLength(times);
  });

  it("a failed update check goes to the console", async () => {
    await session.open({
      commands: { get_settings: { ...DEFAULT_SETTINGS, checkForUpdates: true } },
      reject: { check_for_updates_now: "Update check failed: offline" },
    });
    await expect.poll(() => session.console.join("\n")).toContain("Auto-update check failed: Update check failed: offline");
  });
});
