#pragma once
// Best-effort copy of the source's EXIF block onto a PNG or JPEG output.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/error.hpp"
#include "converter/metadata/exif_rewrite.hpp"
#include "records/conversion_options.hpp"

namespace quorvex::converter {

// Never fails: problems are logged (debug when reading, warn when writing).
void preserve_exif(const std::filesystem::path& source, const std::filesystem::path& output,
                   records::OutputFormat format);

// The same steps and log records on an encoded file still in memory, so that
// the caller can write the result in one go: returns `encoded` with the
// source's EXIF spliced in, or unchanged when nothing could be carried over.
// `output` only chooses the container by its extension; it need not exist.
// `written` says what the conversion did, so that the block does not
// contradict the output (see exif_rewrite.hpp).
std::vector<std::uint8_t> preserve_exif_in_memory(const std::filesystem::path& source,
                                                  const std::filesystem::path& output, records::OutputFormat format,
                                                  std::vector<std::uint8_t> encoded,
                                                  const exif::WrittenPicture& written = {});

// The EXIF (TIFF-structured) data of a JPEG, PNG or WebP file, chosen by the
// extension; nothing when it has none. Errors carry the reader's own texts.
Result<std::optional<std::vector<std::uint8_t>>> read_exif_block(const std::filesystem::path& source);

// Container of a metadata file by its extension: the reader's and writer's
// refusal texts for missing, non-text and unsupported extensions.
enum class ExifContainer : std::uint8_t { Jpeg, Png, Webp };
Result<ExifContainer> exif_container_of(const std::filesystem::path& path);

}  // namespace quorvex::converter
