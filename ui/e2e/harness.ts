// Browser set-up shared by the page tests: Debian's chromium through playwright-core,
// one page per test file, reloaded with a fresh fake native side for every test.
import { chromium, type Browser, type Page } from "playwright-core";
import { resolve } from "node:path";
import { DEFAULT_COMMANDS, installFake, type FakeConfig, type ResolvedFakeConfig } from "./browserFakeBridge";
import { servePage, type PageServer } from "./server";

export const PAGE_DIST = resolve(__dirname, "../dist");
export const HARNESS_DIST = resolve(__dirname, ".harness-dist");

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.QUORVEX_CHROMIUM ?? "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

export interface OpenOptions extends FakeConfig {
  colorScheme?: "light" | "dark";
  /** Keep the script bundle from loading (to see the pre-render step alone). */
  blockScript?: boolean;
}

export interface Session {
  page: Page;
  server: PageServer;
  /** Console messages and page errors since the last open. */
  console: string[];
  errors: string[];
  open: (options?: OpenOptions) => Promise<Page>;
  close: () => Promise<void>;
}

let runs = 0;

export async function startSession(dist: string): Promise<Session> {
  const [browser, server] = await Promise.all([launchBrowser(), servePage(dist)]);
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.addInitScript(installFake);
  const session: Session = {
    page,
    server,
    console: [],
    errors: [],
    async open(options = {}) {
      const config: ResolvedFakeConfig = {
        runId: `${process.pid}-${++runs}`,
        commands: { ...DEFAULT_COMMANDS, ...options.commands },
        hold: options.hold ?? [],
        reject: options.reject ?? {},
        byPath: options.byPath ?? {},
        services: options.services ?? {},
        storage: options.storage ?? {},
      };
      server.fakeConfig = config;
      await page.unrouteAll();
      if (options.blockScript) await page.route("**/assets/*.js", (route) => route.abort());
      await page.emulateMedia({ colorScheme: options.colorScheme ?? "light" });
      session.console.length = 0;
      session.errors.length = 0;
      await page.goto(server.url + "/");
      return page;
    },
    async close() {
      await browser.close();
      await server.close();
    },
  };
  page.on("console", (message) => session.console.push(message.text()));
  page.on("pageerror", (error) => session.errors.push(String(error)));
  return session;
}

export type Call = { kind: string; cmd?: string; args?: Record<string, unknown>; url?: string };

export function calls(page: Page): Promise<Call[]> {
  return page.evaluate(() => (window as unknown as { __calls: Call[] }).__calls);
}

export async function invoked(page: Page, cmd: string): Promise<Call[]> {
  return (await calls(page)).filter((call) => call.kind === "invoke" && call.cmd === cmd);
}

export function pageEvents(page: Page): Promise<Array<{ type: string; detail: unknown }>> {
  return page.evaluate(() => (window as unknown as { __pageEvents: Array<{ type: string; detail: unknown }> }).__pageEvents);
}

export function emit(page: Page, name: string, payload: unknown): Promise<void> {
  return page.evaluate(([n, p]) => window.__QUORVEX_BRIDGE__!.receive(n as string, p), [name, payload] as const);
}

export function release(page: Page, cmd: string): Promise<void> {
  return page.evaluate((c) => (window as unknown as { __release: (c: string) => void }).__release(c), cmd);
}

/** Answers the oldest held call of a command with a value, or fails it with an error text. */
export function releaseNext(page: Page, cmd: string, outcome: { value?: unknown; error?: string }): Promise<void> {
  return page.evaluate(
    ([c, o]) => (window as unknown as { __releaseNext: (c: string, o: unknown) => void }).__releaseNext(c, o),
    [cmd, outcome] as const,
  );
}
