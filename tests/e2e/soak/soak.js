// The long run of the real window (run_soak.sh, never ctest): for the minutes
// in soak-config.json it does again and again what a user does, with the
// window left idle now and then: single conversions of every input format in
// the Convert view (a default output folder set), batches cancelled part way,
// the thumbnails of a 200-photo album scrolled through, a recursive watch
// converting, settings changed, and the page loaded anew while calls are still
// pending. The page's reloads end this script; it starts again from the top
// and carries on from what it left in local storage. Figures are logged as
// "e2e log: soak ..." lines.
const home = E2E.home;
const formats = home + "/Pictures/formats";
const album = home + "/Pictures/album";
const inbox = home + "/inbox";
const stateKey = "quorvex-soak";
const config = JSON.parse(await readFile(home + "/soak-config.json"));

const fresh = {
  deadline: Date.now() + config.minutes * 60000,
  startedAt: Date.now(),
  round: 0,
  runs: 0,
  singles: 0,
  batches: 0,
  batchFiles: 0,
  cancels: 0,
  reloads: 0,
  pendingAtReload: 0,
  thumbnailPasses: 0,
  thumbnailsShown: 0,
  watchDrops: 0,
  settingsChanges: 0,
  idleSeconds: 0,
  failures: 0,
  lastFailures: [],
};
const state = JSON.parse(localStorage.getItem(stateKey) ?? "null") ?? fresh;
state.runs++;
const save = () => localStorage.setItem(stateKey, JSON.stringify(state));
save();
const timeLeft = () => state.deadline - Date.now();
const pick = (list) => list[Math.floor(Math.random() * list.length)];

async function report(what) {
  const watch = await invoke("get_watch_status").catch(() => null);
  const figures = { ...state, lastFailures: undefined, calls: await native("calls"),
                    watchProcessed: watch?.processedCount ?? null, watchErrors: watch?.errorCount ?? null,
                    minutes: Math.round((Date.now() - state.startedAt) / 600) / 100 };
  log("soak " + what + ": " + JSON.stringify(figures));
}

// One step of the run; a failure is counted and logged, and the run goes on.
async function step(name, body) {
  if (timeLeft() <= 0) return;
  state.steps = (state.steps ?? 0) + 1;
  log("soak step " + state.steps + ": " + name);
  try {
    await body();
  } catch (error) {
    state.failures++;
    const line = name + ": " + String(error);
    state.lastFailures = [...state.lastFailures.slice(-9), line];
    log("soak step failed: " + line);
    await native("screenshot", { name: "failed-step-" + state.steps }).catch(() => {});
  }
  save();
}

// The history keeps the last 100 entries: a new conversion shows as a new newest one.
const newestEntry = () => JSON.stringify(JSON.parse(localStorage.getItem("quorvex-history") ?? "null")?.state?.entries?.[0] ?? null);

async function idle(seconds) {
  await sleep(seconds * 1000);
  state.idleSeconds += seconds;
}

// The Convert view, as in the issue: load through the open dialog, pick the
// output format, convert into the default folder.
async function convertOne(path, format) {
  const name = path.split("/").pop();
  await click("button", "CONVERT");
  await waitForRole("heading", "CONVERSION SETTINGS", 30000);
  const before = newestEntry();
  await dialogs.answer(path);
  const change = byRole("button", "Browse for a different image");
  if (change) clickElement(change);
  else await click("button", "BROWSE FILES", 30000);
  await waitForRole("heading", name, 60000);
  await click("button", format);
  await click("button", "BLORP & SAVE!", 60000);
  await waitUntil(() => newestEntry() !== before, "the conversion of " + name, 300000);
  state.singles++;
}

// The album in the batch view, every row's thumbnail scrolled into sight.
async function scrollAlbum() {
  await click("button", "BATCH PROCESS");
  await waitForText("BATCH CONVERSION", 30000);
  const clear = byRole("button", "Clear all batch files");
  if (clear) clickElement(clear);
  // A few photos changed since the last pass: their thumbnails are made anew.
  for (let i = 0; i < 8; i++) {
    const n = String(1 + Math.floor(Math.random() * 200)).padStart(3, "0");
    await copyFile(home + "/drops/photo" + (i % 6) + ".jpg", album + "/IMG_0" + n + ".jpg");
  }
  await dialogs.answer(album);
  await click("button", "Select Input Folder");
  await waitForText("Total: 200", 60000);
  const scroller = await waitForSelector(".batch-scroller", 10000);
  const visible = () => {
    const box = scroller.getBoundingClientRect();
    return [...document.querySelectorAll(".batch-row img")].filter((img) => {
      const r = img.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    });
  };
  const shown = (img) => img.complete && img.naturalWidth > 0;
  for (let top = 0; top <= scroller.scrollHeight && timeLeft() > 0; top += scroller.clientHeight / 2) {
    scroller.scrollTop = top;
    const images = await waitUntil(() => {
      const now = visible();
      return now.length > 0 && now.every(shown) && now;
    }, "thumbnails at " + Math.round(top), 120000);
    state.thumbnailsShown += images.length;
  }
  state.thumbnailPasses++;
}

// The album's batch from the view, cancelled after a moment.
async function batchFromViewCancelled() {
  await dialogs.answer(home + "/batch-view-out");
  await click("button", "Select Output Folder");
  await waitForRole("button", "Output: Set", 10000);
  await click("button", /^Start Batch \(\d+\)$/);
  const cancel = await waitForRole("button", "Cancel batch conversion", 30000);
  await sleep(500 + Math.random() * 3000);
  clickElement(cancel);
  await waitUntil(() => !byRole("button", "Cancel batch conversion"), "the batch to stop", 600000);
  state.batches++;
  state.cancels++;
}

const options = (format) => ({
  format, quality: 70 + Math.floor(Math.random() * 25), speed: 8, lossless: false, chromaSubsampling: "Yuv420",
  stripMetadata: Math.random() < 0.5, resize: { type: "fitWithin", max_width: 1200, max_height: 1200 },
  resizeAlgorithm: "lanczos", lockAspectRatio: true, preventUpscale: true,
});

const albumPaths = (count) => {
  const first = Math.floor(Math.random() * (200 - count));
  return Array.from({ length: count }, (_, i) => album + "/IMG_0" + String(first + i + 1).padStart(3, "0") + ".jpg");
};

// A batch through the bridge: cancelled part way, or left to finish.
async function batchCall(cancelIt) {
  const files = albumPaths(cancelIt ? 24 : 6);
  const run = invoke("convert_batch", { request: { inputPaths: files, outputDir: home + "/batch-out/" + state.round,
                                                   options: options(pick(["webp", "jpg", "png"])) } });
  if (cancelIt) {
    await sleep(200 + Math.random() * 2500);
    // A small batch may be done already.
    await invoke("cancel_conversion").catch((error) => {
      if (!/No conversion in progress/.test(String(error))) throw error;
    });
    state.cancels++;
  }
  const result = await run;
  state.batches++;
  state.batchFiles += result.successful.length + result.failed.length;
}

// The watched tree gets a photo now and then, in one of its folders.
async function dropIntoWatch() {
  const folder = pick([inbox, inbox + "/a", inbox + "/a/b"]);
  await copyFile(home + "/drops/photo" + (state.watchDrops % 6) + ".jpg", folder + "/drop" + state.watchDrops + ".jpg");
  state.watchDrops++;
}

async function changeSettings() {
  const settings = await invoke("get_settings");
  const theme = pick(["system", "dark", "light"]);
  await invoke("save_settings", { settings: { ...settings, theme, defaultOutputDir: home + "/out/" } });
  state.settingsChanges++;
  if (Math.random() < 0.5) {
    await click("button", "Open settings");
    await waitForRole("dialog", "SETTINGS", 10000);
    await sleep(300);
    document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    await sleep(300);
  }
}

// The page loaded anew with calls still pending: their answers come after the
// page that asked is gone.
async function reloadWithCallsPending() {
  invoke("convert_batch", { request: { inputPaths: albumPaths(12), outputDir: home + "/batch-out/pending",
                                       options: options("webp") } }).catch(() => {});
  invoke("get_image_info", { path: formats + "/storm.jpg" }).catch(() => {});
  invoke("estimate_size", { path: formats + "/wizard.png", options: options("avif") }).catch(() => {});
  state.pendingAtReload += 3;
  state.reloads++;
  save();
  await report("reloading");
  await native("reload");
  await sleep(600000);  // the page ends here
  throw new Error("the page was not loaded anew");
}

// --- The run --------------------------------------------------------------------
await waitForRole("navigation", "Main", 60000);
if (state.runs === 1) {
  const settings = await invoke("get_settings");
  await invoke("save_settings", { settings: { ...settings, defaultOutputDir: home + "/out/" } });
  await invoke("start_watch_folder", { config: { watchDir: inbox, outputDir: home + "/watched",
                                                 options: options("webp"), recursive: true } });
  log("soak started: " + config.minutes + " minutes");
  // The page reads the default folder as it starts.
  state.reloads++;
  save();
  await native("reload");
  await sleep(600000);
}
// A batch left running by the page before this one is stopped first.
await invoke("cancel_conversion").catch(() => {});
await sleep(2000);

const inputs = (await listDir(formats)).map((name) => formats + "/" + name);
while (timeLeft() > 0) {
  state.round++;
  // A run of single conversions, then the window left alone.
  // The view's last format is the batch view's too: AVIF first, the rest after.
  await step("convert to AVIF", () => convertOne(formats + "/sunset-256c.gif", /^AVIF/));
  for (const path of inputs) {
    await step("convert " + path.split("/").pop(), () => convertOne(path, pick([/^WebP/, /^JPEG/, /^PNG/])));
  }
  await step("idle", () => idle(20));
  await step("watch", dropIntoWatch);
  await step("batch cancelled", () => batchCall(true));
  await step("batch", () => batchCall(false));
  await step("watch", dropIntoWatch);
  await step("thumbnails", scrollAlbum);
  await step("batch in the view", batchFromViewCancelled);
  await step("settings", changeSettings);
  await step("watch", dropIntoWatch);
  await step("idle", () => idle(15));
  await report("round " + state.round);
  if (state.round % 2 === 0 && timeLeft() > 60000) await reloadWithCallsPending();
}

// The watch's last drops settle, then the figures.
await sleep(10000);
const watch = await invoke("get_watch_status");
await report("summary");
await invoke("stop_watch_folder");
check("the watch converted", watch && watch.processedCount > 0, watch);
check("the steps mostly went through", state.failures <= Math.max(3, state.round * 2), state.lastFailures);
localStorage.removeItem(stateKey);
