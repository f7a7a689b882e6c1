// timeout: 180
// The page at the window's smallest size (page_layout.sh makes it 1000 x 700): a
// number field takes real key presses as typed, every control of the convert view
// stays reachable with a result and an error shown, the settings window's tabs stay
// put, and multi-size's generate button does not move the size list. Last, a history
// entry that the page cannot read is stored for the next start.
const photo = E2E.home + "/Pictures/storm.jpg";
const output = E2E.home + "/out/storm.avif";
const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const rect = (element) => element.getBoundingClientRect();

await waitForSelector("#root > *");
await waitUntil(() => window.innerWidth === 1000 && window.innerHeight === 700,
                "the window at 1000 x 700 (now " + window.innerWidth + " x " + window.innerHeight + ")", 20000);

// A cleared width followed by 500, typed key by key, is 500.
await dialogs.answer(photo);
await click("button", "BROWSE FILES");
await waitForRole("heading", "storm.jpg", 30000);
await typeInto("RESIZE", "width");
const width = await waitUntil(() => byLabel("Width in pixels"), "the width field");
check("a filled resize field keeps a visible name",
      isVisible(width.closest("label")?.querySelector(".convert-settings-field-name")), width.closest("label")?.outerHTML);
width.scrollIntoView({ block: "nearest" });
width.focus();
await copyFile(photo, E2E.work + "/type-now");
await waitUntil(() => width.value === "500", "500 typed into the width field (it shows " + width.value + ")", 20000);

await dialogs.answer(output);
await click("button", "BLORP & SAVE!");
await waitForText("BLORPED!", 60000);
const converted = await imageInfo(output);
check("the output is 500 wide", converted.width === 500, converted);

// An error next to the result: an unsupported file keeps the result box.
await dialogs.answer(E2E.home + "/Pictures/notes.txt");
await click("button", "Browse for a different image");
await waitForText("Unsupported file format: .txt");
check("the result stays beside the error", byText("BLORPED!"), null);
await typeInto("RESIZE", "exact");
await frame();

// Every enabled control can be brought into view and is the topmost thing there.
const hidden = [];
for (const control of document.querySelectorAll(".convert-layout :is(button, input, select)")) {
  if (control.disabled) continue;
  control.scrollIntoView({ block: "nearest", inline: "nearest" });
  await frame();
  const box = rect(control);
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  const inWindow = x >= 0 && y >= 0 && x < window.innerWidth && y < window.innerHeight;
  const top = inWindow ? document.elementFromPoint(x, y) : null;
  if (!top || !(control === top || control.contains(top))) hidden.push(accessibleName(control) || control.outerHTML.slice(0, 80));
}
check("every control of the convert view is reachable", hidden.length === 0, hidden);
byLabel("RESIZE").scrollIntoView({ block: "nearest" });
await shot("convert-1000x700");

// The settings window's tab buttons do not move between tabs.
await click("button", "Open settings");
await waitForRole("dialog", "SETTINGS");
const tabPlaces = () => JSON.stringify([...document.querySelectorAll("[role=tab]")].map((tab) => rect(tab).top));
const places = tabPlaces();
for (const name of ["OUTPUT", "ABOUT", "GENERAL"]) {
  await click("tab", name);
  await frame();
  check("tabs in place after " + name, tabPlaces() === places, [places, tabPlaces()]);
}
await shot("settings-1000x700");
await click("button", "Close settings");

// Multi-size: the generate button appears without moving the size list.
await click("button", "MULTI-SIZE");
await waitForRole("heading", "MULTI-SIZE EXPORT");
const listTop = () => rect(byRole("heading", "SIZES")).top;
const before = listTop();
await dialogs.answer(photo, E2E.home + "/sizes");
await click("button", "Select Source");
await waitForText(photo);
await click("button", "Select Output Folder");
await waitForRole("button", "Generate 4 Sizes");
check("the size list stays where it was", listTop() === before, [before, listTop()]);
await shot("multisize-1000x700");

// One stored entry without its output format, beside the real one.
const record = JSON.parse(localStorage.getItem("quorvex-history"));
const { outputFormat, ...broken } = { ...record.state.entries[0], id: "broken", inputName: "broken.png" };
record.state.entries.push(broken);
localStorage.setItem("quorvex-history", JSON.stringify(record));
