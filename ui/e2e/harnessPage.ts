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

/** Runs an action of the harness inside the page. */
export function harness<T>(page: Page, action: (h: Harness) => T): Promise<T> {
  return page.evaluate(
    ([source]) => {
      const h = (window as unknown as { __harness: Harness }).__harness;
      return new Function("h", `return (${source})(h)`)(h) as T;
    },
    [action.toString()] as const,
  );
}

export const harnessLog = (page: Page) => harness(page, (h) => JSON.parse(JSON.stringify(h.log)) as HarnessLog);
