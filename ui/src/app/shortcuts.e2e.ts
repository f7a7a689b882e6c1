import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { HARNESS_DIST, invoked, pageEvents, startSession, type Session } from "../../e2e/harness";
import { harness, harnessLog } from "../../e2e/harnessPage";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

async function openFrame(): Promise<Page> {
  const page = await session.open();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  return page;
}

const settingsOpen = async (page: Page) => (await page.getByRole("dialog", { name: "SETTINGS" }).count()) === 1;
const cancels = async (page: Page) => (await invoked(page, "cancel_conversion")).length;
const converting = (page: Page) => harness(page, (h) => h.conversion.getState().setIsConverting(true));

/** A text field in the page to type into. */
async function focusTextField(page: Page, kind: "input" | "textarea" | "editable") {
  await page.evaluate((k) => {
    const field =
      k === "editable" ? Object.assign(document.createElement("div"), { contentEditable: "true" }) : document.createElement(k);
    field.id = "probe-field";
    document.querySelector("main")!.append(field);
    field.focus();
  }, kind);
}

describe("Escape", () => {
  it("closes the settings window first; a second press cancels the running conversion", async () => {
    const page = await openFrame();
    await converting(page);
    await page.getByRole("button", { name: "Open settings" }).click();
    await page.keyboard.press("Escape");
    await expect.poll(() => settingsOpen(page)).toBe(false);
    expect(await cancels(page)).toBe(0);
    await page.keyboard.press("Escape");
    await expect.poll(() => cancels(page)).toBe(1);
  });

  it("an open ConfirmModal takes it: the modal cancels, the settings stay and nothing is sent", async () => {
    const page = await openFrame();
    await converting(page);
    await page.getByRole("button", { name: "Open settings" }).click();
    await harness(page, (h) => h.openModal());
    await page.getByRole("alertdialog").waitFor();
    await page.keyboard.press("Escape");
    expect((await harnessLog(page)).modal).toEqual(["cancel"]);
    await page.getByRole("alertdialog").waitFor({ state: "detached" });
    expect(await settingsOpen(page)).toBe(true);
    await page.waitForTimeout(100);
    expect(await cancels(page)).toBe(0);
  });

  it("does nothing while no single conversion runs", async () => {
    const page = await openFrame();
    await page.keyboard.press("Escape");
    await page.waitForTimeout(100);
    expect(await cancels(page)).toBe(0);
  });

  it("works inside a text field, and a failing cancel is ignored", async () => {
    const page = await session.open({ reject: { cancel_conversion: "No conversion in progress" } });
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await converting(page);
    await focusTextField(page, "input");
    await page.keyboard.press("Escape");
    await expect.poll(() => cancels(page)).toBe(1);
    expect(session.errors).toEqual([]);
  });
});

describe("modifier shortcuts", () => {
  it.each(["Control", "Meta"])("%s with O and S sends the page events outside text fields", async (modifier) => {
    const page = await openFrame();
    await page.keyboard.press(`${modifier}+o`);
    await page.keyboard.press(`${modifier}+Shift+S`);
    await expect.poll(async () => (await pageEvents(page)).map((e) => e.type)).toEqual(["quorvx:open-file", "quorvx:convert"]);
  });

  it.each(["input", "textarea", "editable"] as const)("inside a %s Ctrl+S and Ctrl+O do nothing, Ctrl+, opens the settings", async (kind) => {
    const page = await openFrame();
    await focusTextField(page, kind);
    await page.keyboard.press("Control+s");
    await page.keyboard.press("Control+o");
    expect(await pageEvents(page)).toEqual([]);
    await page.keyboard.press("Control+,");
    await expect.poll(() => settingsOpen(page)).toBe(true);
  });

  it("the browser's own action is prevented", async () => {
    const page = await openFrame();
    const prevented = await page.evaluate(() => {
      const results: boolean[] = [];
      for (const key of ["s", "o", ","]) {
        const event = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
        results.push(event.defaultPrevented);
      }
      const plain = new KeyboardEvent("keydown", { key: "s", bubbles: true, cancelable: true });
      document.body.dispatchEvent(plain);
      results.push(plain.defaultPrevented);
      return results;
    });
    expect(prevented).toEqual([true, true, true, false]);
  });
});
