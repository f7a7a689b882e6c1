// The same batch through sharp: every file at once (Promise.all); libuv's
// pool (UV_THREADPOOL_SIZE) decides how many run at a time.
// usage: node sharp_batch.js <webp<size>|avif> <out-dir> <files...>
//   webp1920: WebP q80 fit within 1920x1920, no upscale, turned upright
//   avif:     AVIF q80, effort 3, full size
const path = require('path');
const sharp = require('sharp');

const [mode, outDir, ...files] = process.argv.slice(2);
const webp = /^webp(\d+)$/.exec(mode);
if (!webp && mode !== 'avif') {
  console.error(`unknown mode ${mode}`);
  process.exit(2);
}
const jobs = files.map((file) => {
  const stem = path.parse(file).name;
  if (webp) {
    const size = Number(webp[1]);
    // Upright like our output and vips thumbnail's: the EXIF orientation
    // turns the pixels (WebP output carries no EXIF).
    return sharp(file, { autoOrient: true })
      .resize(size, size, { fit: 'inside', withoutEnlargement: true })
      .webp({ quality: 80 })
      .toFile(path.join(outDir, stem + '.webp'));
  }
  // AVIF speed 6 is effort 3 on sharp's 0..9 effort scale.
  return sharp(file).avif({ quality: 80, effort: 3 }).toFile(path.join(outDir, stem + '.avif'));
});
Promise.all(jobs).catch((e) => {
  console.error(e);
  process.exit(1);
});
