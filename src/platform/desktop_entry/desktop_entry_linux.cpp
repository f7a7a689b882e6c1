/*
 * Implements per-user desktop entries on Linux with POSIX calls. Failures become texts of the form
 * "message (os error N)" through os_failure. An entry is written as a temporary file, then mode
 * set, written, synced, closed and renamed, and any failure along the way unlinks the temporary
 * file. Values are read only from the [Desktop Entry] group, while escaping and Exec quoting
 * prepare text for writers. The database refresh spawns update-desktop-database, found on PATH
 * without a shell, and waits for it.
 */
#include "platform/desktop_entry/desktop_entry.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <system_error>
#include <vector>

#include "common/regular_file.hpp"
#include "common/text.hpp"
#include "platform/user_dirs/user_dirs.hpp"

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace quorvex::platform {
namespace {

namespace fs = std::filesystem;

// An entry is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxDesktopEntryBytes = 1024 * 1024;

// E.g. code 2 gives "No such file or directory (os error 2)".
std::string os_error_text(int code) {
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::unexpected<Error> os_failure(int code) { return fail(os_error_text(code)); }

// The whole of `text` to `fd`, retrying short and interrupted writes.
int write_all(int fd, std::string_view text) {
    // Each pass drops the bytes already written; returns 0, or the errno of the first failure that
    // is not EINTR.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Finds update-desktop-database on PATH, the way a shell would, without one.
std::optional<std::string> find_on_path(std::string_view program) {
    // With PATH unset nothing is found; empty or relative entries are skipped, so only absolute
    // directories are searched.
    const char* path = ::getenv("PATH");
    if (path == nullptr) return std::nullopt;
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = std::string(dir) + "/" + std::string(program);
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        // The last segment is tried before the search stops.
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

Result<fs::path> user_applications_dir() {
    auto root = data_home_dir();
    if (!root) return root;
    return *root / "applications";
}

Result<fs::path> current_executable() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return os_failure(ec.value());
    return program_file_from_link(exe);
}

Result<fs::path> program_file_from_link(const fs::path& link_target) {
    std::error_code ec;
    // Errors are held in `ec`, so an unreadable path counts as not a regular file.
    if (fs::is_regular_file(link_target, ec)) return link_target;
    // The kernel names a running program whose file was unlinked (replaced by
    // an update, say) "<path> (deleted)"; the file now at <path> is the one a
    // menu entry can start.
    constexpr std::string_view kDeleted = " (deleted)";
    const std::string& text = link_target.native();
    if (text.ends_with(kDeleted)) {
        const fs::path replaced = text.substr(0, text.size() - kDeleted.size());
        if (fs::is_regular_file(replaced, ec)) return replaced;
        return fail("the program file " + to_lossy_utf8(replaced.native()) + " no longer exists");
    }
    return fail("the program file " + to_lossy_utf8(text) + " no longer exists");
}

Status write_desktop_entry(const fs::path& dir, const std::string& file_name, std::string_view text) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return os_failure(ec.value());

    // A hidden name that does not end in ".desktop", so no menu ever lists it.
    std::string temporary = (dir / ("." + file_name + ".XXXXXX")).string();
    // mkostemp fills in the Xs in place, hence the writable buffer; O_CLOEXEC keeps the descriptor
    // out of spawned children.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return os_failure(errno);
    // mkostemp creates the file with mode 0600; 0644 lets other users read the entry.
    int err = ::fchmod(fd, 0644) != 0 ? errno : 0;
    if (err == 0) err = write_all(fd, text);
    // Syncing before the rename keeps a crash from leaving an entry of the new name with missing
    // contents.
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    // A close failure is reported only when no earlier error was kept.
    if (::close(fd) != 0 && err == 0) err = errno;
    // rename replaces any existing entry of that name in one step.
    if (err == 0 && ::rename(temporary.c_str(), (dir / file_name).c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        return os_failure(err);
    }
    return {};
}

Status remove_desktop_entry(const fs::path& entry) {
    if (::unlink(entry.c_str()) == 0 || errno == ENOENT) return {};
    return os_failure(errno);
}

std::optional<std::string> read_desktop_entry(const fs::path& entry) {
    // Anything larger than the limit, or any read failure, gives nothing.
    auto text = read_regular_file(entry, kMaxDesktopEntryBytes);
    if (!text) return std::nullopt;
    return std::move(*text);
}

std::optional<std::string> desktop_entry_value(std::string_view entry_text, std::string_view key) {
    bool in_main_group = false;
    std::optional<std::string> found;
    std::istringstream lines{std::string(entry_text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Tolerates CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            // Any other group header hides the keys that follow it until [Desktop Entry] appears
            // again.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        // The prefix match also hits keys such as "Name[de]", but the '=' check below rejects
        // them: for key "Name", rest "[de]=X" has '[' first.
        if (!in_main_group || !line.starts_with(key)) continue;
        std::string_view rest = std::string_view(line).substr(key.size());
        const auto first = rest.find_first_not_of(' ');
        if (first == std::string_view::npos || rest[first] != '=') continue;
        rest.remove_prefix(first + 1);
        // The min keeps a value made only of spaces from going past the end; such a value becomes
        // empty.
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        std::string value;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // A lone backslash at the end is kept as it stands.
            if (rest[i] != '\\' || i + 1 == rest.size()) {
                value += rest[i];
                continue;
            }
            switch (rest[++i]) {
                case 's': value += ' '; break;
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                case 'r': value += '\r'; break;
                // Other escapes keep the escaped character, so "\\\\" gives one backslash and
                // "\\;" gives ";".
                default: value += rest[i]; break;
            }
        }
        // Assigned on every match, so when a key repeats, its last value wins.
        found = std::move(value);
    }
    return found;
}

// Reverses the unescaping above, except that spaces are left as they are rather than written as
// "\s".
std::string escape_desktop_value(std::string_view value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::string quote_exec_argument(std::string_view argument) {
    std::string out = "\"";
    for (const char c : argument) {
        // E.g. a%b"c becomes "a%%b\"c"; escape_desktop_value then doubles the backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    out += '"';
    return out;
}

void refresh_desktop_database(const fs::path& dir) {
    const auto program = find_on_path("update-desktop-database");
    if (!program) return;
    std::string name = *program;
    std::string quiet = "-q";
    std::string folder = dir.string();
    // The strings are locals, so these pointers stay valid through the spawn.
    char* argv[] = {name.data(), quiet.data(), folder.data(), nullptr};

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return;
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // The full path is given, so posix_spawn searches nothing.
    const int rc = ::posix_spawn(&child, name.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return;
    int status = 0;
    // Reaps the child, retrying on EINTR; its exit status is ignored.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace quorvex::platform
