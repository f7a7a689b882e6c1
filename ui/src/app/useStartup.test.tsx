import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { useSettingsStore } from "../stores/settingsStore";
import { useUiStore } from "../stores/uiStore";
import { installFakeBridge, removeFakeBridge, settle } from "../testing/unitFakeBridge";
import type { AppSettings } from "../types/records";
import { useUpdateCheck } from "./useStartup";

const UPDATE = { available: true, currentVersion: "1.0.2", newVersion: "1.1.0", releaseNotes: null, releaseDate: null };
let answer: typeof UPDATE;

beforeEach(() => {
  answer = UPDATE;
  useSettingsStore.setState({ settings: null });
  useUiStore.setState({ updateAvailable: null });
});
afterEach(removeFakeBridge);

const settings = (checkForUpdates: boolean, extra: Partial<AppSettings> = {}) =>
  ({ defaultOptions: {}, customPresets: [], checkForUpdates, ...extra }) as unknown as AppSettings;

it("checks each time checkForUpdates turns true, and only then", async () => {
  const fake = installFakeBridge({ check_for_updates_now: () => answer });
  renderHook(() => useUpdateCheck());
  const checks = () => fake.invoked("check_for_updates_now").length;

  await act(settle);
  expect(checks()).toBe(0);
  act(() => useSettingsStore.setState({ settings: settings(false) }));
  await act(settle);
  expect(checks()).toBe(0);

  act(() => useSettingsStore.setState({ settings: settings(true) }));
  await act(settle);
  expect(checks()).toBe(1);
  expect(useUiStore.getState().updateAvailable).toEqual(UPDATE);

  act(() => useSettingsStore.setState({ settings: settings(true, { showNotifications: false }) }));
  await act(settle);
  expect(checks()).toBe(1);

  act(() => useSettingsStore.setState({ settings: settings(false) }));
  act(() => useSettingsStore.setState({ settings: settings(true) }));
  await act(settle);
  expect(checks()).toBe(2);
});

it("an answer without an update changes nothing", async () => {
  answer = { ...UPDATE, available: false, newVersion: null } as unknown as typeof UPDATE;
  installFakeBridge({ check_for_updates_now: () => answer });
  useSettingsStore.setState({ settings: settings(true) });
  renderHook(() => useUpdateCheck());
  await act(settle);
  expect(useUiStore.getState().updateAvailable).toBeNull();
});

it("a failed check goes to the console", async () => {
  const error = vi.spyOn(console, "error").mockImplementation(() => {});
  installFakeBridge({
    check_for_updates_now: () => {
      throw "Update check failed: offline";
    },
  });
  useSettingsStore.setState({ settings: settings(true) });
  renderHook(() => useUpdateCheck());
  await act(settle);
  expect(error).toHaveBeenCalledWith("Auto-update check failed:", "Update check failed: offline");
});
