/*
 * Each specialization binds a record type to a name and to a tuple of entries built by field() or
 * defaulted(), each entry pairing a JSON key with a member pointer. The writer applies over the
 * tuple to emit key and value in tuple order. The generic reader receives a field's index and
 * reaches the member through visit_field, so the tuple position is what ties a key, an array
 * position and a member together. TaggedRecords does the same job for a variant: it gives the
 * member that holds the tag and one tag per alternative. The specializations hold only constexpr
 * data.
 */
#pragma once
// The JSON form of every record: its keys in declaration order (the order
// in which they are written, read from an array and reported missing).
// A new record gets its struct and one entry here.

#include <array>
#include <string_view>
#include <tuple>

#include "records/conversion_options.hpp"
#include "records/image_info.hpp"
#include "records/json/field_mapping.hpp"
#include "records/requests.hpp"
#include "records/results.hpp"
#include "records/settings.hpp"
#include "records/update_check.hpp"
#include "records/watch.hpp"

namespace quorvex::records::json_detail {

template <>
struct RecordFields<ConversionOptions> {
    using R = ConversionOptions;
    // Reading an object tracks the keys it has seen in a 32-bit mask with one bit per tuple
    // position, so a record may have at most 32 entries; AppSettings, the longest here, has 13.
    static constexpr std::string_view name = "ConversionOptions";
    // Every key of the options is built with defaulted(), while the records that embed them use
    // field() for "options". The "resize" key holds a ResizeMode, which is read and written as a
    // tagged value rather than through a mapping of its own.
    static constexpr auto fields = std::tuple{
        defaulted("format", &R::format),
        defaulted("quality", &R::quality),
        defaulted("speed", &R::speed),
        defaulted("lossless", &R::lossless),
        defaulted("chromaSubsampling", &R::chromaSubsampling),
        defaulted("stripMetadata", &R::stripMetadata),
        defaulted("resize", &R::resize),
        defaulted("resizeAlgorithm", &R::resizeAlgorithm),
        defaulted("lockAspectRatio", &R::lockAspectRatio),
        defaulted("preventUpscale", &R::preventUpscale),
    };
};

// --- requests ---

template <>
struct RecordFields<SizeSpec> {
    using R = SizeSpec;
    static constexpr std::string_view name = "SizeSpec";
    // Moving an entry changes both where its key is written and which array position fills its
    // member, so after a reorder, arrays written earlier fill the wrong members.
    static constexpr auto fields = std::tuple{
        field("name", &R::name),
        field("width", &R::width),
        field("height", &R::height),
        field("suffix", &R::suffix),
        field("quality", &R::quality),
    };
};

template <>
struct RecordFields<BatchConversionRequest> {
    using R = BatchConversionRequest;
    static constexpr std::string_view name = "BatchConversionRequest";
    // The nested "options" is read through the ConversionOptions mapping above, by the same record
    // overload that reads this request, so errors inside it land in the same ReadError.
    static constexpr auto fields = std::tuple{
        field("inputPaths", &R::inputPaths),
        field("outputDir", &R::outputDir),
        field("options", &R::options),
        field("filenamePattern", &R::filenamePattern),
        defaulted("skipExisting", &R::skipExisting),
        defaulted("preserveStructure", &R::preserveStructure),
    };
};

template <>
struct RecordFields<MultiSizeRequest> {
    using R = MultiSizeRequest;
    static constexpr std::string_view name = "MultiSizeRequest";
    // Each element of "sizes" is read as a SizeSpec through its own entry above. The vector is
    // cleared before reading, so the JSON list replaces any sizes already present.
    static constexpr auto fields = std::tuple{
        field("inputPath", &R::inputPath),
        field("outputDir", &R::outputDir),
        field("options", &R::options),
        field("sizes", &R::sizes),
    };
};

template <>
struct RecordFields<WatchConfig> {
    using R = WatchConfig;
    static constexpr std::string_view name = "WatchConfig";
    // Here "options" must be a full ConversionOptions value, and "recursive" is the only
    // defaulted() entry.
    static constexpr auto fields = std::tuple{
        field("watchDir", &R::watchDir),
        field("outputDir", &R::outputDir),
        field("options", &R::options),
        defaulted("recursive", &R::recursive),
    };
};

// --- results and progress ---

template <>
struct RecordFields<ConversionResult> {
    using R = ConversionResult;
    static constexpr std::string_view name = "ConversionResult";
    static constexpr auto fields = std::tuple{
        field("outputPath", &R::outputPath),
        field("originalSize", &R::originalSize),
        field("newSize", &R::newSize),
        field("reductionPercent", &R::reductionPercent),
        field("width", &R::width),
        field("height", &R::height),
        field("durationMs", &R::durationMs),
    };
};

template <>
struct RecordFields<FailedConversion> {
    using R = FailedConversion;
    static constexpr std::string_view name = "FailedConversion";
    static constexpr auto fields = std::tuple{
        field("path", &R::path),
        field("error", &R::error),
    };
};

template <>
struct RecordFields<BatchResult> {
    using R = BatchResult;
    static constexpr std::string_view name = "BatchResult";
    static constexpr auto fields = std::tuple{
        field("successful", &R::successful),
        field("failed", &R::failed),
        field("totalOriginalSize", &R::totalOriginalSize),
        field("totalNewSize", &R::totalNewSize),
        field("totalBytesSaved", &R::totalBytesSaved),
        field("totalDurationMs", &R::totalDurationMs),
    };
};

template <>
struct RecordFields<ConversionProgress> {
    using R = ConversionProgress;
    static constexpr std::string_view name = "ConversionProgress";
    static constexpr auto fields = std::tuple{
        field("currentFile", &R::currentFile),
        field("currentIndex", &R::currentIndex),
        field("totalFiles", &R::totalFiles),
        field("percent", &R::percent),
        field("status", &R::status),
        field("bytesSaved", &R::bytesSaved),
    };
};

// --- presets, macros, settings ---

template <>
struct RecordFields<ConversionPreset> {
    using R = ConversionPreset;
    static constexpr std::string_view name = "ConversionPreset";
    // Missing keys are checked in entry order after the object is read, so when several are
    // absent, the earliest required one in this list is the one reported.
    static constexpr auto fields = std::tuple{
        field("name", &R::name),
        field("description", &R::description),
        field("options", &R::options),
        defaulted("isBuiltin", &R::isBuiltin),
    };
};

template <>
struct RecordFields<Macro> {
    using R = Macro;
    static constexpr std::string_view name = "Macro";
    static constexpr auto fields = std::tuple{
        field("name", &R::name),
        field("description", &R::description),
        field("options", &R::options),
        field("outputDir", &R::outputDir),
        defaulted("filenameSuffix", &R::filenameSuffix),
        defaulted("isBuiltin", &R::isBuiltin),
    };
};

template <>
struct RecordFields<AppSettings> {
    using R = AppSettings;
    static constexpr std::string_view name = "AppSettings";
    // "windowPosition" and "windowSize" use field() while most of the flags around them use
    // defaulted(). The order shown is also the key order of the settings JSON the writer produces.
    static constexpr auto fields = std::tuple{
        field("defaultOutputDir", &R::defaultOutputDir),
        field("defaultOptions", &R::defaultOptions),
        field("customPresets", &R::customPresets),
        defaulted("customMacros", &R::customMacros),
        defaulted("theme", &R::theme),
        defaulted("rememberWindowPosition", &R::rememberWindowPosition),
        field("windowPosition", &R::windowPosition),
        field("windowSize", &R::windowSize),
        defaulted("showNotifications", &R::showNotifications),
        defaulted("playSoundOnComplete", &R::playSoundOnComplete),
        defaulted("openFolderAfterConversion", &R::openFolderAfterConversion),
        defaulted("checkForUpdates", &R::checkForUpdates),
        defaulted("recentDirectories", &R::recentDirectories),
    };
};

// --- image facts ---

template <>
struct RecordFields<ImageInfo> {
    using R = ImageInfo;
    static constexpr std::string_view name = "ImageInfo";
    static constexpr auto fields = std::tuple{
        field("path", &R::path),
        field("name", &R::name),
        field("width", &R::width),
        field("height", &R::height),
        field("size", &R::size),
        field("format", &R::format),
        field("hasAlpha", &R::hasAlpha),
        field("bitDepth", &R::bitDepth),
    };
};

template <>
struct RecordFields<SizeEstimate> {
    using R = SizeEstimate;
    static constexpr std::string_view name = "SizeEstimate";
    static constexpr auto fields = std::tuple{
        field("estimatedSize", &R::estimatedSize),
        field("estimatedReduction", &R::estimatedReduction),
        field("outputWidth", &R::outputWidth),
        field("outputHeight", &R::outputHeight),
    };
};

// --- watch ---

template <>
struct RecordFields<WatchStatus> {
    using R = WatchStatus;
    static constexpr std::string_view name = "WatchStatus";
    // The keys "watchDir", "outputDir" and "recursive" repeat those of WatchConfig, but here every
    // entry is built with field().
    static constexpr auto fields = std::tuple{
        field("watchDir", &R::watchDir),
        field("outputDir", &R::outputDir),
        field("recursive", &R::recursive),
        field("processedCount", &R::processedCount),
        field("errorCount", &R::errorCount),
    };
};

template <>
struct RecordFields<WatchSuccess> {
    using R = WatchSuccess;
    static constexpr std::string_view name = "WatchSuccess";
    static constexpr auto fields = std::tuple{
        field("inputPath", &R::inputPath),
        field("outputPath", &R::outputPath),
        field("bytesSaved", &R::bytesSaved),
    };
};

template <>
struct RecordFields<WatchSkipped> {
    using R = WatchSkipped;
    static constexpr std::string_view name = "WatchSkipped";
    static constexpr auto fields = std::tuple{
        field("inputPath", &R::inputPath),
        field("reason", &R::reason),
    };
};

template <>
struct RecordFields<WatchFailure> {
    using R = WatchFailure;
    static constexpr std::string_view name = "WatchFailure";
    static constexpr auto fields = std::tuple{
        field("inputPath", &R::inputPath),
        field("error", &R::error),
    };
};

template <>
struct TaggedRecords<WatchEvent> {
    // The tag member "kind" is written first, and it is split off from the other members before
    // the alternative's fields are read.
    static constexpr std::string_view name = "WatchEvent";
    static constexpr std::string_view key = "kind";
    // Tag i names alternative i of WatchEvent: the writer looks up tags[record.index()], and the
    // reader emplaces the alternative whose index equals the matched tag. These strings must
    // therefore follow the variant's alternative order and count, e.g. "skipped" for the second
    // alternative.
    static constexpr std::array<std::string_view, 3> tags = {"success", "skipped", "error"};
};

// --- update check ---

template <>
struct RecordFields<UpdateCheckResult> {
    using R = UpdateCheckResult;
    static constexpr std::string_view name = "UpdateCheckResult";
    // The JSON keys are camelCase while the members are snake_case. Only the key string appears in
    // the data, so a member can be renamed without changing the JSON.
    static constexpr auto fields = std::tuple{
        field("available", &R::available),
        field("currentVersion", &R::current_version),
        field("newVersion", &R::new_version),
        field("releaseNotes", &R::release_notes),
        field("releaseDate", &R::release_date),
    };
};

}  // namespace quorvex::records::json_detail
