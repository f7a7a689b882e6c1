// timeout: 180
// Without a default folder the save dialog proposes the name. A JPEG saved as JPEG
// is proposed as "{stem}_converted.jpg" beside it, never as the photo itself, and
// saving under that name leaves the photo as it was (convert.sh compares its bytes).
const photo = E2E.home + "/Pictures/storm.jpg";
const proposed = E2E.home + "/Pictures/storm_converted.jpg";
const source = await imageInfo(photo);

await waitForText("Drop your image here!");
await dialogs.answer(photo);
await click("button", "BROWSE FILES");
await waitForRole("heading", "storm.jpg", 30000);
await click("button", /^JPEG/);

await dialogs.answer(proposed);  // the user keeps the proposed name
await click("button", "BLORP & SAVE!");
await waitForText("BLORPED!", 120000);
const save = (await dialogs.asked()).filter((d) => d.kind === "save");
check("one save dialog proposing storm_converted.jpg beside the photo",
      save.length === 1 && save[0].defaultPath === proposed && save[0].filters?.[0]?.name === "JPG", save);
check("no error", byText("KAPOW! ERROR!") === null, squash(document.querySelector("main")?.textContent));

const written = await imageInfo(proposed);
check("JPEG written under the proposed name",
      written.format === source.format && written.width === source.width && written.height === source.height, written);
const original = await imageInfo(photo);
check("the photo is still there, unchanged in size", original.size === source.size && original.format === source.format,
      original);
check("both files in the folder", JSON.stringify(await listDir(E2E.home + "/Pictures")) ===
      JSON.stringify(["storm.jpg", "storm_converted.jpg"]), await listDir(E2E.home + "/Pictures"));
await shot("saved-as-jpeg");
