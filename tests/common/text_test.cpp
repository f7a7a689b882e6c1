// Case mapping and code point counts of names, valid or not.

#include <gtest/gtest.h>

#include "common/text.hpp"

namespace quorvex {
namespace {

// Invalid input counts one code point per byte and is copied unchanged, as the last four cases
// show: "a\xFF" "b" is 3, and a cut-short sequence after "x" is 3.
TEST(UnicodeText, MapsEveryWidthOfCharacterAndKeepsInvalidBytes) {
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
        std::size_t code_points;
    };
    // Each case gives the input, its upper and lower forms and its code point count; only ASCII
    // letters and cased characters change.
    const Case cases[] = {
        {"photo.Jpg", "PHOTO.JPG", "photo.jpg", 9},
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 3},                // été
        {"\xD0\xB4\xD0\x96", "\xD0\x94\xD0\x96", "\xD0\xB4\xD0\xB6", 2},                    // дЖ
        {"\xE2\x82\xAC" "a", "\xE2\x82\xAC" "A", "\xE2\x82\xAC" "a", 2},                    // €a
        {"\xF0\x9F\x93\xB7x", "\xF0\x9F\x93\xB7X", "\xF0\x9F\x93\xB7x", 2},                 // camera emoji
        {"a\xFF" "b", "A\xFF" "B", "a\xFF" "b", 3},                                           // stray byte
        {"\xC0\xAFz", "\xC0\xAFZ", "\xC0\xAFz", 3},                                           // overlong '/'
        {"\xED\xA0\x80", "\xED\xA0\x80", "\xED\xA0\x80", 3},                                  // lone surrogate
        {"x\xE2\x82", "X\xE2\x82", "x\xE2\x82", 3},                                           // cut short
    };
    for (const Case& c : cases) {
        // On failure, the trace shows which input text was being mapped.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unicode_upper(c.text), c.upper);
        EXPECT_EQ(unicode_lower(c.text), c.lower);
        EXPECT_EQ(code_point_count(c.text), c.code_points);
    }
}

}  // namespace
}  // namespace quorvex
