#pragma once
// Helpers shared by the decode tests: fixture paths, file bytes, scratch folders.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/formats/decoded_image.hpp"
#include "support/file_bytes.hpp"
#include "support/scratch_dir.hpp"

namespace quorvex::test {

inline std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/decode" / name;
}

// Files made to be refused, or to be left to the full decode.
inline std::filesystem::path crafted(const std::string& name) {
    return std::filesystem::path(QUORVEX_SOURCE_DIR) / "tests/fixtures/crafted" / name;
}


// The base picture of make-fixtures.sh, row by row.
inline constexpr std::uint8_t BASE_RGB[3][5][3] = {
    {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}},
    {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}, {130, 140, 150}},
    {{200, 100, 50}, {50, 100, 200}, {128, 128, 128}, {1, 100, 3}, {254, 200, 100}},
};
inline constexpr std::uint8_t BASE_GREY[3][5] = {{0, 32, 64, 96, 128}, {160, 192, 224, 255, 16}, {1, 2, 3, 4, 5}};
inline constexpr std::uint8_t BASE_ALPHA[3] = {255, 200, 64};

// Sample `c` of pixel (x, y) scaled to 8 bits, whatever the sample type.
inline int sample8(const converter::DecodedImage& image, std::uint32_t x, std::uint32_t y, unsigned c) {
    using namespace converter;
    const std::size_t i = (std::size_t{y} * image.width + x) * channel_count(image.layout) + c;
    switch (sample_type(image.layout)) {
        case SampleType::U8: return image.u8()[i];
        case SampleType::U16: return (image.u16()[i] + 128) / 257;
        case SampleType::F32: return static_cast<int>(image.f32()[i] * 255.0f + 0.5f);
    }
    return -1;
}

}  // namespace quorvex::test
