#include "converter/formats/decode/tiff_profile_mask.hpp"

#include <tiffio.h>

#include "converter/formats/colour/profile_context.hpp"

namespace quorvex::converter::codecs {
namespace {

constexpr std::uint64_t kTypeFieldBytes = 2;

// Bytes of one value of a field type as libtiff reads it; 1 for types it
// does not read as numbers.
std::uint64_t value_bytes(std::uint16_t type) {
    switch (type) {
        case TIFF_SHORT:
        case TIFF_SSHORT: return 2;
        case TIFF_LONG:
        case TIFF_SLONG:
        case TIFF_FLOAT:
        case TIFF_IFD: return 4;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
        case TIFF_DOUBLE:
        case TIFF_LONG8:
        case TIFF_SLONG8:
        case TIFF_IFD8: return 8;
        default: return 1;
    }
}

}  // namespace

TiffProfileMask TiffProfileMask::of(const tiff::ReadAt& read, Hide hide) {
    TiffProfileMask mask;
    for (const tiff::TiffEntry& entry : tiff::find_first_directory_entries(read, TIFFTAG_ICCPROFILE)) {
        const bool too_long = entry.count > colour::kLongestProfile / value_bytes(entry.type);
        if (hide == Hide::Every || too_long) mask.type_fields_.push_back(entry.at + 2);
    }
    return mask;
}

void TiffProfileMask::apply(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
    for (const std::uint64_t field : type_fields_) {
        for (std::uint64_t at = field; at < field + kTypeFieldBytes; ++at)
            if (at >= offset && at - offset < bytes.size()) bytes[at - offset] = 0;
    }
}

}  // namespace quorvex::converter::codecs
