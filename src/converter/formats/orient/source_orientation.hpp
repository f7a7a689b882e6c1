#pragma once
// Reading how a source file asks to be turned when it is shown.

#include <filesystem>

#include "common/regular_file.hpp"
#include "converter/formats/orient/orientation.hpp"

namespace quorvex::converter {

// The turn viewers give the source's stored pixels: the EXIF orientation of
// a JPEG (first "Exif" APP1 segment), PNG (eXIf chunk, or the raw EXIF
// profile that our own PNG output carries, ahead of the image data), WebP
// (EXIF chunk of an extended file that announces it) or TIFF (the first
// directory's own tag), or the rotation and mirror properties of an AVIF. The format is chosen as the decoder chooses it, by content first.
// HEIF/HEIC files are upright: libheif turns them while decoding. So is every
// other format, and a file whose metadata cannot be read.
Orientation read_source_orientation(const std::filesystem::path& path);
// The same for a file the caller has open, read through its descriptor;
// `name` gives the extension.
Orientation read_source_orientation(const FileHandle& file, const std::filesystem::path& name);

}  // namespace quorvex::converter
