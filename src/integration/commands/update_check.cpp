/*
 * Checks for an update. It fills in the endpoint's placeholders, requires an https address, and
 * fetches the manifest with a size cap and timeouts. It then parses the running and offered
 * versions as semantic versions and reads the optional notes and publication date. The date is
 * rendered into a fixed text form. An update is reported only when the offered version ranks above
 * the running one, and every failure reaches the callback as an error value.
 */
#include "integration/commands/update_check.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <utility>

#include "common/text.hpp"
#include "integration/commands/semantic_version.hpp"
#include "platform/http/https_get.hpp"

namespace quorvex::integration {
namespace {

using nlohmann::json;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Reads `count` digits at `at` as a number within [low, high].
std::optional<int> number_at(std::string_view s, std::size_t at, std::size_t count, int low, int high) {
    // Any non-digit, including a sign, rejects the field. For example, "07" read as a two-digit
    // month gives 7.
    if (at + count > s.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        value = value * 10 + (s[i] - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 1900 is not a leap year because it divides by 100, but 2000 is because it divides by 400.
    // month must already be in 1..12 to index the table.
    return month == 2 && leap ? 29 : days[month - 1];
}

// The text of an optional manifest field: absent or null is nothing, text
// is its value, anything else is an error.
Result<std::optional<std::string>> optional_field(const json& manifest, const char* key) {
    const auto it = manifest.find(key);
    // A manifest with "notes": null is treated the same as one with no notes.
    if (it == manifest.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string()) return fail(std::string("the update manifest's \"") + key + "\" is not text");
    return std::optional<std::string>(it->get<std::string>());
}

std::unexpected<Error> check_failed(const std::string& reason) { return fail("Update check failed: " + reason); }

}  // namespace

std::string update_manifest_url(const UpdateSource& source) {
    std::string url = source.endpoint;
    replace_all(url, "{{target}}", UPDATE_TARGET);
    replace_all(url, "{{arch}}", UPDATE_ARCH);
    replace_all(url, "{{current_version}}", source.current_version);
    return url;
}

std::optional<std::string> render_release_date(std::string_view s) {
    // YYYY-MM-DD(T|t| )HH:MM:SS[.fraction](Z|z|+HH:MM|-HH:MM)
    if (s.size() < 20) return std::nullopt;
    const auto year = number_at(s, 0, 4, 0, 9999);
    const auto month = number_at(s, 5, 2, 1, 12);
    if (!year || !month || s[4] != '-' || s[7] != '-') return std::nullopt;
    // The day's upper limit depends on the year and month, so a 29th of February passes only in a
    // leap year.
    const auto day = number_at(s, 8, 2, 1, days_in_month(*year, *month));
    if (!day || (s[10] != 'T' && s[10] != 't' && s[10] != ' ')) return std::nullopt;
    const auto hour = number_at(s, 11, 2, 0, 23);
    const auto minute = number_at(s, 14, 2, 0, 59);
    const auto second = number_at(s, 17, 2, 0, 59);
    if (!hour || !minute || !second || s[13] != ':' || s[16] != ':') return std::nullopt;
    std::size_t at = 19;
    std::string fraction;
    if (at < s.size() && s[at] == '.') {
        while (++at < s.size() && s[at] >= '0' && s[at] <= '9') fraction += s[at];
        if (fraction.empty()) return std::nullopt;
    }
    while (fraction.size() > 1 && fraction.back() == '0') fraction.pop_back();
    // Trailing zeros are trimmed but one digit is kept, so ".500" renders as ".5" and a missing
    // fraction renders as ".0".
    if (fraction.empty()) fraction = "0";
    std::string offset;
    const std::string_view zone = s.substr(std::min(at, s.size()));
    if (zone == "Z" || zone == "z") {
        offset = "+00:00:00";
    } else {
        // number_at gives nothing for a zone too short to hold its digits, which is why these
        // reads can come before the length check.
        const auto offset_hours = number_at(zone, 1, 2, 0, 23);
        const auto offset_minutes = number_at(zone, 4, 2, 0, 59);
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' || !offset_hours ||
            !offset_minutes)
            return std::nullopt;
        // "-05:30" becomes "-05:30:00", and "Z" has already become "+00:00:00".
        offset = std::string(1, zone[0]) + std::string(zone.substr(1, 5)) + ":00";
    }
    // For example, "YYYY-MM-DDTHH:MM:SS.250Z" becomes "YYYY-MM-DD HH:MM:SS.25 +00:00:00".
    return std::string(s.substr(0, 10)) + " " + std::string(s.substr(11, 8)) + "." + fraction + " " + offset;
}

Result<UpdateCheckResult> judge_update_manifest(std::string_view manifest_text, const std::string& current_version) {
    const auto current = parse_semantic_version(current_version);
    if (!current) return fail("the running version \"" + current_version + "\" is not a semantic version");
    // Parsing with exceptions turned off returns a discarded value for malformed text instead of
    // throwing.
    const json manifest = json::parse(manifest_text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return fail("the update manifest is not a JSON object");
    const auto version_it = manifest.find("version");
    if (version_it == manifest.end() || !version_it->is_string())
        return fail("the update manifest has no \"version\" text");
    const std::string offered_text = version_it->get<std::string>();
    const auto offered = parse_semantic_version(offered_text);
    if (!offered) return fail("the update manifest's version \"" + offered_text + "\" is not a semantic version");
    auto notes = optional_field(manifest, "notes");
    if (!notes) return std::unexpected(std::move(notes.error()));
    auto published = optional_field(manifest, "pub_date");
    if (!published) return std::unexpected(std::move(published.error()));
    std::optional<std::string> date;
    // A pub_date that is present but malformed fails the whole check, even when the offered
    // version turns out to be no update.
    if (*published) {
        date = render_release_date(**published);
        if (!date) return fail("the update manifest's \"pub_date\" \"" + **published + "\" is not an RFC 3339 date");
    }

    UpdateCheckResult result;
    result.current_version = current_version;
    // An equal or lower offer gives available false with only current_version set. For example,
    // running 1.2.0 against an offered 1.2.0-rc.1 is no update.
    if (*offered <= *current) return result;
    result.available = true;
    // The offered version is reported as the manifest wrote it, including a leading "v" or a build
    // part.
    result.new_version = offered_text;
    result.release_notes = std::move(*notes);
    result.release_date = std::move(date);
    return result;
}

void check_for_updates_now(const UpdateSource& source, UpdateCheckDone done) {
    if (source.endpoint.empty()) {
        done(fail("Updater not available: no update endpoint is configured"));
        return;
    }
    platform::HttpsGetRequest request;
    request.url = update_manifest_url(source);
    if (!ascii_lower(request.url).starts_with("https://")) {
        done(check_failed("the update endpoint is not an https address: " + to_lossy_utf8(request.url)));
        return;
    }
    request.ca_file = source.ca_file;
    request.connect_timeout = source.connect_timeout;
    request.total_timeout = source.total_timeout;
    request.max_body_bytes = MAX_MANIFEST_BYTES;
    // The callback runs later on the network thread, so it captures its own copies of the running
    // version and of done, and nothing refers to source once this function returns.
    platform::https_get(std::move(request), [current = source.current_version, done = std::move(done)](
                                                Result<platform::HttpsResponse> response) {
        if (!response) return done(check_failed(response.error().outermost()));
        // Any status other than 200 is reported as a failed check.
        if (response->status != 200)
            return done(check_failed("the update server answered with HTTP status " +
                                     std::to_string(response->status)));
        auto judged = judge_update_manifest(response->body, current);
        if (!judged) return done(check_failed(judged.error().outermost()));
        done(std::move(judged));
    });
}

}  // namespace quorvex::integration
