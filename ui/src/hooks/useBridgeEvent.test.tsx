import { act, renderHook } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import "../bridge";
import { settle } from "../testing/unitFakeBridge";
import { useBridgeEvent } from "./useBridgeEvent";

const emit = (name: string, payload: unknown) => act(() => window.__QUORVEX_BRIDGE__!.receive(name, payload));

it("delivers the event's payloads while mounted and none after", async () => {
  const handler = vi.fn();
  const { unmount } = renderHook(() => useBridgeEvent("conversion-progress", handler));
  await act(settle);
  emit("conversion-progress", { percent: 50 });
  emit("conversion-complete", null);
  unmount();
  emit("conversion-progress", { percent: 100 });
  expect(handler.mock.calls).toEqual([[{ percent: 50 }]]);
});

it("a subscription that completes after unmounting is removed, and no handler listens to nothing", async () => {
  const handler = vi.fn();
  const { unmount } = renderHook(() => useBridgeEvent("conversion-progress", handler));
  unmount();
  await act(settle);
  renderHook(() => useBridgeEvent("conversion-progress", undefined));
  await act(settle);
  emit("conversion-progress", { percent: 50 });
  expect(handler).not.toHaveBeenCalled();
});
