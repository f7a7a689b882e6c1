/*
 * Finds the settings file under the user's roaming folder and reads it with a size cap and a UTF-8
 * check before parsing. It writes the file through an atomic replace that uses a temporary name
 * and syncs to disk. Loading and saving each resolve the path again, which also creates the
 * folder. Nothing here takes SETTINGS_FILE_LOCK, so callers take it through SettingsFileGuard
 * first.
 */
#include "storage/settings/settings_file.hpp"

#include <sys/stat.h>

#include <exception>
#include <span>
#include <string>

#include "common/atomic_write.hpp"
#include "common/regular_file.hpp"
#include "common/text.hpp"
#include "platform/user_dirs/user_dirs.hpp"
#include "records/json.hpp"

namespace quorvex::settings {

// Defined here; no code in this file locks it.
std::timed_mutex SETTINGS_FILE_LOCK;

namespace {

namespace fs = std::filesystem;

// Far beyond any real settings file (a few hundred presets take well under a
// mebibyte); anything larger is not one.
constexpr std::size_t kMaxSettingsBytes = 16 * 1024 * 1024;

Result<std::string> read_whole_file(const fs::path& path) {
    auto text = read_regular_file(path, kMaxSettingsBytes);
    if (!text) return text;
    if (!is_valid_utf8(*text)) return fail("stream did not contain valid UTF-8");
    return text;
}

}  // namespace

Result<fs::path> settings_file_path() {
    auto roaming = platform::roaming_app_data_dir();
    if (!roaming) return fail(std::move(roaming.error()), "Failed to get config directory");

    fs::path folder = *roaming / "Quorvex";
    std::error_code error;
    // create_directories reports no error when the folder already exists, so running it on every
    // call is harmless.
    fs::create_directories(folder, error);
    if (error) return fail(Error(error.message()), "Failed to create config directory");
    return folder / "settings.json";
}

Result<records::AppSettings> load_settings() {
    auto path = settings_file_path();
    if (!path) return std::unexpected(std::move(path.error()));

    struct stat info {};
    // A failed stat, whatever its cause, counts as no file: the defaults are returned and nothing
    // is written.
    if (::stat(path->c_str(), &info) != 0) return records::AppSettings{};

    auto text = read_whole_file(*path);
    if (!text) return fail(std::move(text.error()), "Failed to read settings file");

    auto settings = records::settings_from_json_text(*text);
    if (!settings) return fail(Error(std::move(settings.error())), "Failed to parse settings file");
    return std::move(*settings);
}

Status save_settings_file(const records::AppSettings& settings) {
    auto path = settings_file_path();
    if (!path) return std::unexpected(std::move(path.error()));

    std::string text;
    try {
        // Serialising may throw; the exception is turned into an error so that it does not escape
        // the command.
        text = records::serialize_settings_pretty(settings);
    } catch (const std::exception& error) {
        return fail(Error(error.what()), "Failed to serialize settings");
    }
    // Uses the same cap as reading, because load_settings would refuse a larger file, so such a
    // file is not written at all.
    if (text.size() > kMaxSettingsBytes) {
        return fail("Settings are too large to save: " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(kMaxSettingsBytes) + " a settings file may hold");
    }

    // One temporary name per process: writers inside the process hold the settings lock.
    const fs::path temporary = temporary_path_for(*path, "settings");
    // Views the text's bytes without copying them, so text must outlive the write below.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto written = write_file_atomically(*path, bytes, {.sync = true, .temporary = temporary});
    if (!written) return fail(std::move(written.error()), "Failed to write settings file");
    return {};
}

}  // namespace quorvex::settings
