#pragma once
// The page's files, compiled into the program brotli-compressed, and the
// script hashes recorded for each HTML document when the page was built.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::desktop {

struct EmbeddedAssetEntry {
    std::string_view path;                     // "/index.html", "/assets/index-....js", ...
    std::span<const unsigned char> compressed;  // brotli stream (RFC 7932)
};

struct ScriptHashEntry {
    std::string_view html_path;  // the document the hash applies to
    std::string_view source;     // a CSP hash source: 'sha256-<base64>'
};

// The generated table of the build (embedded_assets_data.cpp).
std::span<const EmbeddedAssetEntry> generated_asset_entries();
std::span<const ScriptHashEntry> generated_script_hashes();

// Decompresses a brotli stream; nothing when the stream is damaged.
std::optional<std::string> brotli_decompress(std::span<const unsigned char> compressed);

class EmbeddedAssetTable {
public:
    EmbeddedAssetTable(std::span<const EmbeddedAssetEntry> entries, std::span<const ScriptHashEntry> hashes);

    // The decompressed bytes of the asset with exactly this key ("/index.html"),
    // or nothing. Decompresses on every call.
    std::optional<std::string> get(std::string_view key) const;
    // Every asset with its decompressed bytes, in key order.
    void for_each(const std::function<void(std::string_view key, const std::string& bytes)>& visit) const;
    // The script hash sources recorded for an HTML asset.
    std::vector<std::string> hashes(std::string_view html_key) const;
    std::vector<std::string_view> keys() const;

private:
    std::vector<EmbeddedAssetEntry> entries_;  // sorted by path
    std::span<const ScriptHashEntry> hashes_;
};

}  // namespace quorvex::desktop
