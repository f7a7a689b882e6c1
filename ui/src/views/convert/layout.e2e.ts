import { afterAll, beforeAll, expect, it } from "vitest";
import { harness } from "../../../e2e/harnessPage";
import { errorBox, HARNESS_DIST, loadImage, openConvert, PHOTO, RESULT, resultBox, startSession, type Session } from "./convertPage.e2e-kit";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

// The window's smallest size and the size it opens at, with every box of the panel shown.
it.each([
  [1000, 700],
  [1400, 900],
])("at %i x %i with a result and an error shown, every control of the view can be used", async (width, height) => {
  const page = await openConvert(session);
  await page.setViewportSize({ width, height });
  await loadImage(page, PHOTO);
  await harness(
    page,
    (h, result) => {
      h.conversion.getState().setLastResult(result);
      h.conversion.getState().setError("Couldn't write the output file. Check that the destination folder exists and is writable.");
    },
    RESULT,
  );
  await resultBox(page).waitFor();
  await errorBox(page).waitFor();
  await page.getByLabel("RESIZE").selectOption("fitWithin");

  const controls = page.locator(".convert-layout").locator("button, input, select");
  const count = await controls.count();
  expect(count).toBeGreaterThan(15);
  const unreachable: string[] = [];
  for (let i = 0; i < count; i++) {
    const control = controls.nth(i);
    if (await control.isDisabled()) continue;
    // A trial click scrolls the control into view and fails when it stays hidden or covered.
    try {
      await control.click({ trial: true, timeout: 2000 });
    } catch {
      unreachable.push((await control.getAttribute("aria-label")) ?? (await control.innerText()));
    }
  }
  expect(unreachable).toEqual([]);
});
