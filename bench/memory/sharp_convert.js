// One conversion through sharp, as quorvex_cli convert does it: WebP q80,
// fit within max-dim x max-dim without enlarging.
// usage: node sharp_convert.js <input> <output.webp> <max-dim>
const sharp = require('sharp');

const [input, output, maxDim] = process.argv.slice(2);
const side = Number(maxDim);
sharp(input)
  .resize(side, side, { fit: 'inside', withoutEnlargement: true })
  .webp({ quality: 80 })
  .toFile(output)
  .catch((e) => {
    console.error(e);
    process.exit(1);
  });
