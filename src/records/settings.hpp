/*
 * Persisted settings records, each with defaulted member-wise equality. AppSettings nests the
 * default ConversionOptions and the user's own presets and macros, whose isBuiltin flag defaults
 * to false.
 */
#pragma once
// Presets, macros and the persisted application settings.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/conversion_options.hpp"

namespace quorvex::records {

struct ConversionPreset {
    std::string name;
    std::string description;
    ConversionOptions options;
    bool isBuiltin = false;
    bool operator==(const ConversionPreset&) const = default;
};

struct Macro {
    std::string name;
    std::string description;
    ConversionOptions options;
    std::optional<std::string> outputDir;
    std::string filenameSuffix;
    bool isBuiltin = false;
    bool operator==(const Macro&) const = default;
};

// theme_name indexes its name table by this underlying value, so new enumerators must follow the
// table's order.
enum class Theme : std::uint8_t { System, Light, Dark };

struct AppSettings {
    std::optional<std::string> defaultOutputDir;
    ConversionOptions defaultOptions;
    std::vector<ConversionPreset> customPresets;
    std::vector<Macro> customMacros;
    Theme theme = Theme::System;
    bool rememberWindowPosition = true;
    // Position is a signed pair and size an unsigned pair; either may be empty, and both start
    // empty.
    std::optional<std::pair<std::int32_t, std::int32_t>> windowPosition;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> windowSize;
    bool showNotifications = true;
    bool playSoundOnComplete = false;
    bool openFolderAfterConversion = false;
    bool checkForUpdates = true;
    std::vector<std::string> recentDirectories;
    bool operator==(const AppSettings&) const = default;
};

}  // namespace quorvex::records
