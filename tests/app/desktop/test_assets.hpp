/*
 * Compresses each test file's text with brotli and keeps the paths, compressed blobs, entries and
 * script hashes together so that an EmbeddedAssetTable can be built over them. The constructor
 * fills paths and blobs completely before it builds entries from them. table() builds a new table
 * from the stored entries and hashes on every call.
 */
#pragma once
// Builds small asset tables for the tests: brotli-compressed in memory.

#include <brotli/encode.h>

#include <string>
#include <vector>

#include "app/desktop/embedded_assets.hpp"

namespace quorvex::test {

inline std::vector<unsigned char> brotli(const std::string& text) {
    // The encoder's worst-case bound plus slack. size goes in as the buffer's room and comes back
    // as the number of bytes written, which the resize below keeps.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<unsigned char> out(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

using Files = std::vector<std::pair<std::string, std::string>>;
using desktop::EmbeddedAssetEntry;
using desktop::EmbeddedAssetTable;
using desktop::ScriptHashEntry;

// Owns the compressed bytes that the table's entries point at.
struct FixtureAssets {
    std::vector<std::string> paths;
    std::vector<std::vector<unsigned char>> blobs;
    std::vector<EmbeddedAssetEntry> entries;
    std::vector<ScriptHashEntry> hashes;

    explicit FixtureAssets(const Files& files,
                  std::vector<ScriptHashEntry> script_hashes = {})
        : hashes(std::move(script_hashes)) {
        paths.reserve(files.size());
        blobs.reserve(files.size());
        for (const auto& [path, text] : files) {
            paths.push_back(path);
            blobs.push_back(brotli(text));
        }
        // Entries are made only after both vectors are complete, so no later push_back moves the
        // paths or blobs they were built from.
        for (std::size_t i = 0; i < files.size(); ++i) entries.push_back({paths[i], blobs[i]});
    }
    EmbeddedAssetTable table() const { return EmbeddedAssetTable(entries, hashes); }
};

}  // namespace quorvex::test
