import { afterEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../testing/unitFakeBridge";
import { assetPath, convertFileSrc, invoke, listen, openDialog, readDir, thumbnailSrc } from "./index";

function installNative(postMessage: (message: unknown) => Promise<unknown>) {
  window.__QUORVEX_NATIVE__ = { postMessage };
}

afterEach(() => {
  removeFakeBridge();
  delete window.__QUORVEX_NATIVE__;
});

describe("native transport", () => {
  it("sends invoke messages and parses the JSON text answer", async () => {
    const postMessage = vi.fn(async () => '{"width":640,"name":"a \\"b\\".png"}');
    installNative(postMessage);
    await expect(invoke("get_image_info", { path: "/p/a.png" })).resolves.toEqual({ width: 640, name: 'a "b".png' });
    expect(postMessage).toHaveBeenCalledWith({ kind: "invoke", cmd: "get_image_info", args: { path: "/p/a.png" } });
  });

  it("sends an empty argument object for commands without arguments", async () => {
    const postMessage = vi.fn(async () => "null");
    installNative(postMessage);
    await expect(invoke("cancel_conversion")).resolves.toBeNull();
    expect(postMessage).toHaveBeenCalledWith({ kind: "invoke", cmd: "cancel_conversion", args: {} });
  });

  it.each([
    ["a plain text", "A conversion is already in progress"],
    ["an Error", new Error("Command nope not found")],
  ])("rejects with the error text when the window rejects with %s", async (_, reason) => {
    installNative(async () => {
      throw reason;
    });
    const text = typeof reason === "string" ? reason : reason.message;
    await expect(invoke("nope")).rejects.toBe(text);
  });

  it("rejects an answer that is not JSON text", async () => {
    installNative(async () => "{broken");
    await expect(invoke("get_settings")).rejects.toBe("Malformed answer to get_settings");
  });

  it("passes dialog and folder messages through", async () => {
    const postMessage = vi.fn(async (message: unknown) =>
      (message as { kind: string }).kind === "fs.readDir" ? [{ name: "a.png", isFile: true, isDirectory: false }] : ["/x", "/y"],
    );
    installNative(postMessage);
    await expect(openDialog({ multiple: true, title: "Pick" })).resolves.toEqual(["/x", "/y"]);
    await expect(readDir("/pics")).resolves.toEqual([{ name: "a.png", isFile: true, isDirectory: false }]);
    expect(postMessage).toHaveBeenNthCalledWith(1, { kind: "dialog.open", options: { multiple: true, title: "Pick" } });
    expect(postMessage).toHaveBeenNthCalledWith(2, { kind: "fs.readDir", path: "/pics" });
  });
});

describe("fake transport", () => {
  it("is preferred over the window and answers with values, not text", async () => {
    const postMessage = vi.fn(async () => "1");
    installNative(postMessage);
    window.__QUORVEX_FAKE_BRIDGE__ = { request: async () => ({ available: false }) };
    await expect(invoke("check_for_updates_now")).resolves.toEqual({ available: false });
    expect(postMessage).not.toHaveBeenCalled();
  });

  it("rejects with the fake's error text", async () => {
    window.__QUORVEX_FAKE_BRIDGE__ = {
      request: async () => {
        throw "Command get_nothing not found";
      },
    };
    await expect(invoke("get_nothing")).rejects.toBe("Command get_nothing not found");
  });
});

it("rejects every call when no native side is present", async () => {
  await expect(invoke("get_settings")).rejects.toBe("The native bridge is not available");
});

describe("events", () => {
  it("delivers payloads to every listener until it stops listening", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = await listen("conversion-progress", first);
    await listen("conversion-progress", second);
    window.__QUORVEX_BRIDGE__!.receive("conversion-progress", { currentIndex: 1 });
    stopFirst();
    window.__QUORVEX_BRIDGE__!.receive("conversion-progress", { currentIndex: 2 });
    window.__QUORVEX_BRIDGE__!.receive("watch-event", { kind: "success" });
    expect(first.mock.calls).toEqual([[{ currentIndex: 1 }]]);
    expect(second.mock.calls).toEqual([[{ currentIndex: 1 }], [{ currentIndex: 2 }]]);
  });

  it("keeps delivering when one listener throws", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    await listen("drag-leave", () => {
      throw new Error("boom");
    });
    await listen("drag-leave", after);
    window.__QUORVEX_BRIDGE__!.receive("drag-leave", null);
    expect(after).toHaveBeenCalledWith(null);
  });
});

describe("convertFileSrc", () => {
  it.each([
    ["/home/me/My Pictures/cat #1.png", "quorvex-asset://localhost/%2Fhome%2Fme%2FMy%20Pictures%2Fcat%20%231.png"],
    ["C:\\Users\\me\\ü.jpg", "quorvex-asset://localhost/C%3A%5CUsers%5Cme%5C%C3%BC.jpg"],
  ])("%s", (path, address) => {
    expect(convertFileSrc(path)).toBe(address);
  });
});

describe("thumbnail addresses", () => {
  it.each([
    ["the drawn size", 96, "quorvex-asset://localhost/thumbnail/96/%2Fhome%2Fme%2Fcat%20%231.png"],
    ["a fractional size is rounded", 72.5, "quorvex-asset://localhost/thumbnail/73/%2Fhome%2Fme%2Fcat%20%231.png"],
    ["a tiny one is raised to the smallest edge", 4, "quorvex-asset://localhost/thumbnail/16/%2Fhome%2Fme%2Fcat%20%231.png"],
    ["a huge one is held to the largest edge", 5000, "quorvex-asset://localhost/thumbnail/512/%2Fhome%2Fme%2Fcat%20%231.png"],
  ])("%s", (_, edge, address) => {
    expect(thumbnailSrc("/home/me/cat #1.png", edge)).toBe(address);
  });

  it.each([
    ["a file's address", convertFileSrc("/home/me/cat #1.png"), "/home/me/cat #1.png"],
    ["with a cache-busting query", `${convertFileSrc("/out/a?b.webp")}?v=17`, "/out/a?b.webp"],
    ["another origin", "https://example.com/a.png", null],
    ["a broken escape", "quorvex-asset://localhost/%E0%A4%A", null],
  ])("the path back from %s", (_, src, path) => {
    expect(assetPath(src)).toBe(path);
  });
});
