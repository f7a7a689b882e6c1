// Answers that depend on the call, laid over the fake native side of an opened page:
// a queue for the open dialogs, and failures of chosen calls of a command. The fake
// still records every call.
import type { Page } from "playwright-core";

type Request = (message: { kind: string; cmd?: string; args?: Record<string, unknown> }) => Promise<unknown>;
type Scripted = { dialogs: Array<string | null>; failures: Array<{ cmd: string; key: string; ending: string; error: string }> };

async function install(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __scripted?: Scripted; __QUORVEX_FAKE_BRIDGE__: { request: Request } };
    if (w.__scripted) return;
    const scripted: Scripted = { dialogs: [], failures: [] };
    w.__scripted = scripted;
    const inner = w.__QUORVEX_FAKE_BRIDGE__.request;
    w.__QUORVEX_FAKE_BRIDGE__ = {
      async request(message) {
        const answer = inner(message);
        if (message.kind === "dialog.open" && scripted.dialogs.length > 0) {
          await answer;
          return scripted.dialogs.shift();
        }
        const failure = scripted.failures.find(
          (f) => message.kind === "invoke" && f.cmd === message.cmd && String(message.args?.[f.key]).endsWith(f.ending),
        );
        if (failure) {
          await answer.catch(() => null);
          throw failure.error;
        }
        return answer;
      },
    };
  });
}

/** The next open dialogs answer these paths in turn (null: cancelled). */
export async function queueDialogAnswers(page: Page, answers: Array<string | null>): Promise<void> {
  await install(page);
  await page.evaluate((list) => {
    (window as unknown as { __scripted: Scripted }).__scripted.dialogs.push(...list);
  }, answers);
}

/** Calls of `cmd` whose argument `key` ends with `ending` fail with `error`. */
export async function failCalls(page: Page, cmd: string, key: string, ending: string, error: string): Promise<void> {
  await install(page);
  await page.evaluate((failure) => {
    (window as unknown as { __scripted: Scripted }).__scripted.failures.push(failure);
  }, { cmd, key, ending, error });
}
