/*
 * Checks strip_jpeg_segments against a table of hand-built marker streams and against every
 * truncation of a small JPEG. The table fixes the expected behaviour. Input that does not start
 * with SOI comes back unchanged. APP1, APP2, APP13 and COM segments are removed, while APP0, DQT
 * and everything from the scan marker on are copied. A malformed or truncated tail is copied as it
 * stands, unless it belongs to a removed segment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/formats/pipeline.hpp"

namespace quorvex::converter {
namespace {

using B = std::vector<std::uint8_t>;

TEST(StripJpegSegments, WalksTheMarkersAsSpecified) {
    // Each segment is a marker, then a big-endian length that counts its own two bytes, then
    // length minus two payload bytes: 0x0004 here leaves 4A 46.
    const B app0{0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46};
    const B app1{0xFF, 0xE1, 0x00, 0x04, 0x45, 0x78};
    const B app2{0xFF, 0xE2, 0x00, 0x03, 0x01};
    const B app13{0xFF, 0xED, 0x00, 0x02};
    const B com{0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'};
    const B dqt{0xFF, 0xDB, 0x00, 0x03, 0x07};
    // The FF E1 and FF D9 inside it must survive, which shows the walk stops at the scan marker.
    const B scan{0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xE1, 0x00, 0x02, 0xFF, 0xD9};  // never parsed
    const auto cat = [](std::initializer_list<B> parts) {
        B out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const B soi{0xFF, 0xD8};
    struct Case {
        const char* name;
        B input;
        B expected;
    };
    // A lone 0xFF after SOI is expected to vanish, while FF E1 00 and an overlong DQT are copied;
    // an overlong APP1 is dropped whole.
    const std::vector<Case> cases{
        {"empty", {}, {}},
        {"one byte", {0xFF}, {0xFF}},
        {"not a JPEG", {0x89, 'P', 'N', 'G'}, {0x89, 'P', 'N', 'G'}},
        {"SOI only", soi, soi},
        {"SOI and one byte", {0xFF, 0xD8, 0xFF}, soi},
        {"metadata segments go, others stay", cat({soi, app0, app1, dqt, app2, app13, com, scan}),
         cat({soi, app0, dqt, scan})},
        {"restart and end markers copied alone", cat({soi, {0xFF, 0xD0, 0xFF, 0xD9}}), cat({soi, {0xFF, 0xD0, 0xFF, 0xD9}})},
        {"garbage after SOI copied to the end", cat({soi, {0x12, 0x34, 0xFF, 0xE1}}), cat({soi, {0x12, 0x34, 0xFF, 0xE1}})},
        {"segment length past the end is cut at the end", cat({soi, {0xFF, 0xDB, 0x00, 0x40, 0x01}}),
         cat({soi, {0xFF, 0xDB, 0x00, 0x40, 0x01}})},
        {"stripped segment past the end leaves nothing", cat({soi, {0xFF, 0xE1, 0x00, 0x40, 0x01}}), soi},
        {"marker too close to the end copied", cat({soi, {0xFF, 0xE1, 0x00}}), cat({soi, {0xFF, 0xE1, 0x00}})},
        // A zero length moves past the marker only; the length bytes then end the walk.
        {"zero length", cat({soi, {0xFF, 0xFE, 0x00, 0x00}, dqt}), cat({soi, {0x00, 0x00}, dqt})},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_jpeg_segments(c.input), c.expected) << c.name;
}

TEST(StripJpegSegments, EveryPrefixOfARealFileIsSafe) {
    // Sanitizers catch any read past the end; the output never grows.
    const B file{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F', 0xFF, 0xE1, 0x00, 0x08, 'E', 'x',
                 'i', 'f', 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x03, 'c', 0xFF, 0xDB, 0x00, 0x03, 0x01, 0xFF, 0xDA,
                 0x00, 0x02, 0x11, 0x22, 0xFF, 0xD9};
    for (std::size_t n = 0; n <= file.size(); ++n) {
        // n reaches file.size(), so both the empty input and the whole file are tried.
        const auto out = strip_jpeg_segments(std::span<const std::uint8_t>(file.data(), n));
        EXPECT_LE(out.size(), n);
    }
}

}  // namespace
}  // namespace quorvex::converter
