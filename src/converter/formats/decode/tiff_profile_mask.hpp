#pragma once
// libtiff reads every entry of a directory into memory as it opens it, an
// ICC profile of any length included. The mask hides chosen profile entries
// of the first directory from it: their type field reads as 0, a type
// libtiff does not know, so it passes the entry over without reading its
// value. The bytes themselves are never changed.

#include <cstdint>
#include <span>
#include <vector>

#include "converter/formats/decode/tiff_entry.hpp"

namespace quorvex::converter::codecs {

class TiffProfileMask {
public:
    enum class Hide { TooLong, Every };

    // The profile entries of the TIFF data that `read` reads: those longer
    // than any profile read (colour::kLongestProfile), or every one.
    static TiffProfileMask of(const tiff::ReadAt& read, Hide hide);

    // `bytes`, just read from `offset` of the data, as libtiff is to see them.
    void apply(std::uint64_t offset, std::span<std::uint8_t> bytes) const;

    bool hides_anything() const { return !type_fields_.empty(); }

private:
    std::vector<std::uint64_t> type_fields_;  // offsets of the 2-byte type fields
};

}  // namespace quorvex::converter::codecs
