/*
 * Pins the names readable_name gives to short texts, and the length, character set and
 * distinctness of those it shortens.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "param_names.h"

namespace {

using zk::test::readable_name;

TEST(ParamNamesTest, SpellsTextAsName) {
    struct Case {
        // A std::string rather than a char pointer, so that the row with an embedded NUL keeps all
        // three characters.
        std::string text;
        const char* name;
    };
    const Case cases[] = {
        {"a + b * c;", "a_plus_b_star_c_semi"},
        {"a+b", "a_plus_b"},
        {"  x\n\ty  ", "x_y"},
        {"__ZkEnumBase", "__ZkEnumBase"},
        {"f()", "f_lp_rp"},
        {"", "empty"},
        {"   ", "empty"},
        {std::string("a\0b", 3), "a_x00_b"},
        {"\xc3\xa9", "xc3_xa9"},
    };
    for (const Case& c : cases) EXPECT_EQ(readable_name(c.text), c.name) << c.text;
}

TEST(ParamNamesTest, LongTextsKeepDistinctValidNames) {
    // Two long texts that differ only at their end.
    const std::string common(200, 'a');
    // Over 60 characters, so the name becomes 48 kept characters, an underscore and eight hex
    // digits, 57 in all.
    const std::string first = readable_name(common + "{ x }");
    const std::string second = readable_name(common + "{ y }");
    EXPECT_NE(first, second);
    EXPECT_LE(first.size(), 60u);
    EXPECT_EQ(first.substr(0, 48), common.substr(0, 48));
    for (const std::string& name : {first, second, readable_name("x: [T; 3] -> &mut 'a ?T @\"s\" #!")}) {
        for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << name;
    }
}

}  // namespace
