import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { PAGE_DIST, startSession, type Session } from "../../e2e/harness";

let session: Session;
beforeAll(async () => {
  session = await startSession(PAGE_DIST);
});
afterAll(() => session?.close());

const rootClass = () => session.page.evaluate(() => document.documentElement.className);
const rootBackground = () => session.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
const bodyBackground = () => session.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
const stored = () => session.page.evaluate(() => localStorage.getItem("quorvex-ui"));
const uiRecord = (theme: unknown, version = 0) => JSON.stringify({ state: { theme }, version });

describe("pre-render theme", () => {
  it.each([
    ["dark", "dark", "rgb(15, 23, 42)"],
    ["light", "light", "rgb(248, 250, 252)"],
  ] as const)("with the system in %s mode the root carries %s before the script runs", async (scheme, cls, ground) => {
    await session.open({ colorScheme: scheme, blockScript: true });
    expect(await rootClass()).toBe(cls);
    // Painted by the nonce-carrying inline style, which the policy allows.
    expect(await rootBackground()).toBe(ground);
  });

  // The first paint already has the chosen theme: no flash of the other one at start.
  it.each([
    ["a dark record", { "quorvex-ui": uiRecord("dark") }, "light", "dark"],
    ["a light record", { "quorvex-ui": uiRecord("light") }, "dark", "light"],
    ["a version 1 record", { "quorvex-ui": uiRecord("dark", 1) }, "light", "light"],
    ["an unknown theme in the record, the plain key", { "quorvex-ui": uiRecord("sepia"), theme: "dark" }, "light", "dark"],
    ["a record that is not JSON, the plain key", { "quorvex-ui": "{{{", theme: "dark" }, "light", "dark"],
  ] as const)("with %s stored the root carries the stored theme before the script runs", async (_, storage, scheme, cls) => {
    await session.open({ colorScheme: scheme, blockScript: true, storage });
    expect(await rootClass()).toBe(cls);
  });

  it("the page document gets a fresh style nonce on every load", async () => {
    const documentNonce = () => session.page.evaluate(() => document.querySelector("style")?.nonce);
    await session.open();
    const first = await documentNonce();
    await session.page.reload();
    const second = await documentNonce();
    // Other answers (a fallback to the document for a missing file) may draw
    // nonces of their own, so check the two documents rather than the last two draws.
    expect(first).toBeTruthy();
    expect(second).not.toBe(first);
    expect(session.server.nonces).toContain(first);
    expect(session.server.nonces).toContain(second);
    expect(session.console.filter((line) => line.includes("Content Security Policy"))).toEqual([]);
  });
});

describe("stored theme", () => {
  it.each([
    ["a version 0 dark record", uiRecord("dark"), "light", "dark"],
    ["a version 1 dark record", uiRecord("dark", 1), "light", "light"],
    ["an unknown theme", uiRecord("sepia"), "dark", "dark"],
    ["a record that is not JSON", "{{{", "light", "light"],
  ])("%s", async (_, record, scheme, cls) => {
    const page = await session.open({ colorScheme: scheme as "light" | "dark", storage: { "quorvex-ui": record } });
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    await expect.poll(rootClass).toBe(cls);
    expect(await page.getByRole("button", { name: "CONVERT" }).getAttribute("aria-current")).toBe("page");
    expect(session.errors).toEqual([]);
  });

  it("the theme button cycles system, light, dark and back, storing each step", async () => {
    const page = await session.open({ colorScheme: "dark" });
    const expected = [
      ["light", "light"],
      ["dark", "dark"],
      ["system", "dark"],
    ];
    await page.getByRole("button", { name: "Switch theme — currently system" }).waitFor();
    for (const [theme, cls] of expected) {
      await page.getByRole("button", { name: /^Switch theme/ }).click();
      await page.getByRole("button", { name: `Switch theme — currently ${theme}` }).waitFor();
      expect(await page.getByRole("button", { name: /^Switch theme/ }).getAttribute("title")).toBe(`Theme: ${theme}`);
      expect(await rootClass()).toBe(cls);
      expect(await stored()).toBe(uiRecord(theme));
    }
  });

  it("a chosen theme survives a reload and wins over the system's scheme", async () => {
    const page = await session.open({ colorScheme: "light" });
    await page.getByRole("button", { name: "Switch theme — currently system" }).click(); // light
    await page.getByRole("button", { name: "Switch theme — currently light" }).click(); // dark
    await page.reload();
    await page.getByRole("button", { name: "Switch theme — currently dark" }).waitFor();
    expect(await rootClass()).toBe("dark");
    expect(await bodyBackground()).toBe("rgb(26, 26, 26)");
  });

  it("while the theme is system it follows the system's scheme as it changes", async () => {
    const page = await session.open({ colorScheme: "light" });
    await page.getByRole("navigation", { name: "Main" }).waitFor();
    expect(await bodyBackground()).toBe("rgb(255, 254, 245)");
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(rootClass).toBe("dark");
  });
});

it("headings, labels and buttons use the embedded display font", async () => {
  const page = await session.open();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  const faces = await page.evaluate(async () => {
    await document.fonts.ready;
    await document.fonts.load('700 16px "Comic Neue"');
    await document.fonts.load('400 16px "Comic Neue"');
    return [...document.fonts].map((face) => `${face.family} ${face.weight} ${face.status}`);
  });
  expect(faces).toEqual(expect.arrayContaining(["Comic Neue 400 loaded", "Comic Neue 700 loaded"]));
  const buttonFont = await page.getByRole("button", { name: "CONVERT" }).evaluate((el) => getComputedStyle(el).fontFamily);
  expect(buttonFont.startsWith('"Comic Neue"')).toBe(true);
});

it("buttons lift on hover, except when disabled, which stay still at half opacity", async () => {
  const page = await session.open();
  await page.getByRole("navigation", { name: "Main" }).waitFor();
  await page.evaluate(() => {
    const main = document.querySelector("main")!;
    main.insertAdjacentElement("afterbegin", Object.assign(document.createElement("button"), { id: "live", className: "btn-primary", textContent: "Go" }));
    main.insertAdjacentElement("afterbegin", Object.assign(document.createElement("button"), { id: "off", className: "btn-primary", textContent: "No", disabled: true }));
  });
  const look = (id: string) =>
    page.locator(`#${id}`).evaluate((el) => {
      const style = getComputedStyle(el);
      return [style.transform, style.boxShadow, style.opacity, style.cursor];
    });
  await page.hover("#off");
  await page.waitForTimeout(200);
  expect(await look("off")).toEqual(["none", "rgb(0, 0, 0) 4px 4px 0px 0px", "0.5", "not-allowed"]);
  await page.hover("#live");
  await page.waitForTimeout(200);
  expect(await look("live")).toEqual(["matrix(1, 0, 0, 1, -2, -2)", "rgb(0, 0, 0) 6px 6px 0px 0px", "1", "pointer"]);
});
