// Shared helpers of the end-to-end scenarios. The runner puts this file, after
// the line `const E2E = {...}` (scenario, phase, phases, home, work, corpus,
// artefacts, args), before each scenario's body; both run in the page as one
// async function, and the scenario's checks make up its result. README.md
// lists the helpers.

// --- Results ------------------------------------------------------------------
const __e2e = (() => {
  const failures = [];
  let count = 0;
  return {
    check(name, ok, detail) {
      count++;
      if (ok) return;
      const line = name + ": " + JSON.stringify(detail === undefined ? null : detail);
      failures.push(line);
      window.__QUORVEX_NATIVE__.postMessage({ kind: "e2e.log", text: "check failed: " + line });
    },
    failed(error) {
      this.check("scenario ran to its end", false, String(error) + (error && error.stack ? " at " + error.stack : ""));
    },
    result() {
      return { ok: failures.length === 0, checks: count, failures };
    },
  };
})();
// Records one named check; the scenario fails when any check was false.
const check = (name, ok, detail) => __e2e.check(name, Boolean(ok), detail);

// --- Time -----------------------------------------------------------------------
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Polls `probe` until it gives a truthy value (returned) or throws after `timeoutMs`.
async function waitUntil(probe, what, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out after " + timeoutMs + " ms waiting for " + what);
    await sleep(50);
  }
}

// --- Finding elements -------------------------------------------------------------
const squash = (text) => (text || "").replace(/\s+/g, " ").trim();
const matches = (text, wanted) => (wanted instanceof RegExp ? wanted.test(text) : text === wanted);
function isVisible(element) {
  if (!element.getClientRects().length) return false;
  const style = getComputedStyle(element);
  return style.visibility !== "hidden" && style.display !== "none";
}
function roleOf(element) {
  const explicit = element.getAttribute("role");
  if (explicit) return explicit.split(" ")[0];
  const tag = element.localName;
  const type = (element.getAttribute("type") || "text").toLowerCase();
  if (tag === "button" || (tag === "input" && ["button", "submit", "reset"].includes(type))) return "button";
  if (tag === "a" && element.hasAttribute("href")) return "link";
  if (tag === "input") {
    return { checkbox: "checkbox", radio: "radio", range: "slider", number: "spinbutton" }[type] ||
      (["text", "search", "email", "url", "tel", "password"].includes(type) ? "textbox" : null);
  }
  if (tag === "textarea") return "textbox";
  if (tag === "select") return "combobox";
  if (/^h[1-6]$/.test(tag)) return "heading";
  return { img: "img", li: "listitem", ul: "list", ol: "list", dialog: "dialog", option: "option", nav: "navigation", article: "article",
           table: "table", tr: "row", progress: "progressbar" }[tag] || null;
}
function labelOf(element) {
  if (element.id) {
    const label = document.querySelector('label[for="' + CSS.escape(element.id) + '"]');
    if (label) return squash(label.textContent);
  }
  const wrapping = element.closest("label");
  return wrapping ? squash(wrapping.textContent) : "";
}
// The accessible name, in the usual order: aria-labelledby, aria-label, the
// label of a form control, alt, the text inside, title.
function accessibleName(element) {
  const labelledBy = element.getAttribute("aria-labelledby");
  if (labelledBy) {
    return squash(labelledBy.split(/\s+/).map((id) => document.getElementById(id)?.textContent || "").join(" "));
  }
  const aria = element.getAttribute("aria-label");
  if (aria) return squash(aria);
  if (/^(input|select|textarea)$/.test(element.localName)) {
    return labelOf(element) || squash(element.getAttribute("placeholder") || element.getAttribute("title"));
  }
  if (element.localName === "img") return squash(element.getAttribute("alt") || element.getAttribute("title"));
  return squash(element.textContent) || squash(element.getAttribute("title"));
}
// The first visible element with the role and accessible name (text or RegExp; any when omitted).
function byRole(role, name) {
  for (const element of document.body.querySelectorAll("*")) {
    if (roleOf(element) === role && isVisible(element) && (name === undefined || matches(accessibleName(element), name))) {
      return element;
    }
  }
  return null;
}
// The innermost visible element whose whole text is `text` (or matches the RegExp).
function byText(text) {
  let found = null;
  for (const element of document.body.querySelectorAll("*")) {
    if (matches(squash(element.textContent), text) && isVisible(element)) found = element;
  }
  return found;
}
// The visible form control named `label` (its label, aria-label or placeholder).
function byLabel(label) {
  for (const element of document.body.querySelectorAll("input, select, textarea, [contenteditable=true]")) {
    if (isVisible(element) && matches(accessibleName(element), label)) return element;
  }
  return null;
}
const waitForSelector = (selector, timeoutMs) =>
  waitUntil(() => [...document.querySelectorAll(selector)].find(isVisible), "selector " + selector, timeoutMs);
const waitForText = (text, timeoutMs) => waitUntil(() => byText(text), "text " + text, timeoutMs);
const waitForRole = (role, name, timeoutMs) => waitUntil(() => byRole(role, name), role + " " + name, timeoutMs);

// --- Acting -------------------------------------------------------------------------
// Pointer and mouse events in the order a real click gives them.
function clickElement(element) {
  element.scrollIntoView({ block: "center" });
  const box = element.getBoundingClientRect();
  const at = { bubbles: true, cancelable: true, composed: true, button: 0,
               clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 };
  element.dispatchEvent(new PointerEvent("pointerdown", { ...at, pointerType: "mouse", isPrimary: true }));
  element.dispatchEvent(new MouseEvent("mousedown", at));
  element.focus?.();
  element.dispatchEvent(new PointerEvent("pointerup", { ...at, pointerType: "mouse", isPrimary: true }));
  element.dispatchEvent(new MouseEvent("mouseup", at));
  element.click();
  return element;
}
const click = async (role, name, timeoutMs) => clickElement(await waitForRole(role, name, timeoutMs));
const clickText = async (text, timeoutMs) => clickElement(await waitForText(text, timeoutMs));
// Types `value` into the control named `label` as a user would (React sees the change).
async function typeInto(label, value, timeoutMs) {
  const element = await waitUntil(() => byLabel(label), "input " + label, timeoutMs);
  element.focus();
  const prototype = Object.getPrototypeOf(element);
  const setter = Object.getOwnPropertyDescriptor(prototype, "value")?.set;
  if (setter) setter.call(element, String(value));
  else element.textContent = String(value);
  element.dispatchEvent(new Event("input", { bubbles: true }));
  element.dispatchEvent(new Event("change", { bubbles: true }));
  return element;
}

// --- The native side ----------------------------------------------------------------
const post = (message) => window.__QUORVEX_NATIVE__.postMessage(message);
// A command of the table, as the page calls it; the parsed answer (throws its error text).
const invoke = async (cmd, args = {}) => JSON.parse(await post({ kind: "invoke", cmd, args }));
const native = (name, fields = {}) => post({ kind: "e2e." + name, ...fields });
const log = (text) => native("log", { text: String(text) });
const readFile = (path) => native("readFile", { path });
const fileInfo = (path) => native("fileInfo", { path });
const listDir = (path) => native("listDir", { path });
const copyFile = (from, to) => native("copyFile", { from, to });
// The phase's result, as the checks stand now, should the page's web process end
// and the page not come back (the script cannot answer then).
const expectPageEnd = () => native("expectPageEnd", { result: __e2e.result() });
// {path, name, width, height, size, format, hasAlpha, bitDepth} of an image file.
const imageInfo = (path) => invoke("get_image_info", { path });
const settingsPath = async () => (await native("paths")).settings;
// The settings file parsed, or null when there is none.
async function readSettings() {
  const text = await readFile(await settingsPath());
  return text === null ? null : JSON.parse(text);
}
// The open and save dialogs answer from a queue: answer(a, b, ...) queues one
// answer per dialog: a path, a list of paths (open with several) or null
// (cancelled). asked() lists the dialogs shown so far with their options.
const dialogs = {
  answer: (...answers) => native("dialogs", { answers }),
  asked: () => native("asked"),
};
// Saves the page as shown into the artefacts folder as <name>.png (with the
// phase number in front when the scenario has several); the PNG's path.
async function shot(name) {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return native("screenshot", { name: E2E.phases > 1 ? "phase" + E2E.phase + "-" + name : name });
}
