// Diagnostics as the editor receives them: byte offsets become UTF-16
// offsets. All offsets of a document are converted in one walk over its
// text; the answers must be those of converting each offset alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/diagnostics.h"
#include "ast/module.h"

namespace zk {
namespace {

// The conversion of one offset, rescanning from the start of the text: the
// reference the one-walk conversion must agree with.
int64_t reference_utf16_offset(std::string_view text, int64_t byte_offset) {
    if (text.empty()) return byte_offset;
    if (byte_offset <= 0) return 0;
    const auto n = static_cast<int64_t>(text.size());
    int64_t units = 0;
    int64_t i = 0;
    while (i < byte_offset && i < n) {
        auto lead = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        int64_t length = 1;
        uint32_t code_point = lead;
        if (lead >= 0x80) {
            int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
            if (extra > 0 && i + 1 < n) {
                code_point = lead & (0x3F >> extra);
                length = 1 + extra;
                for (int k = 1; k <= extra; ++k) {
                    if (i + k >= n) {
                        length = k;
                        break;
                    }
                    code_point = (code_point << 6) |
                                 (static_cast<unsigned char>(text[static_cast<size_t>(i + k)]) & 0x3F);
                }
            }
        }
        units += code_point >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

// Texts with every kind of character, well-formed or not.
const char* const kTexts[] = {
    "",
    "let x = 1;",
    "caf\xC3\xA9 x",                        // 2-byte
    "\xE2\x82\xAC\xE2\x82\xAC x",           // 3-byte
    "\xF0\x9F\x98\x80x\xF0\x9F\x98\x80",    // 4-byte: a surrogate pair each
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\n\xF0\x9F\x98\x80",
    "\x80" "a",                             // a stray continuation byte
    "\xFF\xFE" "ab",                        // bytes that start nothing
    "ab\xC3",                               // a lead byte at the end
    "x\xF0\x9F\x98",                        // a sequence cut by the end
    "\xE2\x82" "a",                         // cut, then ASCII read as its tail
    "\xC3" "a\xF0" "bcd",                   // leads followed by ASCII
    // Longer texts, where runs of ASCII are counted eight bytes at a time:
    // characters across those steps and at their edges.
    "let value = compute(1, 2);\n",
    "0123456\xC3\xA9" "0123456789abcdef\xF0\x9F\x98\x80" "0123456789",
    "01234567\xE2\x82" "89abcdefghijklmno\xC3",
};

TEST(Utf16Offsets, AgreeWithConvertingEachOffsetAlone) {
    for (std::string_view text : kTexts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        // Every offset before, inside, at and past the end of the text, asked
        // in descending order and with repeats, as a module's errors may be.
        std::vector<int64_t> offsets;
        for (int64_t b = static_cast<int64_t>(text.size()) + 2; b >= -1; --b) offsets.push_back(b);
        for (int64_t b = -1; b <= static_cast<int64_t>(text.size()) + 2; b += 2) offsets.push_back(b);
        const std::vector<int64_t> converted = utf16_offsets(text, offsets);
        ASSERT_EQ(converted.size(), offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            EXPECT_EQ(converted[i], reference_utf16_offset(text, offsets[i])) << "byte offset " << offsets[i];
            EXPECT_EQ(utf16_offset(text, offsets[i]), converted[i]) << "byte offset " << offsets[i];
        }
    }
}

TEST(Utf16Offsets, HandComputedValues) {
    const struct {
        std::string_view text;
        int64_t byte_offset;
        int64_t utf16;
    } cases[] = {
        {"\xF0\x9F\x98\x80" "a", 4, 2},   // after an emoji: two units
        {"\xE2\x82\xAC" "a", 3, 1},       // after a 3-byte character: one
        {"\xC3\xA9" "a", 2, 1},
        {"\x80" "a", 1, 1},               // a stray byte counts one
        {"\xF0\x9F\x98\x80" "a", 2, 2},   // inside a character: counted whole
        {"\xF0\x9F\x98\x80" "a", 9, 3},   // past the end: the whole text
        {"", 7, 7},                       // no text: unconverted
        {"", -1, -1},
        {"abc", -1, 0},                   // an unset position
        {"abc", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf16_offsets(c.text, std::vector<int64_t>{c.byte_offset}),
                  std::vector<int64_t>{c.utf16})
            << testing::PrintToString(std::string(c.text)) << " at " << c.byte_offset;
    }
}

TEST(CollectErrors, KeepsTheModulesOrderWithConvertedOffsets) {
    const std::string text = "\xF0\x9F\x98\x80 = \xC3\xA9;\nx";
    ast::Module module;
    const int64_t byte_offsets[] = {10, 0, 4, -1, 7, 4};
    for (size_t i = 0; i < std::size(byte_offsets); ++i) {
        const auto range = static_cast<int64_t>(i);
        module.errors.add(Error{"e" + std::to_string(i), Pos::from_offset(byte_offsets[i]), range, {}});
    }
    const boost::json::array entries = collect_errors(&module, text);
    ASSERT_EQ(entries.size(), std::size(byte_offsets));
    const int64_t expected[] = {7, 0, 2, 0, 5, 2};
    for (size_t i = 0; i < entries.size(); ++i) {
        const boost::json::object& entry = entries[i].as_object();
        EXPECT_EQ(entry.at("message").as_string(), "e" + std::to_string(i));
        EXPECT_EQ(entry.at("offset").as_int64(), expected[i]) << i;
        EXPECT_EQ(entry.at("range").as_int64(), static_cast<int64_t>(i));
    }
    EXPECT_TRUE(collect_errors(nullptr, text).empty());
}

}  // namespace
}  // namespace zk
