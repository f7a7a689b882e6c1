import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILTIN_PRESETS } from "../../../e2e/builtinEntries";
import { DEFAULT_SETTINGS } from "../../../e2e/browserFakeBridge";
import { answer, calls, invoked, PAGE_DIST, release, startSession, type OpenOptions, type Session } from "../../../e2e/harness";
import { DEFAULT_OPTIONS } from "../../stores/defaults";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

const WINDOWS_AGENT = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/605.1.15";
const MAC_AGENT = "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15";
const UP_TO_DATE = { available: false, currentVersion: "1.0.2", newVersion: null, releaseNotes: null, releaseDate: null };
const NEWER = { ...UP_TO_DATE, available: true, newVersion: "1.1.0" };

async function openSettings(options: OpenOptions = {}) {
  const page = await session.open({ ...options, commands: { is_shell_extension_registered: false, set_shell_extension: null, ...options.commands } });
  await page.getByRole("button", { name: "Open settings" }).click();
  await page.getByRole("dialog", { name: "SETTINGS" }).waitFor();
  return page;
}
type SettingsPage = Awaited<ReturnType<typeof openSettings>>;

const savedSettings = async (page: SettingsPage) =>
  (await invoked(page, "save_settings")).map((call) => call.args!.settings as Record<string, unknown>);
const sentChanges = async (page: SettingsPage) =>
  (await invoked(page, "update_settings")).map((call) => call.args!.changes as Record<string, unknown>);
const section = (page: SettingsPage, name: string) => page.getByRole("region", { name });

describe("settings window", () => {
  it("opens on GENERAL every time; ABOUT shows the program", async () => {
    const page = await openSettings();
    const tab = (name: string) => page.getByRole("tab", { name });
    expect(await tab("GENERAL").getAttribute("aria-selected")).toBe("true");
    expect(await page.getByRole("tabpanel").getByRole("heading").allTextContents()).toEqual([
      "APPEARANCE",
      "NOTIFICATIONS",
      "UPDATES",
      "RIGHT-CLICK INTEGRATION",
    ]);
    await tab("ABOUT").click();
    expect(await page.getByRole("img", { name: "Quorvex logo" }).getAttribute("src")).toBe("/icon.png");
    expect(await page.getByText("VERSION 1.0.2").isVisible()).toBe(true);
    await page.getByRole("button", { name: "PRIVACY" }).click();
    await expect.poll(async () => (await calls(page)).filter((call) => call.kind === "opener.openUrl").map((call) => call.url)).toEqual([
      "https://halvorn.studio/privacy-policy/",
    ]);
    // The backdrop does nothing; the close button closes.
    await page.mouse.click(5, 5);
    expect(await page.getByRole("dialog", { name: "SETTINGS" }).isVisible()).toBe(true);
    await page.getByRole("button", { name: "Close settings" }).click();
    await page.getByRole("button", { name: "Open settings" }).click();
    expect(await tab("GENERAL").getAttribute("aria-selected")).toBe("true");
  });

  it("DARK turns the page dark at once, keeps it in local storage and sends theme dark", async () => {
    const page = await openSettings();
    await page.getByRole("button", { name: "DARK", exact: true }).click();
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    expect(await page.getByRole("button", { name: "DARK", exact: true }).getAttribute("aria-pressed")).toBe("true");
    expect(await page.evaluate(() => localStorage.getItem("quorvex-ui"))).toBe(JSON.stringify({ state: { theme: "dark" }, version: 0 }));
    await expect.poll(() => sentChanges(page)).toEqual([{ theme: "dark" }]);
  });

  it("before the settings load the boxes show their defaults and changes send nothing", async () => {
    const page = await openSettings({ hold: ["get_settings"] });
    const box = (name: string) => page.getByRole("checkbox", { name });
    expect(await box("Show notifications").isChecked()).toBe(true);
    expect(await box("Play sound").isChecked()).toBe(false);
    expect(await box("Check for updates automatically").isChecked()).toBe(true);
    await box("Play sound").click();
    await page.getByRole("tab", { name: "OUTPUT" }).click();
    expect(await box("Open output folder").isChecked()).toBe(false);
    expect(await page.getByLabel("Default output folder path").inputValue()).toBe("");
    expect(await invoked(page, "update_settings")).toEqual([]);
    expect(await invoked(page, "save_settings")).toEqual([]);
  });

  it("each box sends only its own key", async () => {
    const page = await openSettings();
    await page.getByRole("checkbox", { name: "Show notifications" }).uncheck();
    await page.getByRole("checkbox", { name: "Play sound" }).check();
    await page.getByRole("tab", { name: "OUTPUT" }).click();
    await page.getByRole("checkbox", { name: "Open output folder" }).check();
    await expect.poll(() => sentChanges(page)).toEqual([
      { showNotifications: false },
      { playSoundOnComplete: true },
      { openFolderAfterConversion: true },
    ]);
  });
});

describe("update check on demand", () => {
  it.each([
    ["no update", { commands: { check_for_updates_now: UP_TO_DATE } }, "You're up to date (v1.0.2)."],
    ["a newer version", { commands: { check_for_updates_now: NEWER } }, "Update available: v1.1.0 → Get it at halvorn.studio"],
    ["a failed check", { reject: { check_for_updates_now: "Update check failed: no route to host" } }, "Update check failed: no route to host"],
  ])("%s gives its outcome line", async (name, options, line) => {
    const page = await openSettings({ ...options, hold: ["check_for_updates_now"] });
    const updates = section(page, "UPDATES");
    await updates.getByRole("button", { name: "Check for Updates Now" }).click();
    if (name !== "a failed check") {
      expect(await updates.getByRole("button", { name: "Checking…" }).isDisabled()).toBe(true);
      await release(page, "check_for_updates_now");
    }
    await updates.getByRole("button", { name: "Check for Updates Now" }).waitFor();
    expect(await updates.locator(".settings-outcome").textContent()).toBe(line);
    if (name === "a newer version") {
      await updates.getByRole("button", { name: "Get it at halvorn.studio" }).click();
      await expect.poll(async () => (await calls(page)).some((call) => call.url === "https://halvorn.studio/")).toBe(true);
    }
  });

  it("an update found at start shows before any click; available without a version shows nothing", async () => {
    const page = await openSettings({ commands: { get_settings: { ...DEFAULT_SETTINGS, checkForUpdates: true }, check_for_updates_now: NEWER } });
    // The section reads the root's answer when it is drawn: open the window again once it is in.
    await expect.poll(async () => (await invoked(page, "check_for_updates_now")).length).toBe(1);
    await page.getByRole("button", { name: "Close settings" }).click();
    await page.getByRole("button", { name: "Open settings" }).click();
    expect(await section(page, "UPDATES").locator(".settings-outcome").textContent()).toBe("Update available: v1.1.0 → Get it at halvorn.studio");

    await answer(page, "check_for_updates_now", { value: { ...NEWER, newVersion: null } });
    await section(page, "UPDATES").getByRole("button", { name: "Check for Updates Now" }).click();
    await expect.poll(async () => (await invoked(page, "check_for_updates_now")).length).toBe(2);
    await section(page, "UPDATES").getByRole("button", { name: "Check for Updates Now" }).waitFor();
    expect(await section(page, "UPDATES").locator(".settings-outcome").count()).toBe(0);
  });
});

describe("right-click integration", () => {
  it.each([
    ["Linux", undefined, "Adds an entry to the file manager's right-click menu for"],
    ["Windows", WINDOWS_AGENT, "Adds an Explorer context-menu entry for"],
  ])("on %s the box follows the entry and changes it", async (_, userAgent, help) => {
    const page = await openSettings({ userAgent, commands: { is_shell_extension_registered: true } });
    const integration = section(page, "RIGHT-CLICK INTEGRATION");
    expect(await integration.getByText(help, { exact: false }).isVisible()).toBe(true);
    const box = integration.getByRole("checkbox", { name: 'Add "Convert with Quorvex" to right-click menu' });
    await expect.poll(() => box.isChecked()).toBe(true);
    await box.uncheck();
    await expect.poll(async () => (await invoked(page, "set_shell_extension")).map((call) => call.args)).toEqual([{ enabled: false }]);
    expect(await box.isEnabled()).toBe(true);
  });

  it("is absent where the native side offers no entry", async () => {
    const page = await openSettings({ userAgent: MAC_AGENT });
    await section(page, "UPDATES").waitFor();
    expect(await section(page, "RIGHT-CLICK INTEGRATION").count()).toBe(0);
    expect(await invoked(page, "is_shell_extension_registered")).toEqual([]);
  });

  it("waits disabled for the answer; a failed change keeps the state and shows the mapped error", async () => {
    const page = await openSettings({ hold: ["is_shell_extension_registered"], reject: { set_shell_extension: "Error: Couldn't resolve current_exe: gone" } });
    const box = section(page, "RIGHT-CLICK INTEGRATION").getByRole("checkbox");
    expect(await box.isDisabled()).toBe(true);
    expect(await box.isChecked()).toBe(false);
    await release(page, "is_shell_extension_registered");
    await expect.poll(() => box.isEnabled()).toBe(true);
    await box.click();
    await section(page, "RIGHT-CLICK INTEGRATION").locator("p.settings-error").waitFor();
    expect(await section(page, "RIGHT-CLICK INTEGRATION").locator("p.settings-error").innerText()).toBe("Couldn't resolve current_exe: gone");
    expect(await box.isChecked()).toBe(false);
  });
});

describe("output tab", () => {
  it("BROWSE sets the default folder; CLEAR sends it as null, the stored default", async () => {
    const page = await openSettings({ services: { "dialog.open": "/home/me/Converted" } });
    await page.getByRole("tab", { name: "OUTPUT" }).click();
    const field = page.getByLabel("Default output folder path");
    expect(await field.getAttribute("placeholder")).toBe("Same as input file (per-conversion save dialog)");
    await page.getByRole("button", { name: "Choose default output folder" }).click();
    await expect.poll(() => field.inputValue()).toBe("/home/me/Converted");
    const dialog = (await calls(page)).find((call) => call.kind === "dialog.open") as unknown as { options: unknown };
    expect(dialog.options).toEqual({ directory: true, multiple: false, title: "Default output folder" });
    await page.getByRole("button", { name: "Clear default output folder" }).click();
    expect(await field.inputValue()).toBe("");
    expect(await page.getByRole("button", { name: "Clear default output folder" }).count()).toBe(0);
    await expect.poll(() => sentChanges(page)).toEqual([{ defaultOutputDir: "/home/me/Converted" }, { defaultOutputDir: null }]);
  });

  it("a reset saves the defaults, says so for 2.5 s and leaves the page's theme alone", async () => {
    const page = await openSettings({ storage: { "quorvex-ui": JSON.stringify({ state: { theme: "dark" }, version: 0 }) } });
    await page.getByRole("tab", { name: "OUTPUT" }).click();
    await page.getByRole("button", { name: "RESET TO DEFAULTS" }).click();
    const note = page.getByText("Defaults restored.");
    await note.waitFor();
    const [sent] = await savedSettings(page);
    expect("customMacros" in sent).toBe(false);
    expect(sent).toMatchObject({ defaultOptions: DEFAULT_OPTIONS, customPresets: [], theme: "system" });
    expect(await page.evaluate(() => document.documentElement.className)).toBe("dark");
    await note.waitFor({ state: "detached", timeout: 4000 });
  });

  it("a reset that was not saved shows the failure instead of claiming success", async () => {
    const page = await openSettings({ reject: { save_settings: "Error: Failed to write output file" } });
    await page.getByRole("tab", { name: "OUTPUT" }).click();
    await page.getByRole("button", { name: "RESET TO DEFAULTS" }).click();
    await page.getByRole("alert").waitFor();
    expect(await page.getByRole("alert").innerText()).toBe("Couldn't write the output file. Check that the destination folder exists and is writable.");
    expect(await page.getByText("Defaults restored.").count()).toBe(0);
  });
});

it("a preset saved in the presets view stays in the file when the settings window changes a setting", async () => {
  const page = await session.open({ commands: { get_presets: BUILTIN_PRESETS, save_preset: null } });
  await page.getByRole("button", { name: "PRESETS" }).click();
  await page.getByRole("button", { name: "Save current settings as a new preset" }).click();
  await page.getByRole("dialog", { name: "SAVE PRESET" }).getByLabel("NAME").fill("Mine");
  await page.getByRole("button", { name: "SAVE", exact: true }).click();
  await page.getByRole("dialog", { name: "SAVE PRESET" }).waitFor({ state: "detached" });

  await page.getByRole("button", { name: "Open settings" }).click();
  await page.getByRole("checkbox", { name: "Play sound" }).check();
  // Only the changed key goes out: the native side merges it, keeping the stored presets.
  await expect.poll(() => sentChanges(page)).toEqual([{ playSoundOnComplete: true }]);
  expect(await invoked(page, "save_settings")).toEqual([]);
  expect((await invoked(page, "save_preset")).map((call) => (call.args!.preset as { name: string }).name)).toEqual(["Mine"]);
});

describe("settings window layout", () => {
  it.each([
    [1000, 700, undefined],
    [1400, 900, undefined],
    [1400, 900, WINDOWS_AGENT],
  ])("at %i x %i the tab buttons stay in place while switching tabs", async (width, height, userAgent) => {
    // The Windows agent adds the right-click section, the tallest GENERAL there is.
    const page = await openSettings(userAgent ? { userAgent } : {});
    await page.setViewportSize({ width, height });
    const tabs = page.getByRole("tab");
    const places = async () => JSON.stringify(await tabs.evaluateAll((buttons) => buttons.map((b) => b.getBoundingClientRect().toJSON())));
    const first = await places();
    for (const name of ["OUTPUT", "ABOUT", "GENERAL"]) {
      await page.getByRole("tab", { name }).click();
      await expect.poll(() => page.getByRole("tab", { name }).getAttribute("aria-selected")).toBe("true");
      expect(await places(), name).toBe(first);
    }
  });
});
