// Reading one input file: extension whitelist, size ceiling, canonical path,
// then libheif (by extension) or the generic decoders (by content).

#include "converter/formats/decode/read_input.hpp"

#include "common/file_kind.hpp"
#include "common/text.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <new>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "converter/formats/decode/codecs.hpp"
#include "converter/formats/decode/file_bytes.hpp"
#include "converter/formats/decode/input_bytes.hpp"
#include "converter/formats/format_table.hpp"
#include "converter/formats/out_of_memory.hpp"

namespace quorvex::converter {
namespace {

// The whole-file read limit must equal the ceiling checked here, so any file that passes the
// ceiling can be read whole.
static_assert(decode_io::kReadLimit == kInputSizeCeiling);

// Seconds between 1601-01-01 (file-time epoch) and 1970-01-01.
constexpr std::uint64_t kFileTimeEpochOffset = 11644473600ULL;

Error system_error(const std::error_code& code) { return Error(code.message()); }

// A 64-bit file time (100 ns ticks since 1601) from a POSIX time stamp.
std::uint64_t file_time(const struct timespec& ts) {
    // Example: tv_sec 0 gives 11644473600 seconds, or 116444736000000000 ticks after the
    // multiplication below.
    const std::uint64_t seconds = static_cast<std::uint64_t>(ts.tv_sec) + kFileTimeEpochOffset;
    // Nanoseconds become 100 ns ticks by integer division: 250 ns gives 2.
    return seconds * 10'000'000ULL + static_cast<std::uint64_t>(ts.tv_nsec) / 100;
}

// What was decoded from bytes that changed under the decoder is refused,
// whatever the decoder made of them: a picture, or an error.
Result<DecodedImage> unless_changed(Result<DecodedImage> image, const decode_io::InputBytes& bytes) {
    // The change check overrides both a decoded picture and a decode error.
    if (!bytes.unchanged()) return decode_io::input_changed();
    return image;
}

Result<DecodedImage> decode_generic(decode_io::InputFile file, const InputExtension& extension,
                                    const SmallestNeeded* smallest, RowSink* rows) {
    // Reads at most the signature length; a shorter file leaves *got below head.size(), and only
    // those bytes are matched.
    std::array<std::uint8_t, codecs::kSignatureLength> head{};
    auto got = file.read_some(head.data(), head.size());
    if (!got) return fail(system_error(got.error()), "Failed to detect input format");

    // The content signature wins; the extension's format is used only when no signature matches.
    auto format = codecs::format_from_signature(std::span(head).first(*got));
    if (!format) format = extension.format;

    auto bytes = decode_io::InputBytes::whole(std::move(file));
    if (!bytes) return fail(system_error(bytes.error()), "Failed to decode image");
    // A missing format is reported only after the whole read has succeeded, so a read error takes
    // precedence.
    if (!format) return fail(Error("The image format could not be determined"), "Failed to decode image");
    // Only the generic decoders receive the smallest size and the row sink; the HEIF path takes
    // neither.
    return unless_changed(with_context(codecs::decode_as(*format, bytes->bytes(), smallest, rows),
                                       "Failed to decode image"),
                          *bytes);
}

Result<DecodedImage> decode_heif_file(decode_io::InputFile file) {
    auto bytes = decode_io::InputBytes::whole(std::move(file));
    if (!bytes) return fail(system_error(bytes.error()), "Failed to read input file");
    return unless_changed(with_context(decode_heif(bytes->bytes()), "Failed to decode HEIC/HEIF image"), *bytes);
}

// libheif by extension, the generic decoders by content.
Result<DecodedImage> decode_file(decode_io::InputFile file, const InputExtension& extension,
                                 const SmallestNeeded* smallest, RowSink* rows) {
    // A table entry with no format stands for HEIF, which always goes to libheif whatever the
    // content is.
    if (extension.format) return decode_generic(std::move(file), extension, smallest, rows);
    return decode_heif_file(std::move(file));
}

// The facts of the metadata read, with the decoded image.
DecodedInput decoded_input(DecodedImage image, std::filesystem::path canonical, const struct stat& st) {
    const std::uint64_t written = file_time(st.st_mtim);
    DecodedInput input;
    input.image = std::move(image);
    input.canonical_path = std::move(canonical);
    // The 64-bit file time is split into two 32-bit halves, low half first.
    input.last_write_time_low = static_cast<std::uint32_t>(written & 0xFFFFFFFFu);
    input.last_write_time_high = static_cast<std::uint32_t>(written >> 32);
    input.file_size = static_cast<std::uint64_t>(st.st_size);
    // The stamp is kept so that later reads of the file can be tied to these pixels.
    input.stamp = decode_io::stamp_of(st);
    return input;
}

// The file opened is the one whose metadata was checked, as it was then:
// otherwise the facts reported (its length, its last write) would be another
// file's, or another state's, than the pixels.
Status opened_as_checked(const decode_io::InputFile& file, const struct stat& checked) {
    // Compares the stamp from the stat taken before opening with the file that was opened. A write
    // or swap in between fails as "input changed".
    if (decode_io::written_between(decode_io::stamp_of(checked), file.opened())) return decode_io::input_changed();
    return {};
}

}  // namespace

bool is_supported_input_extension(std::string_view extension) {
    // Only ASCII is lower-cased here, whereas input_file_facts uses unicode_lower.
    return find_input_extension(ascii_lower(extension)) != nullptr;
}

Status check_input_size_ceiling(std::uint64_t length) {
    // A length equal to the ceiling passes: 2147483648 bytes is accepted and one more byte is
    // refused.
    if (length > kInputSizeCeiling)
        return fail(fmt::format("Input file is {} bytes which exceeds the {} byte ceiling. Open the file in a "
                                "dedicated editor and export a smaller version, then run Quorvex on that.",
                                length, kInputSizeCeiling));
    return {};
}

Status check_regular_input(const std::filesystem::path& path, mode_t mode) {
    // Because stat follows links, a symlink to a regular file passes.
    if (S_ISREG(mode)) return {};
    return fail(fmt::format("Input path is a {}, expected a regular file: {}", file_kind_name(mode),
                            to_lossy_utf8(path.native())));
}

Result<InputFileFacts> input_file_facts(const std::filesystem::path& path, const std::string& shown) {
    struct stat metadata {};
    // Any stat failure, a permission error included, is reported as a missing file under the
    // caller's shown name.
    if (::stat(path.c_str(), &metadata) != 0) return fail("File does not exist: " + shown);
    if (auto regular = check_regular_input(path, metadata.st_mode); !regular)
        return std::unexpected(std::move(regular.error()));
    InputFileFacts facts;
    facts.length = static_cast<std::uint64_t>(metadata.st_size);
    if (auto ceiling = check_input_size_ceiling(facts.length); !ceiling)
        return std::unexpected(std::move(ceiling.error()));
    // The extension stands for itself: a name that is not valid text may
    // still end in one that is.
    facts.extension = unicode_lower(lower_extension(path));
    return facts;
}

Result<DecodedInput> read_input_image(const std::filesystem::path& path, const SmallestNeeded* smallest,
                                      RowSink* rows) try {
    // The extension is checked before any filesystem access, so an unsupported name fails without
    // a stat.
    const std::string extension = lower_extension(path);
    const InputExtension* input_extension = find_input_extension(extension);
    if (input_extension == nullptr) return fail("Unsupported input format: " + extension);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(system_error({errno, std::system_category()}), "Failed to stat input file");
    if (auto regular = check_regular_input(path, st.st_mode); !regular)
        return std::unexpected(std::move(regular.error()));
    if (auto ok = check_input_size_ceiling(static_cast<std::uint64_t>(st.st_size)); !ok)
        return std::unexpected(std::move(ok.error()));

    std::error_code ec;
    // Resolves symlinks and relative parts; a failure such as a file removed after the stat stops
    // here.
    std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) return fail(system_error(ec), "Failed to canonicalize input path");

    // HEIF's open failure is a failed read of the whole file, as it always was.
    auto file = decode_io::InputFile::open(path);
    // The message depends on the decode path: HEIF entries (no format) report a failed read, while
    // others report a failed open.
    if (!file)
        return fail(system_error(file.error()),
                    input_extension->format ? "Failed to open input file" : "Failed to read input file");
    // A file written or replaced between the stat and the open is refused before any decoding.
    if (auto same = opened_as_checked(*file, st); !same) return std::unexpected(std::move(same.error()));
    auto image = decode_file(std::move(*file), *input_extension, smallest, rows);
    if (!image) return std::unexpected(std::move(image.error()));
    // The reported size and time come from the stat taken before opening, which opened_as_checked
    // has tied to the opened file.
    return decoded_input(std::move(*image), std::move(canonical), st);
} catch (const std::bad_alloc&) {
    return not_enough_memory();
}

// fstat on the descriptor describes the open file itself, not whatever is now at `name`.
Result<DecodedInput> read_input_image(const FileHandle& file, const std::filesystem::path& name,
                                      const SmallestNeeded* smallest, RowSink* rows) try {
    const std::string extension = lower_extension(name);
    const InputExtension* input_extension = find_input_extension(extension);
    if (input_extension == nullptr) return fail("Unsupported input format: " + extension);

    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
        return fail(system_error({errno, std::system_category()}), "Failed to stat input file");
    if (auto regular = check_regular_input(name, st.st_mode); !regular)
        return std::unexpected(std::move(regular.error()));
    if (auto ok = check_input_size_ceiling(static_cast<std::uint64_t>(st.st_size)); !ok)
        return std::unexpected(std::move(ok.error()));

    // The canonical path is where the descriptor leads, so it matches the pixels even if the name
    // has since been moved.
    auto canonical = descriptor_path(file);
    if (!canonical) return fail(std::move(canonical.error()), "Failed to canonicalize input path");

    // The decode works on a duplicate of the caller's handle, so the caller's FileHandle stays its
    // own.
    auto input = decode_io::InputFile::duplicate(file);
    if (!input) return fail(system_error(input.error()), "Failed to open input file");
    if (auto same = opened_as_checked(*input, st); !same) return std::unexpected(std::move(same.error()));
    auto image = decode_file(std::move(*input), *input_extension, smallest, rows);
    if (!image) return std::unexpected(std::move(image.error()));
    // Same metadata handling as the path overload; only the source of the stat and the canonical
    // path differ.
    return decoded_input(std::move(*image), std::move(*canonical), st);
} catch (const std::bad_alloc&) {
    return not_enough_memory();
}

}  // namespace quorvex::converter
