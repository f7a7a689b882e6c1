#pragma once
// Best-effort copy of the source's EXIF block onto a PNG or JPEG output.

#include <filesystem>

#include "records/conversion_options.hpp"

namespace quorvex::converter {

// Never fails: problems are logged (debug when reading, warn when writing).
void preserve_exif(const std::filesystem::path& source, const std::filesystem::path& output,
                   records::OutputFormat format);

}  // namespace quorvex::converter
