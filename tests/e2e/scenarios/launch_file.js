// args: "$CORPUS/photos/path.jpg"
// Started with a photo as its argument, the program opens it in the convert view:
// the page asked get_initial_file at start and handed the path over as "quorvx:load-file".
const photo = E2E.args[0];
const source = await imageInfo(photo);
await waitForRole("heading", "path.jpg", 30000);
const facts = squash(document.querySelector(".convert-drop-facts dl")?.textContent);
check("the launch file's facts", facts.startsWith(`Size:${source.width}x${source.height}File:`) && facts.includes(`Format:${source.format.toUpperCase()}Color:8-bit`), facts);
check("the launch file was taken once: asking again gives nothing", (await invoke("get_initial_file")) === null, null);
check("no error shown", byText("KAPOW! ERROR!") === null, null);
await shot("launch-file");
