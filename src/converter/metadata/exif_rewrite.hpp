#pragma once
// Bringing a carried EXIF block in line with the picture written beside it:
// tags that described the source's pixels must not contradict the output's.

#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::converter::exif {

// What a conversion did to the picture the source's block describes.
struct WrittenPicture {
    // The pixels were brought to sRGB from the colour space the source declared.
    bool converted_to_srgb = false;
    // The pixels were turned upright from the source's orientation.
    bool turned = false;
    // The written size; 0 when not known, and then the size tags stay.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A copy of the TIFF-structured data that tells the truth about `written`:
// - orientation 1, as the output's pixels are always upright;
// - after a conversion to sRGB, ColorSpace 1 and an InteropIndex of "R98";
// - after a turn, no thumbnail (IFD1 and what follows it are unlinked, and
//   their bytes cleared, or cut off where they end the block);
// - PixelXDimension and PixelYDimension, where present, the written size.
// The data is edited in place and never grows; every other tag is kept. A
// part that cannot be read safely (offsets out of range, directories that
// overlap) is left as it was. Empty when the data has no TIFF header or its
// first directory cannot be read: such a block is not carried at all.
std::vector<std::uint8_t> rewritten_for(std::span<const std::uint8_t> tiff, const WrittenPicture& written);

}  // namespace quorvex::converter::exif
