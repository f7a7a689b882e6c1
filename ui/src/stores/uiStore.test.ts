import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Each case loads the store afresh: it reads its record when it is created.
async function freshUiStore() {
  vi.resetModules();
  return (await import("./uiStore")).useUiStore;
}

function setSystemDark(dark: boolean) {
  window.matchMedia = vi.fn().mockImplementation((query: string) => ({
    matches: dark && query === "(prefers-color-scheme: dark)",
    addEventListener: vi.fn(),
    removeEventListener: vi.fn(),
  }));
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = "";
  setSystemDark(false);
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("stored theme", () => {
  it.each([
    ["a version 0 record", JSON.stringify({ state: { theme: "dark" }, version: 0 }), "dark"],
    ["a record of another version", JSON.stringify({ state: { theme: "dark" }, version: 1 }), "system"],
    ["an unknown theme", JSON.stringify({ state: { theme: "purple" }, version: 0 }), "system"],
    ["a theme that is not text", JSON.stringify({ state: { theme: 7 }, version: 0 }), "system"],
    ["a record without state", JSON.stringify({ version: 0 }), "system"],
    ["text that is not JSON", "{not json", "system"],
    ["no record", null, "system"],
  ])("%s", async (_, stored, theme) => {
    if (stored !== null) localStorage.setItem("quorvex-ui", stored);
    const store = await freshUiStore();
    expect(store.getState().theme).toBe(theme);
  });

  it("restores only the theme: view, sidebar, settings window and counters start afresh", async () => {
    localStorage.setItem(
      "quorvex-ui",
      JSON.stringify({
        state: { theme: "light", currentView: "history", sidebarOpen: false, showSettings: true, sessionFilesConverted: 9 },
        version: 0,
      }),
    );
    const state = (await freshUiStore()).getState();
    expect(state).toMatchObject({
      theme: "light",
      currentView: "convert",
      sidebarOpen: true,
      showSettings: false,
      sessionFilesConverted: 0,
      sessionBytesSaved: 0,
    });
  });
});

describe("setTheme", () => {
  it.each([
    ["dark", false, "dark"],
    ["light", true, "light"],
    ["system", true, "dark"],
    ["system", false, "light"],
  ] as const)("%s with the system dark=%s puts class %s on the root", async (theme, systemDark, cls) => {
    setSystemDark(systemDark);
    document.documentElement.className = "light dark other";
    const store = await freshUiStore();
    store.getState().setTheme(theme);
    expect(document.documentElement.className).toBe(`other ${cls}`);
    expect(JSON.parse(localStorage.getItem("quorvex-ui")!)).toEqual({ state: { theme }, version: 0 });
  });

  it("every change of the store rewrites the record with the theme alone", async () => {
    const store = await freshUiStore();
    store.getState().setTheme("dark");
    localStorage.removeItem("quorvex-ui");
    store.getState().toggleSidebar();
    expect(JSON.parse(localStorage.getItem("quorvex-ui")!)).toEqual({ state: { theme: "dark" }, version: 0 });
    expect(localStorage.length).toBe(1);
  });
});

it("works in memory with a warning when local storage cannot be used", async () => {
  const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
    throw new DOMException("denied", "SecurityError");
  });
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("denied", "SecurityError");
  });
  const store = await freshUiStore();
  store.getState().setTheme("dark");
  store.getState().addSessionStats(1536, 1);
  expect(store.getState()).toMatchObject({ theme: "dark", sessionBytesSaved: 1536, sessionFilesConverted: 1 });
  expect(warn).toHaveBeenCalled();
});

it("counts session statistics and switches views without storing them", async () => {
  const store = await freshUiStore();
  store.getState().addSessionStats(1000, 1);
  store.getState().addSessionStats(-200, 2);
  store.getState().setCurrentView("batch");
  store.getState().setShowSettings(true);
  expect(store.getState()).toMatchObject({
    sessionBytesSaved: 800,
    sessionFilesConverted: 3,
    currentView: "batch",
    showSettings: true,
  });
  expect(JSON.parse(localStorage.getItem("quorvex-ui")!).state).toEqual({ theme: "system" });
});
