// Carrying the source's EXIF block over to a PNG or JPEG output. Best effort:
// every problem becomes one log record and the conversion goes on.

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <system_error>

#include "common/atomic_write.hpp"
#include "common/log.hpp"
#include "common/text.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/metadata/exif.hpp"
#include "converter/metadata/exif_containers.hpp"
#include "converter/metadata/exif_rewrite.hpp"

namespace quorvex::converter {
namespace {

constexpr const char* kLogTarget = "quorvex_lib::converter::metadata";

// Up to `limit` bytes from the start of the file (all of it by default),
// opened as the decoder opens its input: a path swapped for a named pipe
// must not hold the conversion waiting for a writer. Mapped, as the decoder
// maps it: only the pages the search touches are read.
Result<decode_io::InputBytes> read_file(const std::filesystem::path& path,
                                        std::uint64_t limit = decode_io::kReadLimit) {
    auto file = decode_io::InputFile::open(path);
    if (!file) return fail("Can't open " + path.string());
    auto bytes = limit < decode_io::kReadLimit ? decode_io::InputBytes::head(std::move(*file), limit)
                                               : decode_io::InputBytes::whole(std::move(*file));
    if (!bytes) return fail("Can't read " + path.string());
    return std::move(*bytes);
}

using FoundExif = Result<std::optional<std::vector<std::uint8_t>>>;

// What was found in bytes the file lost while they were searched is not carried.
FoundExif unless_changed(FoundExif found, const decode_io::InputBytes& bytes) {
    if (!bytes.unchanged()) return decode_io::input_changed();
    return found;
}

// JPEG metadata sits ahead of the scan: a prefix of the file usually holds it
// all, so a large photo is not read whole just to find its EXIF block.
constexpr std::size_t kJpegHeaderPrefix = 1u << 20;

Result<std::optional<std::vector<std::uint8_t>>> read_jpeg_exif(const std::filesystem::path& source) {
    const auto prefix = read_file(source, kJpegHeaderPrefix);
    if (!prefix) return std::unexpected(prefix.error());
    auto found = unless_changed(exif::find_in_jpeg(*prefix), *prefix);
    // Only a header cut off by the prefix needs the rest of the file; "no
    // EXIF" and a damaged block are answers from a complete header.
    const bool complete = found || found.error().joined().starts_with("Invalid EXIF data");
    if (complete || prefix->size() < kJpegHeaderPrefix) return found;
    const auto whole = read_file(source);
    if (!whole) return std::unexpected(whole.error());
    return unless_changed(exif::find_in_jpeg(*whole), *whole);
}

bool file_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Splices `exif`, told what was written, into an encoded file by the
// container of `output`.
Result<std::vector<std::uint8_t>> splice(const std::filesystem::path& output, std::span<const std::uint8_t> file,
                                         std::span<const std::uint8_t> exif, const exif::WrittenPicture& written) {
    const auto container = exif_container_of(output);
    if (!container) return std::unexpected(container.error());
    const auto truthful = exif::rewritten_for(exif, written);
    // Readers refuse such a block already; a block is never written unread.
    if (truthful.empty()) return fail("Invalid EXIF data: its first directory cannot be read");
    switch (*container) {
        case ExifContainer::Jpeg: return exif::put_in_jpeg(file, truthful);
        case ExifContainer::Png: return exif::put_in_png(file, truthful);
        case ExifContainer::Webp: return fail("Can't write Metadata - WebP output is not written");
    }
    return fail("Can't read Metadata - Unsupported file type!");
}

bool carries_exif(records::OutputFormat format) {
    return format == records::OutputFormat::Png || format == records::OutputFormat::Jpg;
}

void log_read_failure(const std::filesystem::path& source, std::string_view reason) {
    log::debug(kLogTarget, "No EXIF on {} (skipping preserve): {}", source.string(), reason);
}

// The source's EXIF block, or nothing after logging why there is none.
std::optional<std::vector<std::uint8_t>> exif_to_carry(const std::filesystem::path& source) {
    auto exif = read_exif_block(source);
    if (!exif) {
        log_read_failure(source, exif.error().joined());
        return std::nullopt;
    }
    if (!*exif) log_read_failure(source, exif::kNoExif);
    return std::move(*exif);
}

void log_write_failure(const std::filesystem::path& output, const Error& error) {
    log::warn(kLogTarget, "Failed to write EXIF onto {}: {}", output.string(), error.joined());
}

}  // namespace

Result<ExifContainer> exif_container_of(const std::filesystem::path& path) {
    const std::string raw = path.extension().string();
    if (raw.size() <= 1) return fail("Can't get extension from given path!");
    if (!is_valid_utf8(raw)) return fail("Can't convert file type to string!");
    switch (output_format_from_extension(lower_extension(path)).value_or(records::OutputFormat::Avif)) {
        case records::OutputFormat::Jpg: return ExifContainer::Jpeg;
        case records::OutputFormat::Png: return ExifContainer::Png;
        case records::OutputFormat::Webp: return ExifContainer::Webp;
        case records::OutputFormat::Avif: break;
    }
    return fail("Can't read Metadata - Unsupported file type!");
}

Result<std::optional<std::vector<std::uint8_t>>> read_exif_block(const std::filesystem::path& source) {
    if (!file_exists(source)) return fail("Can't read Metadata - File does not exist!");
    const auto container = exif_container_of(source);
    if (!container) return std::unexpected(container.error());
    if (*container == ExifContainer::Jpeg) return read_jpeg_exif(source);
    const auto bytes = read_file(source);
    if (!bytes) return std::unexpected(bytes.error());
    switch (*container) {
        case ExifContainer::Jpeg: return unless_changed(exif::find_in_jpeg(*bytes), *bytes);
        case ExifContainer::Png: return unless_changed(exif::find_in_png(*bytes), *bytes);
        case ExifContainer::Webp: return unless_changed(exif::find_in_webp(*bytes), *bytes);
    }
    return fail("Can't read Metadata - Unsupported file type!");
}

std::vector<std::uint8_t> preserve_exif_in_memory(const std::filesystem::path& source,
                                                  const std::filesystem::path& output, records::OutputFormat format,
                                                  std::vector<std::uint8_t> encoded,
                                                  const exif::WrittenPicture& written) {
    if (!carries_exif(format)) return encoded;
    const auto exif = exif_to_carry(source);
    if (!exif) return encoded;
    auto spliced = splice(output, encoded, *exif, written);
    if (!spliced) {
        log_write_failure(output, spliced.error());
        return encoded;
    }
    return std::move(*spliced);
}

void preserve_exif(const std::filesystem::path& source, const std::filesystem::path& output,
                   records::OutputFormat format) {
    if (!carries_exif(format)) return;
    const auto exif = exif_to_carry(source);
    if (!exif) return;
    if (!file_exists(output)) {
        log_write_failure(output, Error("Can't write Metadata - File does not exist!"));
        return;
    }
    const auto container = exif_container_of(output);
    if (!container) {
        log_write_failure(output, container.error());
        return;
    }
    const auto file = read_file(output);
    if (!file) {
        log_write_failure(output, file.error());
        return;
    }
    const auto spliced = splice(output, *file, *exif, exif::WrittenPicture{});
    if (!spliced) {
        log_write_failure(output, spliced.error());
        return;
    }
    if (const auto written = write_file_atomically(output, *spliced); !written) {
        log_write_failure(output, written.error());
    }
}

}  // namespace quorvex::converter
