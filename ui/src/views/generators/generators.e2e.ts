import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { calls, HARNESS_DIST, invoked, release, startSession, type Session } from "../../../e2e/harness";
import { harness } from "../../../e2e/harnessPage";
import { failCalls, queueDialogAnswers } from "../../../e2e/scriptedAnswers";

let session: Session;
beforeAll(async () => {
  session = await startSession(HARNESS_DIST);
});
afterAll(() => session?.close());

const RESULT = { outputPath: "", originalSize: 1000, newSize: 100, reductionPercent: 90, width: 1, height: 1, durationMs: 5 };

async function openView(label: string, options: Parameters<Session["open"]>[0] = {}) {
  const page = await session.open({ commands: { convert_image: RESULT }, ...options });
  await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: label }).click();
  return page;
}

async function chooseSourceAndFolder(page: Page, source: string, folder: string) {
  await queueDialogAnswers(page, [source, folder]);
  await page.getByRole("button", { name: "Select Source Image" }).click();
  await page.getByRole("button", { name: "Source: Selected" }).waitFor();
  await page.getByRole("button", { name: "Select Output Folder" }).click();
  await page.getByRole("button", { name: "Output: Selected" }).waitFor();
}

const outputs = async (page: Page) => (await invoked(page, "convert_image")).map((c) => c.args!.outputPath);
const tab = (page: Page, name: string) => page.getByRole("tab", { name: new RegExp(`^${name.replace("/", "\\/")}`) });
const card = (page: Page, name: string) => page.getByRole("listitem", { name, exact: true });
const storeProgress = (page: Page) => harness(page, (h) => h.conversion.getState().progress);

describe("web assets", () => {
  it("writes the 33 targets in order; a failing one turns only its card and tab red and the run goes on", async () => {
    const page = await openView("WEB ASSETS");
    await page.getByRole("heading", { name: "WEB ASSETS GENERATOR" }).waitFor();
    const generate = page.getByRole("button", { name: "Generate All Assets" });
    expect(await generate.isDisabled()).toBe(true);
    await chooseSourceAndFolder(page, "/pics/logo.png", "/out/");
    await failCalls(page, "convert_image", "outputPath", "/og-image.jpg", "Failed to write output file: disk full");
    await generate.click();
    await page.getByText("32 files generated successfully").waitFor();
    expect(await page.getByText("1 errors occurred").count()).toBe(1);

    const written = await outputs(page);
    expect(written).toHaveLength(33);
    expect(written.slice(0, 2)).toEqual(["/out/favicon-16x16.png", "/out/favicon-32x32.png"]);
    expect(written.slice(25, 28)).toEqual(["/out/og-image.jpg", "/out/twitter-card.jpg", "/out/logo-16.png"]);
    const first = (await invoked(page, "convert_image"))[0].args!;
    expect(first.inputPath).toBe("/pics/logo.png");
    expect(first.outputNamedByProgram).toBe(true);
    expect(first.options).toMatchObject({ format: "png", quality: 100, resize: { type: "cover", width: 16, height: 16 } });

    const dialogs = (await calls(page)).filter((c) => c.kind === "dialog.open") as unknown as Array<{ options: unknown }>;
    expect(dialogs.map((d) => d.options)).toEqual([
      {
        multiple: false,
        directory: false,
        title: "Select source image (use a large, square image for best results)",
        filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "webp", "tiff", "bmp", "gif", "avif", "heic", "heif"] }],
      },
      { directory: true, multiple: false, title: "Select output folder for web assets" },
    ]);

    const badge = async (name: string) => {
      const badges = tab(page, name).locator(".generator-badge");
      return (await badges.count()) === 0 ? null : [await badges.innerText(), await badges.getAttribute("class")];
    };
    expect(await badge("Favicons")).toEqual(["6/6", "generator-badge is-ok"]);
    expect(await badge("Open Graph")).toEqual(["1/2", "generator-badge is-failed"]);
    expect(await badge("Logos")).toEqual(["6/6", "generator-badge is-ok"]);
    await tab(page, "Open Graph").click();
    expect(await card(page, "og-image").getAttribute("class")).toContain("is-failed");
    expect(await card(page, "og-image").getByRole("img", { name: "Failed" }).count()).toBe(1);
    expect(await card(page, "twitter-card").getByRole("img", { name: "Generated" }).count()).toBe(1);
    expect(await card(page, "twitter-card").innerText()).toContain("1200 x 600");
    expect(await page.locator(".generator-card.is-failed").count()).toBe(1);
    expect(await storeProgress(page)).toBeNull();
    await page.screenshot({ path: "test-results/web-assets-after-run.png", fullPage: true });

    await page.getByRole("button", { name: "Reset", exact: true }).click();
    await page.getByRole("button", { name: "Select Source Image" }).waitFor();
    expect(await page.locator(".generator-badge").count()).toBe(0);
    expect(await page.getByText("files generated successfully").count()).toBe(0);
    expect(await generate.isDisabled()).toBe(true);
  });
});

describe("social media", () => {
  it("Deselect All disables generating; the selection's sizes are written in table order", async () => {
    const page = await openView("SOCIAL MEDIA");
    await chooseSourceAndFolder(page, "/pics/me.jpg", "/social");
    expect(await page.getByRole("button", { name: "Generate (35 sizes)" }).isEnabled()).toBe(true);
    await page.getByRole("button", { name: "Deselect All" }).click();
    expect(await page.getByRole("button", { name: "Generate (0 sizes)" }).isDisabled()).toBe(true);
    expect(await page.getByText("This platform is not selected. Enable it above to include in generation.").count()).toBe(1);
    expect(await tab(page, "Instagram").getAttribute("class")).toContain("is-dimmed");

    const platforms = page.getByRole("group", { name: "Platforms" });
    await platforms.getByRole("button", { name: "Discord" }).click();
    await platforms.getByRole("button", { name: "TikTok" }).click();
    await page.getByRole("button", { name: "Generate (5 sizes)" }).click();
    await page.getByText("5 files generated successfully").waitFor();
    expect(await outputs(page)).toEqual([
      "/social/tiktok-video.jpg",
      "/social/tiktok-profile.jpg",
      "/social/discord-avatar.png",
      "/social/discord-banner.jpg",
      "/social/discord-server-icon.png",
    ]);
    expect((await invoked(page, "convert_image"))[2].args!.options).toMatchObject({ format: "png", quality: 90, lossless: false });
  });

  it("shows the run live; the selection can change during it without changing the run", async () => {
    const page = await openView("SOCIAL MEDIA", { hold: ["convert_image"] });
    await chooseSourceAndFolder(page, "/pics/me.jpg", "/social");
    await failCalls(page, "convert_image", "outputPath", "/youtube-thumbnail-hd.jpg", "Failed to encode image");
    await page.getByRole("button", { name: "Deselect All" }).click();
    const platforms = page.getByRole("group", { name: "Platforms" });
    await platforms.getByRole("button", { name: "YouTube" }).click();
    await tab(page, "YouTube").click();
    await page.getByRole("button", { name: "Generate (5 sizes)" }).click();

    await page.getByRole("button", { name: "Generating... (1/5)" }).waitFor();
    expect(await page.getByText("Processing: youtube-thumbnail").count()).toBe(1);
    expect(await card(page, "youtube-thumbnail").getByRole("img", { name: "Generating" }).count()).toBe(1);
    expect(await card(page, "youtube-thumbnail").getAttribute("class")).toContain("is-pink");
    expect(await storeProgress(page)).toEqual({
      currentFile: "youtube-thumbnail",
      currentIndex: 1,
      totalFiles: 5,
      percent: 20,
      status: "Processing",
      bytesSaved: 0,
    });
    expect(await platforms.getByRole("button", { name: "Twitch" }).isDisabled()).toBe(true);
    expect(await page.getByRole("button", { name: "Select Source Image" }).count()).toBe(0);
    expect(await page.getByRole("button", { name: "Source: Selected" }).isDisabled()).toBe(true);
    await page.screenshot({ path: "test-results/social-during-run.png", fullPage: true });

    await page.getByRole("button", { name: "Select All", exact: true }).click();
    for (let i = 1; i <= 5; i++) {
      await expect.poll(async () => (await outputs(page)).length).toBe(i);
      await release(page, "convert_image");
    }
    await page.getByText("4 files generated successfully").waitFor();
    expect(await outputs(page)).toHaveLength(5);
    expect(await page.getByText("1 errors occurred").count()).toBe(1);
    expect(await page.locator(".generator-card.is-failed").getAttribute("aria-label")).toBe("youtube-thumbnail-hd");
    expect(await card(page, "youtube-thumbnail").getAttribute("class")).toContain("is-written");
    expect(await tab(page, "YouTube").locator(".generator-badge").getAttribute("class")).toContain("is-failed");
    expect(await page.getByRole("button", { name: "Generate (35 sizes)" }).isEnabled()).toBe(true);
    expect(await storeProgress(page)).toBeNull();
  });
});
