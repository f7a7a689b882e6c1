// HEIF/HEIC facts from libheif's reading of the container through our
// reader, without decoding. libheif 1.15 reads the coded bytes of every image
// item while it parses (and asserts that it can), so this probe reads most
// of the file; it saves the decoding, which is nearly all of the cost.

#include <libheif/heif.h>

#include <exception>

#include "converter/formats/decode/header_probes.hpp"
#include "converter/formats/decode/layout_rules.hpp"

namespace quorvex::converter::codecs {
namespace {

struct ReaderState {
    decode_io::FileRanges* file = nullptr;
    std::uint64_t position = 0;
};

std::int64_t reader_position(void* user) { return static_cast<std::int64_t>(static_cast<ReaderState*>(user)->position); }

int reader_read(void* data, std::size_t size, void* user) {
    auto* state = static_cast<ReaderState*>(user);
    const auto got = state->file->read_at(state->position, {static_cast<std::uint8_t*>(data), size});
    if (!got || *got != size) return 1;
    state->position += size;
    return 0;
}

int reader_seek(std::int64_t position, void* user) {
    auto* state = static_cast<ReaderState*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > state->file->length()) return 1;
    state->position = static_cast<std::uint64_t>(position);
    return 0;
}

heif_reader_grow_status reader_wait_for_size(std::int64_t target, void* user) {
    const auto* state = static_cast<ReaderState*>(user);
    return target >= 0 && static_cast<std::uint64_t>(target) <= state->file->length()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kReader{1, reader_position, reader_read, reader_seek, reader_wait_for_size};

// libheif's initialisation loads its plug-ins, which costs more than reading
// a header; the probe takes one reference for the whole process instead of
// one per call (decode_heif's own references then count on top of it).
void keep_library_initialised() {
    static const bool initialised = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)initialised;
}

// Releases the handle and the context, however the probe ends.
struct HeifHeaderSession {
    heif_context* context = nullptr;
    heif_image_handle* handle = nullptr;

    HeifHeaderSession() { keep_library_initialised(); }
    ~HeifHeaderSession() {
        if (handle) heif_image_handle_release(handle);
        if (context) heif_context_free(context);
    }
    HeifHeaderSession(const HeifHeaderSession&) = delete;
    HeifHeaderSession& operator=(const HeifHeaderSession&) = delete;
};

std::optional<ImageFacts> read_facts(HeifHeaderSession& session, ReaderState& state) {
    session.context = heif_context_alloc();
    if (!session.context) return std::nullopt;
    if (heif_context_read_from_reader(session.context, &kReader, &state, nullptr).code != heif_error_Ok)
        return std::nullopt;
    if (heif_context_get_primary_image_handle(session.context, &session.handle).code != heif_error_Ok)
        return std::nullopt;
    // The handle's size is that of the decoded picture: after the container's
    // crop, rotation and mirroring, which decode_heif applies.
    const int width = heif_image_handle_get_width(session.handle);
    const int height = heif_image_handle_get_height(session.handle);
    if (width <= 0 || height <= 0) return std::nullopt;
    const bool alpha = heif_image_handle_has_alpha_channel(session.handle) != 0;
    return facts_of_layout(heif_layout(alpha), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

std::optional<ImageFacts> heif_header_facts(decode_io::FileRanges& file) {
    ReaderState state{&file, 0};
    try {
        HeifHeaderSession session;
        return read_facts(session, state);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quorvex::converter::codecs
