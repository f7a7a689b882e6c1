// timeout: 240
// A folder watch started from the watch view: a corpus photo copied into the
// watched folder is converted once it has settled, shows up in the event log
// and the counter, and the file is there; the same name copied into a
// sub-folder lands in that sub-folder of the output folder, beside the first
// output instead of over it. watch.sh makes the watched folders.
const inbox = E2E.home + "/inbox";
const output = E2E.home + "/converted";

await click("button", "WATCH FOLDER");
await waitForText("Auto-convert any image dropped into the watched folder.");
await dialogs.answer(inbox, output);
await click("button", "Select Watch Folder");
await waitForText(inbox);
await click("button", "Select Output Folder");
await waitForText(output);
const asked = await dialogs.asked();
check("folder dialogs", asked.length === 2 && asked[0].directory && asked[0].title === "Select watch folder" &&
      asked[1].title === "Select output folder", asked);
await click("button", "WebP");
await click("checkbox", "Watch subfolders recursively");
await click("button", "Start Watching");
await waitForText(`Watching ${inbox} → ${output}`);
await shot("watching");

await copyFile(E2E.corpus + "/photos/colorfulcups.jpg", inbox + "/colorfulcups.jpg");
const webp = output + "/colorfulcups.webp";
await waitForText(inbox + "/colorfulcups.jpg", 120000);
const row = byText(inbox + "/colorfulcups.jpg").closest("li");
check("success row", row && row.className.includes("watch-event-success") &&
      new RegExp(`^→ ${output}/colorfulcups\\.webp \\(saved [0-9.]+ (B|KB|MB)\\)$`).test(row.querySelector(".watch-event-detail").textContent),
      row && row.outerHTML);
check("output written", (await imageInfo(webp)).format === "webp", await fileInfo(webp));
// The counter follows through the status polling.
await waitUntil(() => byText("Processed") && byText("Processed").parentElement.textContent === "Processed1",
                "the Processed counter at 1", 15000);

await copyFile(E2E.corpus + "/photos/colorfulcups.jpg", inbox + "/sub/colorfulcups.jpg");
await waitForText(inbox + "/sub/colorfulcups.jpg", 120000);
const subRow = byText(inbox + "/sub/colorfulcups.jpg").closest("li");
check("sub-folder success row", subRow && subRow.className.includes("watch-event-success") &&
      subRow.querySelector(".watch-event-detail").textContent.startsWith(`→ ${output}/sub/colorfulcups.webp `),
      subRow && subRow.outerHTML);
check("sub-folder output written", (await imageInfo(output + "/sub/colorfulcups.webp")).format === "webp", null);
check("the first output is still there", (await imageInfo(webp)).format === "webp", null);
await waitUntil(() => byText("Processed").parentElement.textContent === "Processed2", "the Processed counter at 2", 15000);
await shot("converted");

// Coming back to the view shows the running watch again, with an empty log.
await click("button", "HISTORY");
await click("button", "WATCH FOLDER");
await waitForText(`Watching ${inbox} → ${output}`);
await waitForText("Drop a supported image into the watched folder to see it appear here.");

await click("button", "Stop Watching");
await waitForText("Change Watch Folder");
check("stopped natively", (await invoke("get_watch_status", {})) === null, null);
