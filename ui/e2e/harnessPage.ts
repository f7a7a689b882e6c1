// Reaching into the test harness page (e2e/harness/main.tsx).
import type { Page } from "playwright-core";

export interface HarnessLog {
  modal: string[];
  dialog: string[];
  drops: string[][];
  enters: string[][];
  leaves: number;
}

type Harness = {
  log: HarnessLog;
  ui: { getState(): Record<string, unknown> & Record<string, (...args: unknown[]) => void> };
  conversion: { getState(): Record<string, unknown> & Record<string, (...args: unknown[]) => void> };
  image: { getState(): Record<string, unknown> & Record<string, (...args: unknown[]) => void> };
  openModal(): void;
  openDialog(): void;
  showProbe(show: boolean): void;
};

/** Runs an action of the harness inside the page, with a value from the test (copied as JSON). */
export function harness<T, A = undefined>(page: Page, action: (h: Harness, arg: A) => T, arg?: A): Promise<T> {
  return page.evaluate(
    ([source, value]) => {
      const h = (window as unknown as { __harness: Harness }).__harness;
      return new Function("h", "arg", `return (${source})(h, arg)`)(h, value) as T;
    },
    [action.toString(), arg] as const,
  );
}

export const harnessLog = (page: Page) => harness(page, (h) => JSON.parse(JSON.stringify(h.log)) as HarnessLog);
