#pragma once
// Writing an output file so that a failure never leaves a truncated file nor
// destroys an existing one: a temporary file beside the target, then a rename.

#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error.hpp"

namespace quorvex::converter {

// The whole of `bytes` at `target`, or an error with the target untouched and
// no temporary file left behind.
Status write_file_atomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace quorvex::converter
