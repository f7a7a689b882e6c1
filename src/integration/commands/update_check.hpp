#pragma once
// Asks the update endpoint whether a newer version of the desktop program is
// offered. It only looks: nothing is downloaded, written or started.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.hpp"
#include "records/json/writers.hpp"
#include "records/update_check.hpp"

namespace quorvex::integration {

// Where and as what the check asks, from the application's configuration.
struct UpdateSource {
    // An https address with the placeholders {{target}}, {{arch}} and {{current_version}}.
    std::string endpoint;
    std::string current_version;
    // A PEM file of certificates trusted in place of the system's store (tests
    // only, to trust a local server); empty in the program.
    std::string ca_file;
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};
};

inline constexpr std::string_view UPDATE_TARGET = "linux";
inline constexpr std::string_view UPDATE_ARCH = "x86_64";
// A manifest is a few hundred bytes; anything far larger is not one.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 256 * 1024;

// The result record and its JSON form live with the other page records.
using records::serialize_update_check_result;
using records::UpdateCheckResult;

// The endpoint with its placeholders filled in.
std::string update_manifest_url(const UpdateSource& source);

// Judges a release manifest ("version", optional "notes" and "pub_date")
// against the running version; an update is a version greater than it.
Result<UpdateCheckResult> judge_update_manifest(std::string_view manifest, const std::string& current_version);

// An RFC 3339 date and time as "YYYY-MM-DD HH:MM:SS.f +HH:MM:SS"; nothing when malformed.
std::optional<std::string> render_release_date(std::string_view rfc3339);

// Runs the check; `done` is called once, from the network thread or at once,
// with the result or an error whose text starts "Updater not available: "
// or "Update check failed: ".
using UpdateCheckDone = std::function<void(Result<UpdateCheckResult>)>;
void check_for_updates_now(const UpdateSource& source, UpdateCheckDone done);

}  // namespace quorvex::integration
