// A colr box too long for any profile reads as a free box that no item needs,
// and its body is never asked of the file; one of a real profile's length is
// left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "converter/formats/colour/profile_context.hpp"
#include "converter/formats/decode/colour_box_mask.hpp"

namespace {

using quorvex::converter::codecs::BoxReadAt;
using quorvex::converter::codecs::ColourBoxMask;
using quorvex::converter::colour::kLongestProfile;

void box_header(std::vector<std::uint8_t>& out, std::uint64_t length, const char* type) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(length >> shift));
    out.insert(out.end(), type, type + 4);
}

// ftyp, then meta > iprp > (ipma, ipco > (ispe, colr of `body` bytes)), the
// colr body standing last in the file and only its first 4 bytes ('prof')
// held; item 1 has both properties as essential ones.
struct BoxFile {
    std::vector<std::uint8_t> head;
    std::uint64_t length = 0;
    std::uint64_t colr_at = 0;
    std::uint64_t colr_association_at = 0;
};

BoxFile box_file(std::uint64_t body) {
    BoxFile file;
    auto& h = file.head;
    box_header(h, 16, "ftyp");
    h.insert(h.end(), {'h', 'e', 'i', 'c', 0, 0, 0, 0});
    const std::uint64_t colr = 8 + body, ispe = 20, ipco = 8 + ispe + colr, ipma = 21, iprp = 8 + ipma + ipco;
    const std::uint64_t meta = 12 + iprp;
    box_header(h, meta, "meta");
    h.insert(h.end(), 4, 0);
    box_header(h, iprp, "iprp");
    box_header(h, ipma, "ipma");
    h.insert(h.end(), {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 0x81});
    file.colr_association_at = h.size();
    h.push_back(0x82);
    box_header(h, ipco, "ipco");
    box_header(h, ispe, "ispe");
    h.insert(h.end(), 12, 7);
    file.colr_at = h.size();
    box_header(h, colr, "colr");
    h.insert(h.end(), {'p', 'r', 'o', 'f'});
    file.length = 16 + meta;
    return file;
}

TEST(ColourBoxMask, HidesOnlyAColourBoxLongerThanAnyProfile) {
    struct Case {
        std::uint64_t body;
        bool hidden;
    };
    for (const Case c : {Case{kLongestProfile + 5, true}, Case{kLongestProfile + 4, false}, Case{600, false}}) {
        SCOPED_TRACE(c.body);
        const BoxFile file = box_file(c.body);
        const std::uint64_t body_at = file.colr_at + 8;
        bool body_read = false;
        const BoxReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
            if (offset + out.size() > file.length) return false;
            for (std::size_t i = 0; i < out.size(); ++i) {
                body_read = body_read || offset + i >= body_at;
                out[i] = offset + i < file.head.size() ? file.head[offset + i] : 0;
            }
            return true;
        };
        const ColourBoxMask mask = ColourBoxMask::of(read, file.length);
        ASSERT_EQ(mask.hides_anything(), c.hidden);
        EXPECT_EQ(mask.touches(0, file.length), c.hidden);
        if (!c.hidden) continue;
        EXPECT_FALSE(body_read) << "finding the box read its body";
        // The whole file at once, and a read starting in the box's type.
        std::vector<std::uint8_t> whole(static_cast<std::size_t>(file.length), 0xEE);
        ASSERT_TRUE(mask.read(read, 0, whole, true));
        EXPECT_FALSE(body_read);
        std::vector<std::uint8_t> expected = file.head;
        std::memcpy(&expected[file.colr_at + 4], "free", 4);
        expected[file.colr_association_at] = 0x02;
        expected.resize(static_cast<std::size_t>(body_at));  // the body, colour type too, reads as zeros
        expected.resize(whole.size(), 0);
        EXPECT_TRUE(whole == expected);
        std::vector<std::uint8_t> part(6);
        ASSERT_TRUE(mask.read(read, file.colr_at + 6, part, false));
        EXPECT_EQ(std::vector<std::uint8_t>(part.begin(), part.begin() + 2), std::vector<std::uint8_t>({'e', 'e'}));
        EXPECT_FALSE(body_read);
    }
}

}  // namespace
