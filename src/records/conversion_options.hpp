#pragma once
// The options of one conversion and its resize rule, as plain values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvex::records {

enum class OutputFormat : std::uint8_t { Avif, Webp, Png, Jpg };
enum class ChromaSubsampling : std::uint8_t { Yuv444, Yuv422, Yuv420 };
enum class ResizeAlgorithm : std::uint8_t { Nearest, Bilinear, Bicubic, Lanczos };

// The resize rule. Payload meaning by kind:
//   None: -;  Percentage: a = value;  Exact, Cover: a = width, b = height;
//   FitWithin: a = max_width, b = max_height;  Width: a = width;  Height: a = height.
struct ResizeMode {
    enum class Kind : std::uint8_t { None, Percentage, Exact, FitWithin, Width, Height, Cover };
    Kind kind = Kind::None;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    static constexpr ResizeMode none() { return {}; }
    static constexpr ResizeMode percentage(std::uint32_t value) { return {Kind::Percentage, value, 0}; }
    static constexpr ResizeMode exact(std::uint32_t w, std::uint32_t h) { return {Kind::Exact, w, h}; }
    static constexpr ResizeMode fit_within(std::uint32_t mw, std::uint32_t mh) { return {Kind::FitWithin, mw, mh}; }
    static constexpr ResizeMode width(std::uint32_t w) { return {Kind::Width, w, 0}; }
    static constexpr ResizeMode height(std::uint32_t h) { return {Kind::Height, h, 0}; }
    static constexpr ResizeMode cover(std::uint32_t w, std::uint32_t h) { return {Kind::Cover, w, h}; }

    bool operator==(const ResizeMode&) const = default;
};

struct ConversionOptions {
    OutputFormat format = OutputFormat::Avif;
    std::uint8_t quality = 80;
    std::uint8_t speed = 4;
    bool lossless = false;
    ChromaSubsampling chromaSubsampling = ChromaSubsampling::Yuv420;
    bool stripMetadata = false;
    ResizeMode resize{};
    ResizeAlgorithm resizeAlgorithm = ResizeAlgorithm::Lanczos;
    bool lockAspectRatio = true;
    bool preventUpscale = true;

    bool operator==(const ConversionOptions&) const = default;
};

// Every output format in declaration order: its name in records and the
// extension (no dot) of the files written in it.
struct OutputFormatInfo {
    OutputFormat format;
    const char* name;
    const char* extension;
};
inline constexpr std::array<OutputFormatInfo, 4> kOutputFormats = {{
    {OutputFormat::Avif, "avif", "avif"},
    {OutputFormat::Webp, "webp", "webp"},
    {OutputFormat::Png, "png", "png"},
    {OutputFormat::Jpg, "jpg", "jpg"},
}};

constexpr const OutputFormatInfo& info_of(OutputFormat format) { return kOutputFormats[static_cast<std::size_t>(format)]; }
constexpr const char* name_of(OutputFormat format) { return info_of(format).name; }
// The file extension of a format, without the dot: "avif", "webp", "png", "jpg".
constexpr const char* extension_of(OutputFormat format) { return info_of(format).extension; }

}  // namespace quorvex::records
