import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge, settle } from "../testing/unitFakeBridge";
import type { AppSettings, ConversionPreset } from "../types/records";
import { DEFAULT_OPTIONS } from "./defaults";
import { useSettingsStore } from "./settingsStore";

const preset = (name: string): ConversionPreset => ({ name, description: "", options: DEFAULT_OPTIONS });

function storedSettings(): AppSettings {
  return {
    defaultOutputDir: "/out",
    defaultOptions: DEFAULT_OPTIONS,
    customPresets: [preset("old")],
    customMacros: [],
    theme: "system",
    rememberWindowPosition: true,
    windowPosition: null,
    windowSize: null,
    showNotifications: true,
    playSoundOnComplete: false,
    openFolderAfterConversion: false,
    checkForUpdates: true,
    recentDirectories: [],
  };
}

/** A native side that keeps one settings record, like the settings file. */
function nativeSettings() {
  let file = storedSettings();
  const fake = installFakeBridge({
    get_settings: () => structuredClone(file),
    save_settings: (args) => {
      const given = args.settings as AppSettings;
      // Absent keys take their defaults, as the native reader does.
      file = { defaultOutputDir: null, customMacros: [], ...given };
    },
    // Merged into the stored record; null stores the key's default.
    update_settings: (args) => {
      const record: Record<string, unknown> = { ...file };
      for (const [key, value] of Object.entries(args.changes as Record<string, unknown>)) {
        if (value === null) delete record[key];
        else record[key] = value;
      }
      file = { defaultOutputDir: null, customMacros: [], ...(record as unknown as AppSettings) };
    },
    save_preset: (args) => {
      file = { ...file, customPresets: [...file.customPresets, args.preset as ConversionPreset] };
    },
  });
  return { fake, file: () => file };
}

beforeEach(() => useSettingsStore.setState({ settings: null }));
afterEach(removeFakeBridge);

describe("settings store", () => {
  it("update before the settings have loaded does nothing and sends nothing", async () => {
    const { fake } = nativeSettings();
    await useSettingsStore.getState().update({ showNotifications: false });
    expect(useSettingsStore.getState().settings).toBeNull();
    expect(fake.calls).toEqual([]);
  });

  it("update changes the page's copy at once and sends only the changed keys", async () => {
    const { fake, file } = nativeSettings();
    await useSettingsStore.getState().load();
    const pending = useSettingsStore.getState().update({ openFolderAfterConversion: true });
    expect(useSettingsStore.getState().settings?.openFolderAfterConversion).toBe(true);
    await pending;
    expect(fake.invoked("update_settings")).toEqual([{ changes: { openFolderAfterConversion: true } }]);
    expect(fake.invoked("save_settings")).toEqual([]);
    expect(file().openFolderAfterConversion).toBe(true);
    expect(file().defaultOutputDir).toBe("/out");
  });

  it("a key given without a value is sent as null, so the native default (null) is stored", async () => {
    const { fake, file } = nativeSettings();
    await useSettingsStore.getState().load();
    await useSettingsStore.getState().update({ defaultOutputDir: undefined });
    expect(fake.invoked("update_settings")).toEqual([{ changes: { defaultOutputDir: null } }]);
    expect(file().defaultOutputDir).toBeNull();
    expect("defaultOutputDir" in useSettingsStore.getState().settings!).toBe(false);
  });

  it("update keeps presets that another command saved after the settings were read", async () => {
    const { file } = nativeSettings();
    await useSettingsStore.getState().load();
    const { invoke } = await import("../bridge");
    await invoke("save_preset", { preset: preset("new") });
    await useSettingsStore.getState().update({ showNotifications: false });
    expect(file().customPresets.map((p) => p.name)).toEqual(["old", "new"]);
    expect(file().showNotifications).toBe(false);
  });

  it("quick updates reach the native side in order, so the later value of a key stays", async () => {
    const { fake, file } = nativeSettings();
    await useSettingsStore.getState().load();
    const updates = [true, false, true, false].map((on) => useSettingsStore.getState().update({ playSoundOnComplete: on }));
    updates.push(useSettingsStore.getState().update({ showNotifications: false }));
    await Promise.all(updates);
    expect(fake.invoked("update_settings").map((args) => args.changes)).toEqual([
      { playSoundOnComplete: true },
      { playSoundOnComplete: false },
      { playSoundOnComplete: true },
      { playSoundOnComplete: false },
      { showNotifications: false },
    ]);
    expect(file()).toMatchObject({ showNotifications: false, playSoundOnComplete: false });
  });

  it("reset sends the default record without customMacros and keeps it as the page's copy", async () => {
    const { fake } = nativeSettings();
    await useSettingsStore.getState().load();
    expect(await useSettingsStore.getState().reset()).toEqual({ saved: true });
    const sent = fake.invoked("save_settings")[0].settings as Record<string, unknown>;
    expect("customMacros" in sent).toBe(false);
    expect(sent).toEqual({
      defaultOptions: DEFAULT_OPTIONS,
      customPresets: [],
      theme: "system",
      rememberWindowPosition: true,
      showNotifications: true,
      playSoundOnComplete: false,
      openFolderAfterConversion: false,
      checkForUpdates: true,
      recentDirectories: [],
    });
    expect(useSettingsStore.getState().settings).toEqual(sent);
  });

  it.each([
    ["load", "get_settings", "Failed to load settings:"],
    ["update", "update_settings", "Failed to save settings:"],
    ["reset", "save_settings", "Failed to reset settings:"],
  ] as const)("a failed %s goes to the console only", async (action, failing, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeBridge({
      get_settings: () => {
        if (failing === "get_settings") throw "disk on fire";
        return storedSettings();
      },
      save_settings: () => {
        throw "disk on fire";
      },
      update_settings: () => {
        throw "disk on fire";
      },
    });
    if (action !== "load") useSettingsStore.setState({ settings: storedSettings() });
    if (action === "update") await useSettingsStore.getState().update({ showNotifications: false });
    else await useSettingsStore.getState()[action]();
    await settle();
    expect(error).toHaveBeenCalledWith(text, "disk on fire");
    if (action === "load") expect(useSettingsStore.getState().settings).toBeNull();
    if (action === "update") expect(useSettingsStore.getState().settings?.showNotifications).toBe(false);
  });

  it("a failed reset tells its caller the error, so the window does not claim success", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    installFakeBridge({
      save_settings: () => {
        throw "Failed to write settings file";
      },
    });
    expect(await useSettingsStore.getState().reset()).toEqual({ saved: false, error: "Failed to write settings file" });
  });
});
