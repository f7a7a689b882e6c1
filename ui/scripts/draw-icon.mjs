// Draws public/icon.png (512 x 512 logo) with the system chromium; run by hand when the logo changes.
import { chromium } from "playwright-core";
import { resolve } from "node:path";

const fontUrl = "file://" + resolve("public/fonts/comic-neue-700.ttf");
const html = `<!doctype html><html><head><style>
@font-face { font-family: Logo; src: url("${fontUrl}"); }
html, body { margin: 0; background: transparent; }
.tile { position: absolute; left: 24px; top: 24px; width: 440px; height: 440px; background: #FFD700;
  border: 24px solid #1A1A1A; box-shadow: 24px 24px 0 0 #000; box-sizing: border-box; border-radius: 48px;
  display: flex; align-items: center; justify-content: center; }
.q { font: 700 400px/1 Logo; color: #1A1A1A; transform: translateY(-18px) rotate(-6deg);
  text-shadow: 14px 14px 0 #FF4500; }
</style></head><body><div class="tile"><span class="q">Q</span></div></body></html>`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--headless", "--no-sandbox", "--disable-gpu"],
});
try {
  const page = await browser.newPage({ viewport: { width: 512, height: 512 } });
  await page.setContent(html);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: "public/icon.png", omitBackground: true });
} finally {
  await browser.close();
}
