// The one place that talks to the native window (or to the test fake standing in for it).

export type BridgeMessage =
  | { kind: "invoke"; cmd: string; args: Record<string, unknown> }
  | { kind: "dialog.open"; options: OpenDialogOptions }
  | { kind: "dialog.save"; options: SaveDialogOptions }
  | { kind: "dialog.message"; message: string; title?: string }
  | { kind: "fs.readDir"; path: string }
  | { kind: "opener.openUrl"; url: string };

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  filters?: DialogFilter[];
  defaultPath?: string;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface FakeBridge {
  request(message: BridgeMessage): Promise<unknown>;
}

interface NativeHandler {
  postMessage(message: BridgeMessage): Promise<unknown>;
}

declare global {
  interface Window {
    __QUORVEX_FAKE_BRIDGE__?: FakeBridge;
    /** Put in place by the desktop window before the page's script runs. */
    __QUORVEX_NATIVE__?: NativeHandler;
  }
}

/** Which side answers: the test fake answers with values, the window with JSON text. */
export type Transport = { kind: "fake"; bridge: FakeBridge } | { kind: "native"; handler: NativeHandler };

export function currentTransport(): Transport | null {
  if (typeof window === "undefined") return null;
  const fake = window.__QUORVEX_FAKE_BRIDGE__;
  if (fake && typeof fake.request === "function") return { kind: "fake", bridge: fake };
  const handler = window.__QUORVEX_NATIVE__;
  if (handler && typeof handler.postMessage === "function") return { kind: "native", handler };
  return null;
}

/** Failures cross the bridge as plain text; a thrown Error or anything else is reduced to it. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === "object" && "message" in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === "string") return message;
  }
  return String(error);
}

export async function send(message: BridgeMessage): Promise<{ transport: Transport["kind"]; value: unknown }> {
  const transport = currentTransport();
  if (!transport) throw "The native bridge is not available";
  try {
    const value =
      transport.kind === "fake"
        ? await transport.bridge.request(message)
        : await transport.handler.postMessage(message);
    return { transport: transport.kind, value };
  } catch (error) {
    throw errorText(error);
  }
}
