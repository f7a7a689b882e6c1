import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import "../bridge";
import { settle } from "../testing/unitFakeBridge";
import { useWindowDragDrop } from "./useWindowDragDrop";

const emit = (name: string, payload: unknown) => act(() => window.__QUORVEX_BRIDGE__!.receive(name, payload));

describe("useWindowDragDrop", () => {
  it("hands dropped paths, entering and leaving to the view's handlers", async () => {
    const onDrop = vi.fn();
    const onEnter = vi.fn();
    const onLeave = vi.fn();
    const { unmount } = renderHook(() => useWindowDragDrop(onDrop, onEnter, onLeave));
    await act(settle);

    emit("drag-enter", { paths: ["/a.png"], position: { x: 1, y: 2 } });
    emit("drag-over", { position: { x: 3, y: 4 } });
    emit("drag-leave", null);
    emit("drag-drop", { paths: [], position: { x: 0, y: 0 } });
    emit("drag-drop", { paths: ["/a.png", "/b.jpg"], position: { x: 5, y: 6 } });

    expect(onEnter).toHaveBeenCalledWith(["/a.png"]);
    expect(onLeave).toHaveBeenCalledTimes(1);
    expect(onDrop.mock.calls).toEqual([[["/a.png", "/b.jpg"]]]);

    unmount();
    emit("drag-drop", { paths: ["/c.png"], position: { x: 0, y: 0 } });
    expect(onDrop).toHaveBeenCalledTimes(1);
  });

  it("a view left before its subscriptions complete is never called", async () => {
    const onDrop = vi.fn();
    const onEnter = vi.fn();
    const { unmount } = renderHook(() => useWindowDragDrop(onDrop, onEnter));
    unmount();
    await act(settle);
    emit("drag-enter", { paths: ["/a.png"], position: { x: 0, y: 0 } });
    emit("drag-drop", { paths: ["/a.png"], position: { x: 0, y: 0 } });
    expect(onDrop).not.toHaveBeenCalled();
    expect(onEnter).not.toHaveBeenCalled();
  });

  it("new handlers replace the old ones", async () => {
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ onDrop }) => useWindowDragDrop(onDrop), { initialProps: { onDrop: first } });
    await act(settle);
    rerender({ onDrop: second });
    await act(settle);
    emit("drag-drop", { paths: ["/a.png"], position: { x: 0, y: 0 } });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
