#pragma once
// The container formats the generic decoders tell apart, by signature or by
// extension. Kept apart from the decoders so the format table can name them.

#include <cstdint>

namespace quorvex::converter::codecs {

enum class ImageFormat : std::uint8_t { Png, Jpeg, Gif, WebP, Tiff, Bmp, Ico, Avif, OpenExr, Hdr, Pnm, Farbfeld };

}  // namespace quorvex::converter::codecs
