import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../../testing/unitFakeBridge";
import type { WatchEvent, WatchStatus } from "../../types/records";
import { WatchView } from "./WatchView";
import { MAX_WATCH_EVENTS, WATCH_POLL_MS } from "./watchLog";

const RUNNING: WatchStatus = {
  watchDir: "/home/me/in",
  outputDir: "/home/me/out",
  recursive: true,
  processedCount: 2,
  errorCount: 0,
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  removeFakeBridge();
  vi.useRealTimers();
});

/** Lets answers and timers up to `ms` from now run. */
const advance = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const receive = (payload: WatchEvent) => act(() => window.__QUORVEX_BRIDGE__!.receive("watch-event", payload));
/** Folder dialogs answer these paths, one each, in order (the fake still records them). */
function answerDialogs(paths: string[]) {
  const fake = window.__QUORVEX_FAKE_BRIDGE__!;
  const request = fake.request.bind(fake);
  fake.request = async (message) => {
    const answer = await request(message);
    return message.kind === "dialog.open" ? (paths.shift() ?? null) : answer;
  };
}

const success = (n: number): WatchEvent => ({
  kind: "success",
  inputPath: `/in/${n}.png`,
  outputPath: `/out/${n}.avif`,
  bytesSaved: 1536,
});

it("shows a running watch with its folders, polls it, and returns to idle when it has ended elsewhere", async () => {
  let status: WatchStatus | null = RUNNING;
  const fake = installFakeBridge({ get_watch_status: () => status });
  render(<WatchView />);
  await advance();
  expect(screen.getByText(`Watching ${RUNNING.watchDir} → ${RUNNING.outputDir}`)).toBeTruthy();
  expect(screen.getByText("Processed").nextSibling?.textContent).toBe("2");
  expect(screen.queryByText("Errors")).toBeNull();
  expect(screen.getByText("Drop a supported image into the watched folder to see it appear here.")).toBeTruthy();

  status = { ...RUNNING, processedCount: 3, errorCount: 1 };
  await advance(WATCH_POLL_MS);
  expect(screen.getByText("Processed").nextSibling?.textContent).toBe("3");
  expect(screen.getByText("Errors").nextSibling?.textContent).toBe("1");

  status = null;
  await advance(WATCH_POLL_MS);
  expect(screen.getByText("Auto-convert any image dropped into the watched folder.")).toBeTruthy();
  expect(screen.getByText(RUNNING.watchDir)).toBeTruthy();
  expect(screen.getByRole("button", { name: "Change Output Folder" })).toBeTruthy();
  expect((screen.getByRole("checkbox", { name: "Watch subfolders recursively" }) as HTMLInputElement).checked).toBe(true);
  // Format and quality are the view's own, whatever the watch used.
  expect(screen.getByRole("button", { name: "AVIF" }).getAttribute("aria-pressed")).toBe("true");
  expect(screen.getByText("Quality: 80")).toBeTruthy();

  const polls = fake.invoked("get_watch_status").length;
  await advance(3 * WATCH_POLL_MS);
  expect(fake.invoked("get_watch_status").length).toBe(polls);
});

it("keeps polling after a failed poll", async () => {
  let fail = false;
  let count = 2;
  installFakeBridge({
    get_watch_status: () => {
      if (fail) throw "watch state unavailable";
      return { ...RUNNING, processedCount: count };
    },
  });
  render(<WatchView />);
  await advance();
  fail = true;
  await advance(WATCH_POLL_MS);
  fail = false;
  count = 7;
  await advance(WATCH_POLL_MS);
  expect(screen.getByText("Processed").nextSibling?.textContent).toBe("7");
  expect(screen.queryByRole("alert")).toBeNull();
});

it("starts with the chosen folders and the complete options, and stops", async () => {
  const fake = installFakeBridge({
    get_watch_status: () => null,
    start_watch_folder: (args) => {
      const config = args.config as { watchDir: string; outputDir: string; recursive: boolean };
      return { ...config, processedCount: 0, errorCount: 0 };
    },
    stop_watch_folder: () => true,
  });
  const dialogs = () => fake.calls.filter((call) => call.kind === "dialog.open");
  answerDialogs(["/pics", "/pics-out"]);
  render(<WatchView />);
  await advance();
  expect(screen.queryByRole("button", { name: "Start Watching" })).toBeNull();

  fireEvent.click(screen.getByRole("button", { name: "Select Watch Folder" }));
  await advance();
  fireEvent.click(screen.getByRole("button", { name: "Select Output Folder" }));
  await advance();
  expect(dialogs().map((call) => (call as { options: { title: string } }).options.title)).toEqual([
    "Select watch folder",
    "Select output folder",
  ]);
  fireEvent.click(screen.getByRole("button", { name: "PNG" }));
  fireEvent.change(screen.getByRole("slider", { name: "Quality" }), { target: { value: "55" } });
  fireEvent.click(screen.getByRole("button", { name: "Start Watching" }));
  await advance();

  expect(fake.invoked("start_watch_folder")).toEqual([
    {
      config: {
        watchDir: "/pics",
        outputDir: "/pics-out",
        recursive: false,
        options: {
          format: "png",
          quality: 55,
          speed: 6,
          lossless: true,
          chromaSubsampling: "Yuv420",
          stripMetadata: true,
          resize: { type: "none" },
          resizeAlgorithm: "lanczos",
          lockAspectRatio: true,
          preventUpscale: false,
        },
      },
    },
  ]);
  expect(screen.getByText("Watching /pics → /pics-out")).toBeTruthy();

  fireEvent.click(screen.getByRole("button", { name: "Stop Watching" }));
  await advance();
  expect(fake.invoked("stop_watch_folder")).toHaveLength(1);
  expect(screen.getByRole("button", { name: "Start Watching" })).toBeTruthy();
});

it("shows a failed start's native message and stays idle", async () => {
  const message = "Watch directory does not exist or is not a directory: /gone";
  installFakeBridge({
    get_watch_status: () => null,
    start_watch_folder: () => {
      throw message;
    },
  });
  answerDialogs(["/gone", "/out"]);
  render(<WatchView />);
  fireEvent.click(screen.getByRole("button", { name: "Select Watch Folder" }));
  fireEvent.click(screen.getByRole("button", { name: "Select Output Folder" }));
  await advance();
  fireEvent.click(screen.getByRole("button", { name: "Start Watching" }));
  await advance();
  expect(screen.getByRole("alert").textContent).toBe(message);
  expect(screen.getByRole("button", { name: "Start Watching" })).toBeTruthy();
});

it("logs events newest first, at most 200, each kind with its line, and Clear empties the log", async () => {
  const fake = installFakeBridge({ get_watch_status: () => RUNNING });
  const { container } = render(<WatchView />);
  await advance();
  act(() => {
    for (let n = 1; n <= MAX_WATCH_EVENTS + 1; n++) window.__QUORVEX_BRIDGE__!.receive("watch-event", success(n));
  });
  // (Role queries over 200 rows are slow in jsdom.)
  const rows = () => [...container.querySelectorAll("li")];
  expect(rows()).toHaveLength(MAX_WATCH_EVENTS);
  expect(rows()[0].textContent).toBe("/in/201.png→ /out/201.avif (saved 1.5 KB)");
  expect(screen.queryByText("/in/1.png")).toBeNull();

  await receive({ kind: "error", inputPath: "/in/bad.png", error: "Failed to decode image" });
  await receive({ kind: "skipped", inputPath: "/in/notes.txt", reason: "Unsupported extension .txt" });
  expect(rows()[0].className).toContain("watch-event-skipped");
  expect(rows()[0].textContent).toBe("/in/notes.txtUnsupported extension .txt");
  expect(rows()[1].className).toContain("watch-event-error");
  expect(rows()[1].textContent).toBe("/in/bad.pngFailed to decode image");

  fireEvent.click(screen.getByRole("button", { name: "Clear" }));
  expect(rows()).toHaveLength(0);
  expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  expect(fake.invoked("stop_watch_folder")).toHaveLength(0);
}, 30000);

it("records no event once the view is left", async () => {
  installFakeBridge({ get_watch_status: () => null });
  const view = render(<WatchView />);
  await advance();
  expect(screen.getByText("Start watching to see auto-conversion events.")).toBeTruthy();
  view.unmount();
  await receive(success(1));
  render(<WatchView />);
  await advance();
  expect(screen.queryAllByRole("listitem")).toHaveLength(0);
});
