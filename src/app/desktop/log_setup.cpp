#include "app/desktop/log_setup.hpp"

#include <memory>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "common/log.hpp"
#include "common/regular_file.hpp"
#include "common/text.hpp"

namespace quorvex::desktop {

namespace {

// Levels in capitals: INFO, WARN, ERROR (spdlog's own names are lower case).
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name = "INFO";
        switch (msg.level) {
            case spdlog::level::trace: name = "TRACE"; break;
            case spdlog::level::debug: name = "DEBUG"; break;
            case spdlog::level::info: name = "INFO"; break;
            case spdlog::level::warn: name = "WARN"; break;
            case spdlog::level::err: name = "ERROR"; break;
            case spdlog::level::critical: name = "ERROR"; break;
            default: break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

std::unique_ptr<spdlog::formatter> line_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    formatter->add_flag<LevelFlag>('*').set_pattern("[%Y-%m-%d][%H:%M:%S][%n][%*] %v");
    return formatter;
}

// A logger whose records carry their own target in place of the logger name
// (the %n field), so one logger serves every module path.
class TargetLogger final : public spdlog::logger {
public:
    using spdlog::logger::logger;

    void write(spdlog::level::level_enum level, std::string_view target, std::string_view message) {
        if (!should_log(level)) return;
        spdlog::details::log_msg msg(spdlog::source_loc{}, spdlog::string_view_t(target.data(), target.size()), level,
                                     spdlog::string_view_t(message.data(), message.size()));
        log_it_(msg, true, false);
    }
};

spdlog::level::level_enum to_spdlog(log::Level level) {
    switch (level) {
        case log::Level::Trace: return spdlog::level::trace;
        case log::Level::Debug: return spdlog::level::debug;
        case log::Level::Info: return spdlog::level::info;
        case log::Level::Warn: return spdlog::level::warn;
        case log::Level::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

}  // namespace

Status install_logging(const LogSettings& settings) {
    std::error_code ec;
    std::filesystem::create_directories(settings.folder, ec);
    if (ec) return fail("Failed to create log folder " + settings.folder.string() + ": " + ec.message());

    std::vector<spdlog::sink_ptr> sinks;
    if (settings.to_stdout) sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    const auto file = settings.folder / (settings.base_name + ".log");
    // A pipe in place of the file would hang start-up and a device would take
    // every record: such a file is refused and the program logs without it.
    auto probe = open_regular_file(file, O_WRONLY | O_APPEND | O_CREAT, 0644);
    const bool refused = !probe && (probe.error() == std::errc::not_supported ||
                                    probe.error() == std::errc::is_a_directory);
    if (!refused) {
        try {
            // No backup files: past the limit the file is truncated and starts anew.
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                file.string(), settings.max_file_bytes, 0, false));
        } catch (const std::exception& e) {
            return fail("Failed to open log file " + file.string() + ": " + e.what());
        }
    }
    for (auto& sink : sinks) sink->set_formatter(line_formatter());

    auto logger = std::make_shared<TargetLogger>("quorvex_lib", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::trace);  // records reach the file as they occur
    logger->set_error_handler([](const std::string&) {});  // a full disk must not take the program down

    log::set_sink([logger](log::Level level, std::string_view target, std::string_view message) {
        logger->write(to_spdlog(level), target, message);
    });
    if (refused) {
        log::warn("quorvex_lib", "Log file {} is not a regular file; logging to standard output only",
                  to_lossy_utf8(file.native()));
    }
    return {};
}

}  // namespace quorvex::desktop
