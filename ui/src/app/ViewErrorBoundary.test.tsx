import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { DEFAULT_OPTIONS } from "../stores/defaults";
import { useUiStore } from "../stores/uiStore";
import { installFakeBridge, removeFakeBridge, settle } from "../testing/unitFakeBridge";
import { AppRoot } from "./AppRoot";

// The history view stands in for any view whose drawing throws.
let historyFails = true;
vi.mock("../views/history/HistoryView", () => ({
  HistoryView: () => {
    if (historyFails) throw new Error("entry.outputFormat is undefined");
    return <h1>CONVERSION HISTORY</h1>;
  },
}));

beforeEach(() => {
  historyFails = true;
  vi.spyOn(console, "error").mockImplementation(() => {});
  installFakeBridge({
    get_settings: () => ({ defaultOptions: DEFAULT_OPTIONS, customPresets: [], checkForUpdates: false }),
    get_initial_file: () => null,
  });
  useUiStore.setState({ currentView: "convert", sidebarOpen: true, showSettings: false });
});
afterEach(() => {
  cleanup();
  removeFakeBridge();
});

async function showHistory() {
  render(<AppRoot />);
  await act(settle);
  act(() => screen.getByRole("button", { name: /HISTORY/ }).click());
}

it("a view that fails to draw leaves the frame in place and offers a way back", async () => {
  await showHistory();
  expect(screen.getByRole("alert").textContent).toContain("entry.outputFormat is undefined");
  expect(screen.getByRole("navigation", { name: "Main" })).toBeTruthy();
  expect(screen.getByRole("button", { name: "Open settings" })).toBeTruthy();

  act(() => screen.getByRole("button", { name: "Back to CONVERT" }).click());
  expect(useUiStore.getState().currentView).toBe("convert");
  expect(screen.getByRole("heading", { name: "CONVERSION SETTINGS" })).toBeTruthy();
  expect(screen.queryByRole("alert")).toBeNull();
  // The whole frame with every view is drawn here: slow on a busy machine.
}, 30000);

it("Try again draws the view once more, and the sidebar reaches other views meanwhile", async () => {
  await showHistory();
  act(() => screen.getByRole("button", { name: /PRESETS/ }).click());
  expect(screen.queryByText("entry.outputFormat is undefined")).toBeNull();
  act(() => screen.getByRole("button", { name: /HISTORY/ }).click());
  historyFails = false;
  act(() => screen.getByRole("button", { name: "Try again" }).click());
  expect(screen.getByRole("heading", { name: "CONVERSION HISTORY" })).toBeTruthy();
}, 30000);
