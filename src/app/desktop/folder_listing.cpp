/*
 * Lists one folder for the page within the scope. The path is resolved through the scope first,
 * then each entry is collected with its type, the entries are sorted by name, and the result is
 * written as a JSON array.
 */
#include "app/desktop/folder_listing.hpp"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace quorvex::desktop {

namespace fs = std::filesystem;

Result<std::string> list_folder_json(const FolderScope& scope, const std::string& path) {
    auto folder = scope.resolve(path);
    if (!folder) return std::unexpected(folder.error());
    std::error_code ec;
    fs::directory_iterator it(*folder, ec);
    if (ec) return fail("Failed to read folder " + path + ": " + ec.message());

    struct Entry {
        std::string name;
        bool is_file;
        bool is_directory;
    };
    std::vector<Entry> entries;
    // An error at any step of the walk fails the whole listing rather than returning part of it.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return fail("Failed to read folder " + path + ": " + ec.message());
        // A failed type test, such as on a dangling link, only leaves the flag false. type_ec is
        // shared by both tests and never checked.
        std::error_code type_ec;
        const auto& entry = *it;
        // Links count as what they point at, like the entries the user sees.
        entries.push_back({entry.path().filename().string(), entry.is_regular_file(type_ec),
                           entry.is_directory(type_ec)});
    }
    if (ec) return fail("Failed to read folder " + path + ": " + ec.message());
    // Names compare by bytes, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : entries) {
        out.push_back({{"name", e.name}, {"isFile", e.is_file}, {"isDirectory", e.is_directory}});
    }
    // Names that are no valid UTF-8 are replaced rather than failing the listing.
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvex::desktop
