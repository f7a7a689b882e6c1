// Browser tests' fake native side, injected into the built page before its script runs
// (unit tests use src/testing/unitFakeBridge.ts instead).

import { DEFAULT_OPTIONS } from "../src/stores/defaults";

export interface FakeConfig {
  /** Answers by command name; missing commands reject like the shell does. */
  commands?: Record<string, unknown>;
  /** Commands whose answers wait until the test releases them. */
  hold?: string[];
  /** Commands, or shell services by kind ("dialog.save"), that reject with this text. */
  reject?: Record<string, string>;
  /** Answers chosen by the call's `path` (or `inputPath`) argument, by command name; a path missing
   *  there (and from `commands`) fails as a missing file. */
  byPath?: Record<string, Record<string, unknown>>;
  /** Answers of the shell services by kind ("dialog.open", "dialog.save"); null when absent. */
  services?: Record<string, unknown>;
  /** The web view's user-agent text as the page reads it (the browser's own when absent). */
  userAgent?: string | null;
  /** Local-storage records put in place before the first load (not on reloads). */
  storage?: Record<string, string>;
}

export interface ResolvedFakeConfig extends Required<FakeConfig> {
  /** A new run starts from empty storage; reloads within a run keep it. */
  runId: string;
}

export const DEFAULT_SETTINGS = {
  defaultOutputDir: null,
  defaultOptions: DEFAULT_OPTIONS,
  customPresets: [],
  customMacros: [],
  theme: "system",
  rememberWindowPosition: true,
  windowPosition: null,
  windowSize: null,
  showNotifications: true,
  playSoundOnComplete: false,
  openFolderAfterConversion: false,
  checkForUpdates: false,
  recentDirectories: [],
};

export const DEFAULT_COMMANDS: Record<string, unknown> = {
  get_settings: DEFAULT_SETTINGS,
  save_settings: null,
  update_settings: null,
  get_initial_file: null,
  cancel_conversion: null,
  check_for_updates_now: {
    available: false,
    currentVersion: "1.0.2",
    newVersion: null,
    releaseNotes: null,
    releaseDate: null,
  },
};

/**
 * Runs inside the page before its script (serialised by addInitScript). The test's
 * configuration comes from the test server so one browser page serves many tests.
 */
export function installFake(): void {
  type Held = { resolve: (value: unknown) => void; reject: (error: unknown) => void; answer: unknown };
  const request = new XMLHttpRequest();
  request.open("GET", "/__fake-config", false);
  request.send();
  const config = JSON.parse(request.responseText) as ResolvedFakeConfig | null;
  if (!config) return;

  const w = window as unknown as Record<string, unknown>;
  const calls: unknown[] = [];
  const held: Record<string, Held[]> = {};
  const pageEvents: Array<{ type: string; detail: unknown }> = [];
  w.__calls = calls;
  w.__pageEvents = pageEvents;
  w.__release = (cmd: string) => {
    for (const entry of held[cmd] ?? []) entry.resolve(structuredClone(entry.answer ?? null));
    held[cmd] = [];
  };
  // Changes one answer from now on: a command by name or a shell service by kind.
  w.__answer = (key: string, outcome: { value?: unknown; error?: string }) => {
    delete config.reject[key];
    if (outcome.error !== undefined) config.reject[key] = outcome.error;
    else if (key.includes(".")) config.services[key] = outcome.value ?? null;
    else config.commands[key] = outcome.value ?? null;
  };
  if (config.userAgent) {
    const agent = config.userAgent;
    Object.defineProperty(navigator, "userAgent", { get: () => agent });
  }
  // The oldest held call of the command: answered with the given value or failed with the given text.
  w.__releaseNext = (cmd: string, outcome: { value?: unknown; error?: string }) => {
    const entry = (held[cmd] ?? []).shift();
    if (!entry) throw new Error(`no held call of ${cmd}`);
    if (outcome.error !== undefined) entry.reject(outcome.error);
    else entry.resolve(structuredClone(outcome.value ?? null));
  };
  for (const type of ["quorvx:open-file", "quorvx:convert", "quorvx:load-file"]) {
    window.addEventListener(type, (event) => pageEvents.push({ type, detail: (event as CustomEvent).detail ?? null }));
  }
  if (sessionStorage.getItem("fake-run") !== config.runId) {
    sessionStorage.setItem("fake-run", config.runId);
    localStorage.clear();
    for (const [key, value] of Object.entries(config.storage)) localStorage.setItem(key, value);
  }
  w.__QUORVEX_FAKE_BRIDGE__ = {
    request(message: { kind: string; cmd?: string }) {
      calls.push(JSON.parse(JSON.stringify(message)));
      if (message.kind !== "invoke") {
        if (message.kind in config.reject) return Promise.reject(config.reject[message.kind]);
        return Promise.resolve(structuredClone(config.services[message.kind] ?? null));
      }
      const cmd = message.cmd as string;
      const args = ((message as { args?: Record<string, unknown> }).args ?? {}) as Record<string, unknown>;
      const key = String(args.path ?? args.inputPath ?? "");
      const byPath = config.byPath[cmd];
      if (cmd in config.reject) return Promise.reject(config.reject[cmd]);
      if (byPath && !(key in byPath) && !(cmd in config.commands)) return Promise.reject(`File does not exist: ${key}`);
      const answer = byPath && key in byPath ? byPath[key] : config.commands[cmd];
      if (config.hold.includes(cmd)) {
        return new Promise((resolve, reject) => (held[cmd] ??= []).push({ resolve, reject, answer }));
      }
      if (!byPath && !(cmd in config.commands)) return Promise.reject(`Command ${cmd} not found`);
      return Promise.resolve(structuredClone(answer));
    },
  };
}
