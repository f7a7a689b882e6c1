/*
 * Each of these eight decoders ignores its bytes and returns a failure saying the format is not
 * yet available. Callers reaching them through decode_as therefore get an ordinary error instead
 * of pixels.
 */
#include "converter/formats/decode/codecs.hpp"
namespace quorvex::converter::codecs {
Result<DecodedImage> decode_gif(Bytes) { return fail("GIF decoding is not available yet"); }
Result<DecodedImage> decode_webp(Bytes) { return fail("WebP decoding is not available yet"); }
Result<DecodedImage> decode_tiff(Bytes) { return fail("TIFF decoding is not available yet"); }
Result<DecodedImage> decode_bmp(Bytes) { return fail("BMP decoding is not available yet"); }
Result<DecodedImage> decode_ico(Bytes) { return fail("ICO decoding is not available yet"); }
Result<DecodedImage> decode_avif(Bytes) { return fail("AVIF decoding is not available yet"); }
Result<DecodedImage> decode_pnm(Bytes) { return fail("PNM decoding is not available yet"); }
Result<DecodedImage> decode_farbfeld(Bytes) { return fail("Farbfeld decoding is not available yet"); }
}
