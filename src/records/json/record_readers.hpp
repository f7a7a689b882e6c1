#pragma once
// The reading rules of every record, written once for both sources
// (ValueSource for parsed arguments, TextSource for the settings file).
// Each read_value overload fills `out`, which starts at the record's
// defaults, and reports failures through the source's error.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/conversion_options.hpp"
#include "records/json/enum_names.hpp"
#include "records/json/read_messages.hpp"
#include "records/json/record_shape.hpp"
#include "records/json/resize_rule.hpp"
#include "records/requests.hpp"
#include "records/settings.hpp"

namespace quorvex::records::json_detail {

// Declarations first, so that the templates below find one another.
template <class Src> bool read_value(Src& src, bool& out);
template <class Src> bool read_value(Src& src, std::string& out);
template <class Src> bool read_value(Src& src, std::uint8_t& out);
template <class Src> bool read_value(Src& src, std::uint32_t& out);
template <class Src> bool read_value(Src& src, std::int32_t& out);
template <class Src, class T> bool read_value(Src& src, std::optional<T>& out);
template <class Src, class T> bool read_value(Src& src, std::vector<T>& out);
template <class Src, class T> bool read_value(Src& src, std::pair<T, T>& out);
template <class Src> bool read_value(Src& src, OutputFormat& out);
template <class Src> bool read_value(Src& src, ChromaSubsampling& out);
template <class Src> bool read_value(Src& src, ResizeAlgorithm& out);
template <class Src> bool read_value(Src& src, Theme& out);
template <class Src> bool read_value(Src& src, ResizeMode& out);
template <class Src> bool read_value(Src& src, ConversionOptions& out);
template <class Src> bool read_value(Src& src, ConversionPreset& out);
template <class Src> bool read_value(Src& src, Macro& out);
template <class Src> bool read_value(Src& src, AppSettings& out);
template <class Src> bool read_value(Src& src, SizeSpec& out);
template <class Src> bool read_value(Src& src, BatchConversionRequest& out);
template <class Src> bool read_value(Src& src, MultiSizeRequest& out);
template <class Src> bool read_value(Src& src, WatchConfig& out);

// --- values ---

template <class Src>
bool read_value(Src& src, bool& out) {
    return src.read_bool(out);
}

template <class Src>
bool read_value(Src& src, std::string& out) {
    return src.read_string(out);
}

template <class Src, class Int>
bool read_integer(Src& src, IntKind kind, Int& out) {
    std::int64_t value = 0;
    if (!src.read_int(kind, value)) return false;
    out = static_cast<Int>(value);
    return true;
}

template <class Src>
bool read_value(Src& src, std::uint8_t& out) {
    return read_integer(src, kU8, out);
}

template <class Src>
bool read_value(Src& src, std::uint32_t& out) {
    return read_integer(src, kU32, out);
}

template <class Src>
bool read_value(Src& src, std::int32_t& out) {
    return read_integer(src, kI32, out);
}

template <class Src, class T>
bool read_value(Src& src, std::optional<T>& out) {
    bool is_null = false;
    if (!src.read_nullable(is_null)) return false;
    if (is_null) {
        out.reset();
        return true;
    }
    return read_value(src, out.emplace());
}

template <class Src, class T>
bool read_value(Src& src, std::vector<T>& out) {
    out.clear();
    return src.read_seq(kSequence, [&](Src& element) { return read_value(element, out.emplace_back()); });
}

// The window pairs: arrays of exactly two numbers.
template <class Src, class T>
bool read_value(Src& src, std::pair<T, T>& out) {
    return src.read_tuple(kPair, 2, [&](std::size_t i, Src& element) {
        return read_value(element, i == 0 ? out.first : out.second);
    });
}

template <class Src, class Enum, std::size_t N>
bool read_enum(Src& src, const std::array<std::string_view, N>& names, Enum& out) {
    std::size_t index = 0;
    if (!src.read_unit_enum(names, index)) return false;
    out = static_cast<Enum>(index);
    return true;
}

template <class Src>
bool read_value(Src& src, OutputFormat& out) {
    return read_enum(src, kFormatNames, out);
}

template <class Src>
bool read_value(Src& src, ChromaSubsampling& out) {
    return read_enum(src, kChromaNames, out);
}

template <class Src>
bool read_value(Src& src, ResizeAlgorithm& out) {
    return read_enum(src, kAlgorithmNames, out);
}

template <class Src>
bool read_value(Src& src, Theme& out) {
    return read_enum(src, kThemeNames, out);
}

template <class Src>
bool read_value(Src& src, ResizeMode& out) {
    TaggedContent content;
    if (!src.read_tagged(kResizeTags, kResizeExpecting, content)) return false;
    return read_resize_payload(content, out, src.error());
}

// --- records ---

template <class Src>
bool read_value(Src& src, ConversionOptions& out) {
    static constexpr FieldInfo kFields[] = {
        {"format", WhenMissing::Default},          {"quality", WhenMissing::Default},
        {"speed", WhenMissing::Default},           {"lossless", WhenMissing::Default},
        {"chromaSubsampling", WhenMissing::Default}, {"stripMetadata", WhenMissing::Default},
        {"resize", WhenMissing::Default},          {"resizeAlgorithm", WhenMissing::Default},
        {"lockAspectRatio", WhenMissing::Default}, {"preventUpscale", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct ConversionOptions", "struct ConversionOptions with 10 elements",
                                        kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.format);
            case 1: return read_value(value, out.quality);
            case 2: return read_value(value, out.speed);
            case 3: return read_value(value, out.lossless);
            case 4: return read_value(value, out.chromaSubsampling);
            case 5: return read_value(value, out.stripMetadata);
            case 6: return read_value(value, out.resize);
            case 7: return read_value(value, out.resizeAlgorithm);
            case 8: return read_value(value, out.lockAspectRatio);
            default: return read_value(value, out.preventUpscale);
        }
    });
}

template <class Src>
bool read_value(Src& src, ConversionPreset& out) {
    static constexpr FieldInfo kFields[] = {
        {"name", WhenMissing::Required},
        {"description", WhenMissing::Required},
        {"options", WhenMissing::Required},
        {"isBuiltin", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct ConversionPreset", "struct ConversionPreset with 4 elements",
                                        kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.name);
            case 1: return read_value(value, out.description);
            case 2: return read_value(value, out.options);
            default: return read_value(value, out.isBuiltin);
        }
    });
}

template <class Src>
bool read_value(Src& src, Macro& out) {
    static constexpr FieldInfo kFields[] = {
        {"name", WhenMissing::Required},        {"description", WhenMissing::Required},
        {"options", WhenMissing::Required},     {"outputDir", WhenMissing::Nullable},
        {"filenameSuffix", WhenMissing::Default}, {"isBuiltin", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct Macro", "struct Macro with 6 elements", kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.name);
            case 1: return read_value(value, out.description);
            case 2: return read_value(value, out.options);
            case 3: return read_value(value, out.outputDir);
            case 4: return read_value(value, out.filenameSuffix);
            default: return read_value(value, out.isBuiltin);
        }
    });
}

template <class Src>
bool read_value(Src& src, AppSettings& out) {
    static constexpr FieldInfo kFields[] = {
        {"defaultOutputDir", WhenMissing::Nullable},
        {"defaultOptions", WhenMissing::Required},
        {"customPresets", WhenMissing::Required},
        {"customMacros", WhenMissing::Default},
        {"theme", WhenMissing::Default},
        {"rememberWindowPosition", WhenMissing::Default},
        {"windowPosition", WhenMissing::Nullable},
        {"windowSize", WhenMissing::Nullable},
        {"showNotifications", WhenMissing::Default},
        {"playSoundOnComplete", WhenMissing::Default},
        {"openFolderAfterConversion", WhenMissing::Default},
        {"checkForUpdates", WhenMissing::Default},
        {"recentDirectories", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct AppSettings", "struct AppSettings with 13 elements", kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.defaultOutputDir);
            case 1: return read_value(value, out.defaultOptions);
            case 2: return read_value(value, out.customPresets);
            case 3: return read_value(value, out.customMacros);
            case 4: return read_value(value, out.theme);
            case 5: return read_value(value, out.rememberWindowPosition);
            case 6: return read_value(value, out.windowPosition);
            case 7: return read_value(value, out.windowSize);
            case 8: return read_value(value, out.showNotifications);
            case 9: return read_value(value, out.playSoundOnComplete);
            case 10: return read_value(value, out.openFolderAfterConversion);
            case 11: return read_value(value, out.checkForUpdates);
            default: return read_value(value, out.recentDirectories);
        }
    });
}

template <class Src>
bool read_value(Src& src, SizeSpec& out) {
    static constexpr FieldInfo kFields[] = {
        {"name", WhenMissing::Required},   {"width", WhenMissing::Nullable}, {"height", WhenMissing::Nullable},
        {"suffix", WhenMissing::Required}, {"quality", WhenMissing::Nullable},
    };
    static constexpr RecordShape kShape{"struct SizeSpec", "struct SizeSpec with 5 elements", kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.name);
            case 1: return read_value(value, out.width);
            case 2: return read_value(value, out.height);
            case 3: return read_value(value, out.suffix);
            default: return read_value(value, out.quality);
        }
    });
}

template <class Src>
bool read_value(Src& src, BatchConversionRequest& out) {
    static constexpr FieldInfo kFields[] = {
        {"inputPaths", WhenMissing::Required},      {"outputDir", WhenMissing::Required},
        {"options", WhenMissing::Required},         {"filenamePattern", WhenMissing::Nullable},
        {"skipExisting", WhenMissing::Default},     {"preserveStructure", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct BatchConversionRequest",
                                        "struct BatchConversionRequest with 6 elements", kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.inputPaths);
            case 1: return read_value(value, out.outputDir);
            case 2: return read_value(value, out.options);
            case 3: return read_value(value, out.filenamePattern);
            case 4: return read_value(value, out.skipExisting);
            default: return read_value(value, out.preserveStructure);
        }
    });
}

template <class Src>
bool read_value(Src& src, MultiSizeRequest& out) {
    static constexpr FieldInfo kFields[] = {
        {"inputPath", WhenMissing::Required},
        {"outputDir", WhenMissing::Required},
        {"options", WhenMissing::Required},
        {"sizes", WhenMissing::Required},
    };
    static constexpr RecordShape kShape{"struct MultiSizeRequest", "struct MultiSizeRequest with 4 elements",
                                        kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.inputPath);
            case 1: return read_value(value, out.outputDir);
            case 2: return read_value(value, out.options);
            default: return read_value(value, out.sizes);
        }
    });
}

template <class Src>
bool read_value(Src& src, WatchConfig& out) {
    static constexpr FieldInfo kFields[] = {
        {"watchDir", WhenMissing::Required},
        {"outputDir", WhenMissing::Required},
        {"options", WhenMissing::Required},
        {"recursive", WhenMissing::Default},
    };
    static constexpr RecordShape kShape{"struct WatchConfig", "struct WatchConfig with 4 elements", kFields};
    return src.read_struct(kShape, [&](std::size_t field, Src& value) {
        switch (field) {
            case 0: return read_value(value, out.watchDir);
            case 1: return read_value(value, out.outputDir);
            case 2: return read_value(value, out.options);
            default: return read_value(value, out.recursive);
        }
    });
}

}  // namespace quorvex::records::json_detail
