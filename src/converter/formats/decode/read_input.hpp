#pragma once
// Reading an input file and decoding it to pixels.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <functional>
#include <span>
#include <string_view>

#include "common/error.hpp"
#include "common/regular_file.hpp"
#include "converter/formats/decoded_image.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/row_sink.hpp"

namespace quorvex::converter {

inline constexpr std::uint64_t kInputSizeCeiling = 2147483648ULL;

// Asked once a decoder knows the stored size: the smallest size the caller
// will use. A JPEG may then be decoded reduced in the DCT (by 1/2, 1/4 or
// 1/8) as long as both sides stay at least that large; other formats decode
// whole. The answer is only a floor: callers take the decoded size as it is.
using SmallestNeeded = std::function<Dimensions(Dimensions stored)>;

struct DecodedInput {
    DecodedImage image;
    std::filesystem::path canonical_path;
    // Last-write time as a 64-bit file time, low half first.
    std::uint32_t last_write_time_low = 0;
    std::uint32_t last_write_time_high = 0;
    std::uint64_t file_size = 0;
    // The file as it was opened and decoded: a later read of it (its turn,
    // its EXIF block) belongs to these pixels only while the file still
    // shows this stamp.
    decode_io::FileStamp stamp;
};

// The extension (no dot) lower-cased is one of the twelve accepted ones.
bool is_supported_input_extension(std::string_view extension);

// Fails with the ceiling message when `length` exceeds kInputSizeCeiling.
Status check_input_size_ceiling(std::uint64_t length);

// Only regular files are inputs (`mode` from a stat that followed links): a
// named pipe would block a read for ever and a device may never end. Fails
// with "Input path is a {kind}, expected a regular file: {path}".
Status check_regular_input(const std::filesystem::path& path, mode_t mode);

// A file as its facts are shown (console `info`, the desktop's image
// information): its length, and its extension as the format's name,
// lower-cased beyond ASCII too. Fails with "File does not exist: {shown}",
// the regular-file check or the size ceiling.
struct InputFileFacts {
    std::uint64_t length = 0;
    std::string extension;
};
Result<InputFileFacts> input_file_facts(const std::filesystem::path& path, const std::string& shown);

// Extension check, size ceiling, canonical path, then HEIF or generic decode.
// `rows`, when given, is offered the decoded rows by the decoders that can
// stream them (JPEG, non-interlaced PNG); when it accepts them, the input's
// image stays empty. A file written to between its metadata read and the end
// of the decode (the last row handed over) is refused with the error
// "Input file changed while it was being read", whatever was decoded.
Result<DecodedInput> read_input_image(const std::filesystem::path& path, const SmallestNeeded* smallest = nullptr,
                                      RowSink* rows = nullptr);

// The same for a file the caller has open already and has decided on by what
// it is (its descriptor's real path): the file is read from its start through
// that descriptor, never opened again by name, so nothing swapped in at its
// path since is read. `name` gives the extension and the messages; the
// canonical path is where the descriptor leads.
Result<DecodedInput> read_input_image(const FileHandle& file, const std::filesystem::path& name,
                                      const SmallestNeeded* smallest = nullptr, RowSink* rows = nullptr);

// Decodes a whole HEIF/HEIC file held in memory to Rgb8 or Rgba8.
Result<DecodedImage> decode_heif(std::span<const std::uint8_t> bytes);

}  // namespace quorvex::converter
