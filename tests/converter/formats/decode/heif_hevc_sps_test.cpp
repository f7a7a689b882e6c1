// The sizes of HEVC parameter sets: the picture the decoder behind libheif
// allocates, and the picture it delivers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "converter/formats/decode/heif_hevc_sps.hpp"

namespace quorvex::converter::codecs::heif_boxes {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes from_hex(std::string_view hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// SPS units as heif-enc (x265) writes them, with emulation-prevention bytes
// in their profile fields: for a 64 x 64 picture, and one coded at
// 14336 x 14336.
constexpr std::string_view kSps64 =
    "42010103700000030090000003000003001ea020810596e939292e6e04040c080000030008000003000840";
constexpr std::string_view kSps14336 =
    "4201010370000003009000000300000300ffa0007002000e00596e939292e6e04040c08000000300800000030084";
// Made by hand from the first: three sub-layers, the first carrying a
// profile and a level, the second a level only; 4:4:4 chroma with its
// separate-colour-plane flag; 1920 x 1080.
constexpr std::string_view kSpsSubLayers =
    "42010503700000030090000003000003001ed00003700000030090000003000003005d5a90007810021cb8";

TEST(HevcSps, ReadsTheCodedLumaSize) {
    const struct {
        std::string_view nal;
        std::size_t keep;  // bytes kept; 0: all
        std::optional<CodedSize> size;
    } cases[] = {
        {kSps64, 0, CodedSize{64, 64}},
        {kSps14336, 0, CodedSize{14336, 14336}},
        {kSpsSubLayers, 0, CodedSize{1920, 1080}},
        {kSps64, 18, std::nullopt},   // ends inside the size
        {kSps64, 1, std::nullopt},    // not even a header
        {"4401c0718112", 0, std::nullopt},  // a picture parameter set
    };
    for (const auto& [hex, keep, size] : cases) {
        Bytes nal = from_hex(hex);
        if (keep) nal.resize(keep);
        EXPECT_EQ(sps_coded_size(nal), size) << hex << " kept " << keep;
    }
}

// heif-enc's SPS for a 102 x 102 picture: coded as 104 x 104, its
// conformance window cropping one chroma sample (two luma samples) off the
// right and the bottom.
constexpr std::string_view kSps102 =
    "42010103700000030090000003000003001ea03481a75596ea4929ae6e04040c080000030008000003000840";

TEST(HevcSps, DeliversWhatTheConformanceWindowLeaves) {
    const struct {
        std::string_view nal;
        std::size_t keep;  // bytes kept; 0: all
        std::optional<SpsSizes> sizes;
    } cases[] = {
        {kSps102, 0, SpsSizes{{104, 104}, CodedSize{102, 102}}},
        {kSps64, 0, SpsSizes{{64, 64}, CodedSize{64, 64}}},  // no window
        {kSps102, 22, SpsSizes{{104, 104}, std::nullopt}},  // ends inside the window
        {kSps64, 18, std::nullopt},
    };
    for (const auto& [hex, keep, sizes] : cases) {
        Bytes nal = from_hex(hex);
        if (keep) nal.resize(keep);
        EXPECT_EQ(sps_sizes(nal), sizes) << hex << " kept " << keep;
    }
}

// heif-enc's hvcC for the 64 x 64 picture: VPS, SPS and PPS arrays.
constexpr std::string_view kHvcc64 =
    "0103700000000000000000001ef000fcfdf8f800000f03200001001840010c01ffff03700000030090000003000003001eba0240"
    "210001002b42010103700000030090000003000003001ea020810596e939292e6e04040c08000003000800000300084022000100"
    "064401c0718112";

TEST(HevcSps, FindsEverySpsOfAnHvcc) {
    const Bytes hvcc = from_hex(kHvcc64);
    EXPECT_EQ(hvcc_coded_sizes(hvcc), (std::vector<CodedSize>{{64, 64}}));

    // A second SPS, in the VPS array: the unit's own header says what it is.
    Bytes two = hvcc;
    const Bytes large = from_hex(kSps14336);
    two[25] = 2;  // the first array's unit count, after its type byte
    const std::size_t after_vps = 23 + 3 + 2 + 0x18;
    two.insert(two.begin() + static_cast<std::ptrdiff_t>(after_vps), {0, static_cast<std::uint8_t>(large.size())});
    two.insert(two.begin() + static_cast<std::ptrdiff_t>(after_vps + 2), large.begin(), large.end());
    EXPECT_EQ(hvcc_coded_sizes(two), (std::vector<CodedSize>{{14336, 14336}, {64, 64}}));

    // Cut inside the SPS array: what comes before is still read.
    two.resize(after_vps + 2 + large.size() + 10);
    EXPECT_EQ(hvcc_coded_sizes(two), (std::vector<CodedSize>{{14336, 14336}}));
    EXPECT_TRUE(hvcc_coded_sizes(Bytes(hvcc.begin(), hvcc.begin() + 20)).empty());
}

// An item's data as libheif hands it to the decoder: units after four-byte
// lengths.
Bytes units_of(std::initializer_list<Bytes> units) {
    Bytes data;
    for (const Bytes& unit : units) {
        const auto length = static_cast<std::uint32_t>(unit.size());
        data.insert(data.end(), {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                                 static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
        data.insert(data.end(), unit.begin(), unit.end());
    }
    return data;
}

TEST(HevcSps, FindsEverySpsInAnItemsData) {
    const Bytes slice = from_hex("2601af0913c6d1");
    const Bytes sps64 = from_hex(kSps64), sps14336 = from_hex(kSps14336);
    const Bytes both = units_of({sps64, slice, sps14336, slice});
    Bytes cut = units_of({sps64, slice, sps14336});
    cut.resize(cut.size() - 1);  // the last unit runs past the data
    const struct {
        const Bytes& data;
        std::size_t most_units;
        std::optional<std::vector<CodedSize>> sizes;
    } cases[] = {
        {both, 4, std::vector<CodedSize>{{64, 64}, {14336, 14336}}},
        {cut, 4, std::vector<CodedSize>{{64, 64}}},
        {both, 3, std::nullopt},  // more units than the reader takes
    };
    for (const auto& [data, most_units, sizes] : cases) {
        const auto read = [&data](std::uint64_t offset, std::span<std::uint8_t> out) {
            if (offset > data.size() || out.size() > data.size() - offset) return false;
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
            return true;
        };
        EXPECT_EQ(coded_data_sizes(data.size(), read, most_units), sizes) << data.size() << " " << most_units;
    }
}

}  // namespace
}  // namespace quorvex::converter::codecs::heif_boxes
