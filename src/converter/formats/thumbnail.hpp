#pragma once
// A small picture of a local image for the page's lists, so that a row costs
// what its drawn size costs rather than the whole photo.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/error.hpp"
#include "common/regular_file.hpp"
#include "converter/formats/decoded_image.hpp"

namespace quorvex::converter {

// The smallest and largest shorter side a rendition may be asked for.
inline constexpr std::uint32_t kMinThumbnailEdge = 16;
inline constexpr std::uint32_t kMaxThumbnailEdge = 512;

// The size of `stored` scaled so that its shorter side is `edge`; a picture
// already that small keeps its size.
Dimensions thumbnail_size(Dimensions stored, std::uint32_t edge);

// The pixels a rendition's decode holds, from the file's header: a
// sequential JPEG its size as reduced in the DCT, a HEIF file the largest
// picture it declares, anything else its stored size. Nothing when the
// header tells nothing. `name` gives the extension.
std::optional<std::uint64_t> thumbnail_decode_pixels(const FileHandle& file, const std::filesystem::path& name,
                                                    std::uint32_t edge);

// The image decoded no larger than needed (a JPEG reduced in the DCT, rows of
// other streamable formats shrunk as they arrive), scaled to thumbnail_size,
// turned upright and encoded as WebP. The file is one the caller has open and
// has decided on; it is read through that descriptor alone, never by name.
// `name` gives the extension.
Result<std::string> render_thumbnail(const FileHandle& file, const std::filesystem::path& name, std::uint32_t edge);

}  // namespace quorvex::converter
