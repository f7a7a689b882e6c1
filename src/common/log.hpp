#pragma once
// Logging facade with levels and targets. Library code logs through here; the
// desktop program installs the real sinks (standard output and the log file)
// at start-up, and tests may install a capturing sink. With no sink installed
// (the console program) nothing is written.

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quorvex::log {

enum class Level { Trace, Debug, Info, Warn, Error };

using Sink = std::function<void(Level level, std::string_view target, std::string_view message)>;

// Replaces the process-wide sink; an empty function removes it.
void set_sink(Sink sink);
// Writes one record to the current sink, if any.
void write(Level level, std::string_view target, std::string_view message);

template <class... Args>
void debug(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Debug, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void info(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Info, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void warn(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Warn, target, fmt::format(f, std::forward<Args>(args)...));
}
template <class... Args>
void error(std::string_view target, fmt::format_string<Args...> f, Args&&... args) {
    write(Level::Error, target, fmt::format(f, std::forward<Args>(args)...));
}

}  // namespace quorvex::log
