// One picture through sharp, for the AVIF comparison.
// usage: node sharp_avif.js <in> <out.avif|out.png> <quality> <effort> [fit-edge]
// The PNG form writes the same (resized) pixels losslessly: the reference
// against which sharp's own AVIF is measured.
const os = require('os');
const sharp = require('sharp');

// On glibc Linux without jemalloc sharp defaults to one libvips thread; the
// comparison gives it every core, as our encoder has.
sharp.concurrency(os.availableParallelism ? os.availableParallelism() : os.cpus().length);

const [input, output, quality, effort, fit] = process.argv.slice(2);
let pipeline = sharp(input);
if (fit) pipeline = pipeline.resize(Number(fit), Number(fit), { fit: 'inside', withoutEnlargement: true });
pipeline = output.endsWith('.png')
  ? pipeline.png({ compressionLevel: 1 })
  : pipeline.avif({ quality: Number(quality), effort: Number(effort) });
pipeline.toFile(output).catch((e) => {
  console.error(e);
  process.exit(1);
});
