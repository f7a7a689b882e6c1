// Unit tests' stand-in for the native side (jsdom): commands answered by the test's
// handlers, installed the way the browser tests' pages install theirs (e2e/browserFakeBridge.ts).
import type { BridgeMessage } from "../bridge/transport";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface InstalledFake {
  calls: BridgeMessage[];
  invoked: (cmd: string) => Record<string, unknown>[];
}

export function installFakeBridge(commands: Record<string, CommandHandler>): InstalledFake {
  const calls: BridgeMessage[] = [];
  window.__QUORVEX_FAKE_BRIDGE__ = {
    async request(message) {
      calls.push(structuredClone(message));
      if (message.kind !== "invoke") return null;
      const handler = commands[message.cmd];
      if (!handler) throw `Command ${message.cmd} not found`;
      return handler(message.args);
    },
  };
  return {
    calls,
    invoked: (cmd) =>
      calls.flatMap((call) => (call.kind === "invoke" && call.cmd === cmd ? [call.args] : [])),
  };
}

export function removeFakeBridge(): void {
  delete window.__QUORVEX_FAKE_BRIDGE__;
}

/** Lets pending promise chains (several hops deep) settle. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
