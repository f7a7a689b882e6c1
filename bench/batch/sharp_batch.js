// The same batch through sharp: every file at once (Promise.all).
// usage: node sharp_batch.js <webp|avif> <out-dir> <files...>
const path = require('path');
const sharp = require('sharp');

const [mode, outDir, ...files] = process.argv.slice(2);
const jobs = files.map((file) => {
  const stem = path.parse(file).name;
  if (mode === 'webp') {
    return sharp(file)
      .resize(1920, 1920, { fit: 'inside', withoutEnlargement: true })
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
