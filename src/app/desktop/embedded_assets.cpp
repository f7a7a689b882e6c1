/*
 * Keeps the page's compiled-in files sorted by path and returns them decompressed on request.
 * Alongside them it keeps the script hashes recorded for each HTML document. Lookups binary-search
 * the sorted copy. Nothing decompressed is cached, so every get and every for_each decompresses
 * again.
 */
#include "app/desktop/embedded_assets.hpp"

#include <algorithm>

#include <brotli/decode.h>

namespace quorvex::desktop {

std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed) {
    BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!decoder) return std::nullopt;
    std::string out;
    // The compressed size is only a first guess; the string grows past it as chunks are appended.
    out.reserve(compressed.size());
    const std::uint8_t* next_in = compressed.data();
    std::size_t available_in = compressed.size();
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::uint8_t chunk[16384];
    // The decoder fills one 16 KiB chunk per round for as long as it reports the chunk full. The
    // bytes written each round are the chunk size minus what was left available.
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = chunk;
        std::size_t available_out = sizeof chunk;
        result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
        out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    }
    BrotliDecoderDestroyInstance(decoder);
    // A truncated stream asks for more input; trailing bytes after the end count as damage too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const EmbeddedAssetEntry> entries,
                                       std::span<const ScriptHashEntry> hashes)
    : entries_(entries.begin(), entries.end()), hashes_(hashes) {
    // Sorting makes get's binary search possible. Only the views are copied; they still point into
    // the given data.
    std::sort(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
}

std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const EmbeddedAssetEntry& e, std::string_view k) { return e.path < k; });
    // lower_bound finds the first path not below the key, so an exact match must still be checked.
    if (it == entries_.end() || it->path != key) return std::nullopt;
    return brotli_decompress(it->compressed);
}

void EmbeddedAssetTable::for_each(
    const std::function<void(std::string_view key, const std::string& bytes)>& visit) const {
    for (const auto& entry : entries_) {
        // An entry whose stream is damaged is skipped without notice.
        if (auto bytes = brotli_decompress(entry.compressed)) visit(entry.path, *bytes);
    }
}

std::vector<std::string> EmbeddedAssetTable::hashes(std::string_view html_key) const {
    std::vector<std::string> out;
    for (const auto& h : hashes_) {
        if (h.html_path == html_key) out.emplace_back(h.source);
    }
    return out;
}

std::vector<std::string_view> EmbeddedAssetTable::keys() const {
    std::vector<std::string_view> out;
    for (const auto& entry : entries_) out.push_back(entry.path);
    return out;
}

}  // namespace quorvex::desktop
