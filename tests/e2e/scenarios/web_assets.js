// timeout: 240
// The web-asset generator from the window: a corpus photo becomes the 33 files of
// the set in a folder that does not exist yet, each at exactly its target's size.
const photo = E2E.corpus + "/photos/storm.jpg";
const out = E2E.home + "/site/assets";
const TARGETS = [
  ["favicon-16x16", 16, 16, "png"], ["favicon-32x32", 32, 32, "png"], ["favicon-48x48", 48, 48, "png"],
  ["favicon-96x96", 96, 96, "png"], ["favicon-128x128", 128, 128, "png"], ["favicon-256x256", 256, 256, "png"],
  ["apple-touch-icon-57", 57, 57, "png"], ["apple-touch-icon-60", 60, 60, "png"], ["apple-touch-icon-72", 72, 72, "png"],
  ["apple-touch-icon-76", 76, 76, "png"], ["apple-touch-icon-114", 114, 114, "png"],
  ["apple-touch-icon-120", 120, 120, "png"], ["apple-touch-icon-144", 144, 144, "png"],
  ["apple-touch-icon-152", 152, 152, "png"], ["apple-touch-icon-180", 180, 180, "png"],
  ["android-chrome-192x192", 192, 192, "png"], ["android-chrome-384x384", 384, 384, "png"],
  ["android-chrome-512x512", 512, 512, "png"],
  ["mstile-70x70", 70, 70, "png"], ["mstile-144x144", 144, 144, "png"], ["mstile-150x150", 150, 150, "png"],
  ["mstile-310x150", 310, 150, "png"], ["mstile-310x310", 310, 310, "png"],
  ["pwa-maskable-192", 192, 192, "png"], ["pwa-maskable-512", 512, 512, "png"],
  ["og-image", 1200, 630, "jpg"], ["twitter-card", 1200, 600, "jpg"],
  ["logo-16", 16, 16, "png"], ["logo-32", 32, 32, "png"], ["logo-64", 64, 64, "png"],
  ["logo-128", 128, 128, "png"], ["logo-256", 256, 256, "png"], ["logo-512", 512, 512, "png"],
];

await waitForSelector("#root > *");
await click("button", "WEB ASSETS");
await waitForRole("heading", "WEB ASSETS GENERATOR");
check("output folder not there yet", !(await fileInfo(out)).exists, out);

await dialogs.answer(photo, out);
await click("button", "Select Source Image");
await waitForRole("button", "Source: Selected");
await click("button", "Select Output Folder");
await waitForRole("button", "Output: Selected");
const asked = await dialogs.asked();
check("dialog titles", asked.map((d) => d.title).join("|") ===
      "Select source image (use a large, square image for best results)|Select output folder for web assets", asked);

await click("button", "Generate All Assets");
await waitForText(/^Processing: /, 30000);
await shot("running");
await waitForText("33 files generated successfully", 200000);
check("no errors", !byText(/errors occurred$/), null);
check("every tab complete and green", [...document.querySelectorAll(".generator-badge")].map((b) => b.textContent + " " +
      b.className).join() === ["6/6", "9/9", "3/3", "5/5", "2/2", "2/2", "6/6"].map((t) => t + " generator-badge is-ok").join(),
      [...document.querySelectorAll(".generator-badge")].map((b) => b.textContent));
await click("tab", /^Open Graph/);
await waitUntil(() => byText("og-image"), "the Open Graph cards");
await shot("done");

const names = await listDir(out);
const expected = TARGETS.map(([name, , , format]) => name + "." + format).sort();
check("exactly the 33 files", JSON.stringify(names) === JSON.stringify(expected), names);
for (const [name, width, height, format] of TARGETS) {
  const info = await imageInfo(out + "/" + name + "." + format);
  check(name + " is " + width + "x" + height + " " + format,
        info.width === width && info.height === height && info.format.toLowerCase().startsWith(format === "jpg" ? "j" : "png"),
        info);
}
