// args: "home/Pictures/photo.jpg"
// Started as from a terminal, with a path relative to its working folder ($WORK):
// the page gets the path made absolute and shows the picture, which it loads by address.
const photo = E2E.home + "/Pictures/photo.jpg";
await waitForRole("heading", "photo.jpg", 30000);
const picture = await waitUntil(() => {
  const img = byRole("img", "photo.jpg");
  return img && img.complete && img.naturalWidth > 0 && img;
}, "the picture", 30000);
check("the picture is the launch file, by its absolute path", decodeURIComponent(picture.src).endsWith(photo), picture.src);
check("no error shown", byText("KAPOW! ERROR!") === null, null);
await shot("launch-relative");
