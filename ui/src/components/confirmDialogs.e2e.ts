import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { HARNESS_DIST, startSession, type Session } from "../../e2e/harness";
import { harness, harnessLog } from "../../e2e/harnessPage";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

// The harness page shows a ConfirmModal and a ConfirmDialog over the frame on request.
async function openFrame() {
  const page = await session.open();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  return page;
}

describe("confirm dialogs", () => {
  it("ConfirmModal focuses cancel; the backdrop cancels, clicks inside do not", async () => {
    const page = await openFrame();
    await harness(page, (h) => h.openModal());
    const modal = page.getByRole("alertdialog", { name: "Delete preset?" });
    await modal.waitFor();
    expect(await modal.getAttribute("aria-modal")).toBe("true");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
    const description = await modal.getAttribute("aria-describedby");
    expect(await page.locator(`[id="${description}"]`).innerText()).toContain('Delete the preset "Web"');
    expect(await modal.getByRole("button").allInnerTexts()).toEqual(["CANCEL", "DELETE"]);
    await modal.locator("p").click();
    expect((await harnessLog(page)).modal).toEqual([]);
    await page.mouse.click(10, 10);
    expect((await harnessLog(page)).modal).toEqual(["cancel"]);
    await harness(page, (h) => h.openModal());
    await page.getByRole("button", { name: "Delete" }).click();
    expect((await harnessLog(page)).modal).toEqual(["cancel", "confirm"]);
  });

  it("ConfirmDialog focuses confirm and ignores Escape and the backdrop", async () => {
    const page = await openFrame();
    await harness(page, (h) => h.openDialog());
    const dialog = page.getByRole("dialog", { name: "Clear history?" });
    await dialog.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("CLEAR");
    await page.keyboard.press("Escape");
    await page.mouse.click(10, 10);
    expect(await dialog.count()).toBe(1);
    await dialog.getByRole("button", { name: "CANCEL" }).click();
    expect((await harnessLog(page)).dialog).toEqual(["cancel"]);
  });
});
