/*
 * Checks tokens and source positions by comparing library results with tables written out by hand.
 * Two name lists, one for each language revision, serve as the reference for type codes, and the
 * tests index them by numeric value. The enum itself follows the earlier list, so tests that start
 * from an enum value look names up there even when they are not about revisions. Small builders
 * fill in the token field that belongs to each literal kind, and the tests then compare spelling,
 * name and operator lookups with the expected text. Adding, removing or moving a token type means
 * updating the lists, the count 113 and the fixed value ranges together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lexer/token.h"

namespace {

using zk::Revision;
using zk::Token;
using zk::TokenType;
using T = zk::TokenType;

// Every token type name in value order, written out by hand so that the
// enum, its name text and the revision mapping are all checked against it.
const std::vector<std::string> EARLIER_NAMES = {
    "END",          "IDEN",        "ERROR",       "KW_BREAK",      "KW_CASE",       "KW_VAR",
    "KW_LET",       "KW_CONST",    "KW_CONTINUE", "KW_ELSE",       "KW_ENUM",       "KW_FOR",
    "KW_FUNC",      "KW_GOTO",     "KW_WHILE",    "KW_IF",         "KW_PRIVATE",    "KW_PROTECTED",
    "KW_RETURN",    "KW_SELECT",   "KW_STATIC",   "KW_STRUCT",     "KW_INTERFACE",  "KW_SWITCH",
    "KW_TYPEDEF",   "KW_TYPEOF",   "KW_NEW",      "KW_DELETE",     "KW_THIS",       "KW_THIS_TYPE",
    "KW_EXTERN",    "KW_INLINE",   "KW_UNION",    "KW_TEMPLATE",   "KW_TRY",        "KW_IMPORT",
    "KW_AS",        "KW_FROM",     "KW_SIZEOF",   "KW_EXPORT",     "KW_IMPLEMENTS", "KW_IMPL",
    "KW_MUT",       "KW_MOVE",     "KW_IN",       "KW_UNDEFINED",  "KW_ZEROINIT",   "KW_ASYNC",
    "KW_AWAIT",     "KW_THROW",    "KW_CATCH",    "KW_UNSAFE",     "KW_WHERE",      "BOOL",
    "INT",          "FLOAT",       "CHAR",        "STRING",        "C_STRING",      "NULLP",
    "ADD",          "SUB",         "MUL",         "DIV",           "MOD",           "LSHIFT",
    "RSHIFT",       "AND",         "OR",          "XOR",           "NOT",           "LOR",
    "LAND",         "LNOT",        "LT",          "LE",            "GT",            "GE",
    "EQ",           "NE",          "MUTREF",      "MOVEREF",       "ASS",           "ADD_ASS",
    "SUB_ASS",      "MUL_ASS",     "DIV_ASS",     "MOD_ASS",       "LSHIFT_ASS",    "RSHIFT_ASS",
    "AND_ASS",      "OR_ASS",      "XOR_ASS",     "INC",           "DEC",           "LPAREN",
    "RPAREN",       "LBRACK",      "RBRACK",      "LBRACE",        "RBRACE",        "COMMA",
    "DOT",          "COLON",       "SEMICOLON",   "ELLIPSIS",      "DOT_DOT",       "QUES",
    "QUES_DOT",     "TILDE",       "AT",          "ARROW",         "LIFETIME",
};

// The later revision moves `typeof` next to `sizeof`; values 25..38 change.
const std::vector<std::string> LATER_NAMES = {
    "END",          "IDEN",        "ERROR",       "KW_BREAK",      "KW_CASE",       "KW_VAR",
    "KW_LET",       "KW_CONST",    "KW_CONTINUE", "KW_ELSE",       "KW_ENUM",       "KW_FOR",
    "KW_FUNC",      "KW_GOTO",     "KW_WHILE",    "KW_IF",         "KW_PRIVATE",    "KW_PROTECTED",
    "KW_RETURN",    "KW_SELECT",   "KW_STATIC",   "KW_STRUCT",     "KW_INTERFACE",  "KW_SWITCH",
    "KW_TYPEDEF",   "KW_NEW",      "KW_DELETE",   "KW_THIS",       "KW_THIS_TYPE",  "KW_EXTERN",
    "KW_INLINE",    "KW_UNION",    "KW_TEMPLATE", "KW_TRY",        "KW_IMPORT",     "KW_AS",
    "KW_FROM",      "KW_SIZEOF",   "KW_TYPEOF",   "KW_EXPORT",     "KW_IMPLEMENTS", "KW_IMPL",
    "KW_MUT",       "KW_MOVE",     "KW_IN",       "KW_UNDEFINED",  "KW_ZEROINIT",   "KW_ASYNC",
    "KW_AWAIT",     "KW_THROW",    "KW_CATCH",    "KW_UNSAFE",     "KW_WHERE",      "BOOL",
    "INT",          "FLOAT",       "CHAR",        "STRING",        "C_STRING",      "NULLP",
    "ADD",          "SUB",         "MUL",         "DIV",           "MOD",           "LSHIFT",
    "RSHIFT",       "AND",         "OR",          "XOR",           "NOT",           "LOR",
    "LAND",         "LNOT",        "LT",          "LE",            "GT",            "GE",
    "EQ",           "NE",          "MUTREF",      "MOVEREF",       "ASS",           "ADD_ASS",
    "SUB_ASS",      "MUL_ASS",     "DIV_ASS",     "MOD_ASS",       "LSHIFT_ASS",    "RSHIFT_ASS",
    "AND_ASS",      "OR_ASS",      "XOR_ASS",     "INC",           "DEC",           "LPAREN",
    "RPAREN",       "LBRACK",      "RBRACK",      "LBRACE",        "RBRACE",        "COMMA",
    "DOT",          "COLON",       "SEMICOLON",   "ELLIPSIS",      "DOT_DOT",       "QUES",
    "QUES_DOT",     "TILDE",       "AT",          "ARROW",         "LIFETIME",
};

// Turns a loop counter into a type by enum value, which is the earlier numbering. Codes of the
// later revision have to go through token_type_from_code instead.
TokenType type_at(int value) { return static_cast<TokenType>(value); }

// Builds a token whose content is its text. Leaving `str` out gives an empty text, which the cases
// below use to show which spellings do not depend on it.
Token make(TokenType type, std::string str = {}) {
    Token t(type);
    t.str = std::move(str);
    return t;
}
// Takes an unsigned value so that cases can use all 64 bits. The cast keeps the bit pattern, so
// UINT64_MAX is stored as -1 in the signed field.
Token make_int(uint64_t value, uint8_t base) {
    Token t(T::INT);
    t.val.i = static_cast<int64_t>(value);
    t.int_base = base;
    return t;
}
Token make_float(double value) {
    Token t(T::FLOAT);
    t.val.d = value;
    return t;
}
// Holds the code point in the same integer field as INT tokens; the token type alone decides
// whether it prints as a number or as a character.
Token make_char(int64_t code_point) {
    Token t(T::CHAR);
    t.val.i = code_point;
    return t;
}
Token make_bool(bool value) {
    Token t(T::BOOL);
    t.val.b = value;
    return t;
}

TEST(TokenTypeNames, NameListInValueOrderForBothRevisions) {
    // The sizes are asserted first, and fatally, because the loop indexes both lists up to 112.
    ASSERT_EQ(zk::TOKEN_TYPE_COUNT, 113);
    ASSERT_EQ(EARLIER_NAMES.size(), 113u);
    ASSERT_EQ(LATER_NAMES.size(), 113u);
    for (int v = 0; v < 113; ++v) {
        SCOPED_TRACE(v);
        // PRINT_ENUM gives the enumerator's own name, so this line fixes the enum order to the
        // earlier list.
        EXPECT_EQ(PRINT_ENUM(type_at(v)), EARLIER_NAMES[v]);
        EXPECT_EQ(zk::token_type_name_by_code(v, Revision::Earlier), EARLIER_NAMES[v]);
        EXPECT_EQ(zk::token_type_name_by_code(v, Revision::Later), LATER_NAMES[v]);
        for (Revision rev : {Revision::Earlier, Revision::Later}) {
            const auto& names = rev == Revision::Earlier ? EARLIER_NAMES : LATER_NAMES;
            // Goes from code to type and back. In the later revision code 25 must give KW_NEW,
            // although that enumerator's own value is 26, and converting KW_NEW back must give 25
            // again.
            TokenType type = zk::token_type_from_code(v, rev);
            EXPECT_EQ(PRINT_ENUM(type), names[v]);
            EXPECT_EQ(zk::token_type_code(type, rev), v);
        }
    }
}

TEST(TokenTypeNames, LaterRevisionRenumbersFourteenKeywords) {
    struct Case {
        TokenType type;
        int earlier;
        int later;
    };
    // `typeof` goes from 25 to 38, and the thirteen keywords that stood at 26 to 38 each move down
    // by one. The rows for 24 and 39 show that the neighbours on both sides stay put, and those
    // for 0 and 112 do the same for the two ends.
    const std::vector<Case> cases = {
        {T::KW_TYPEDEF, 24, 24},   {T::KW_TYPEOF, 25, 38},   {T::KW_NEW, 26, 25},
        {T::KW_DELETE, 27, 26},    {T::KW_THIS, 28, 27},     {T::KW_THIS_TYPE, 29, 28},
        {T::KW_EXTERN, 30, 29},    {T::KW_INLINE, 31, 30},   {T::KW_UNION, 32, 31},
        {T::KW_TEMPLATE, 33, 32},  {T::KW_TRY, 34, 33},      {T::KW_IMPORT, 35, 34},
        {T::KW_AS, 36, 35},        {T::KW_FROM, 37, 36},     {T::KW_SIZEOF, 38, 37},
        {T::KW_EXPORT, 39, 39},    {T::END, 0, 0},           {T::LIFETIME, 112, 112},
    };
    int changed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(PRINT_ENUM(c.type));
        EXPECT_EQ(zk::token_type_code(c.type, Revision::Earlier), c.earlier);
        EXPECT_EQ(zk::token_type_code(c.type, Revision::Later), c.later);
        // Both sides are compared as names, so a failure shows which keyword came back and not
        // just a number.
        EXPECT_EQ(PRINT_ENUM(zk::token_type_from_code(c.later, Revision::Later)), PRINT_ENUM(c.type));
        // The type keeps its name and its symbol in both revisions.
        EXPECT_EQ(zk::get_token_symbol(c.type), EARLIER_NAMES[c.earlier]);
        changed += c.earlier != c.later;
    }
    // Guards the table itself: a moved keyword left out of it would lower the count, 1 for
    // `typeof` plus 13 for the shifted ones.
    EXPECT_EQ(changed, 14);
    int differing = 0;
    // Counts the same change from the lists, position by position: 25 to 38 inclusive is 14
    // places. A slip in either handwritten list elsewhere would raise the number.
    for (int v = 0; v < 113; ++v) differing += EARLIER_NAMES[v] != LATER_NAMES[v];
    EXPECT_EQ(differing, 14);
}

TEST(TokenDefaults, DefaultAndTypedConstruction) {
    // Both ways of construction must leave the same defaults and differ only in type, which is
    // checked after the loop.
    for (const Token& t : {Token(), Token(T::STRING)}) {
        EXPECT_EQ(t.val.i, 0);
        EXPECT_TRUE(t.str.empty());
        // -1 marks a position that has not been set, since 0 is a valid offset.
        EXPECT_EQ(t.pos.line, -1);
        EXPECT_EQ(t.pos.col, -1);
        EXPECT_EQ(t.pos.offset, -1);
        EXPECT_EQ(t.int_base, 10);
        EXPECT_EQ(t.node, nullptr);
        EXPECT_EQ(t.semantic_node, nullptr);
    }
    EXPECT_EQ(Token().type, T::END);
    EXPECT_EQ(Token(T::STRING).type, T::STRING);
}

TEST(TokenToString, SpellingByTypeAndValue) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Token token;
        std::string expected;
    };
    // Hex, binary and octal print the value as unsigned, while decimal prints it as signed, so all
    // 64 bits set gives "0xFFFFFFFFFFFFFFFF" but "-1". Octal puts a "0" before the digits, which
    // makes zero "00". A float whose shortest form has neither a point nor an exponent gets ".0"
    // added, as 3 becomes "3.0" and infinity "inf.0", while "1e+16" stays as it is. Characters
    // escape the single quote and leave the double quote alone; strings do the reverse. Code
    // points from 0x80 upwards print as UTF-8.
    const std::vector<Case> cases = {
        {"identifier", make(T::IDEN, "foo_1"), "foo_1"},
        {"keyword func", make(T::KW_FUNC, "func"), "func"},
        {"keyword This", make(T::KW_THIS_TYPE, "This"), "This"},
        {"keyword break", make(T::KW_BREAK, "break"), "break"},
        {"keyword where", make(T::KW_WHERE, "where"), "where"},
        {"keyword spelled by its text", make(T::KW_VAR, "other"), "other"},
        {"undefined ignores text", make(T::KW_UNDEFINED), "undefined"},
        {"zeroinit ignores text", make(T::KW_ZEROINIT), "zeroinit"},
        {"bool true", make_bool(true), "true"},
        {"bool false", make_bool(false), "false"},
        {"null", make(T::NULLP), "null"},

        {"int hex", make_int(255, 16), "0xFF"},
        {"int hex upper case", make_int(0xabcdef, 16), "0xABCDEF"},
        {"int hex all bits", make_int(UINT64_MAX, 16), "0xFFFFFFFFFFFFFFFF"},
        {"int hex zero", make_int(0, 16), "0x0"},
        {"int binary", make_int(5, 2), "0b101"},
        {"int binary zero", make_int(0, 2), "0b0"},
        {"int binary top bit", make_int(1ull << 63, 2), "0b1" + std::string(63, '0')},
        {"int octal", make_int(15, 8), "017"},
        {"int octal zero", make_int(0, 8), "00"},
        {"int octal all bits", make_int(UINT64_MAX, 8), "01777777777777777777777"},
        {"int decimal", make_int(42, 10), "42"},
        {"int decimal zero", make_int(0, 10), "0"},
        {"int decimal above signed range", make_int(9223372036854775808ull, 10), "-9223372036854775808"},
        {"int decimal all bits", make_int(UINT64_MAX, 10), "-1"},
        {"int other base prints decimal", make_int(42, 7), "42"},

        {"float integral", make_float(3), "3.0"},
        {"float zero", make_float(0), "0.0"},
        {"float half", make_float(0.5), "0.5"},
        {"float shortest round trip", make_float(0.1), "0.1"},
        {"float third", make_float(1.0 / 3), "0.3333333333333333"},
        {"float 1e15 is fixed", make_float(1e15), "1000000000000000.0"},
        {"float 1e16 is exponent", make_float(1e16), "1e+16"},
        {"float 1e-4 is fixed", make_float(1e-4), "0.0001"},
        {"float 1e-5 is exponent", make_float(1e-5), "1e-05"},
        {"float large exponent", make_float(1.5e300), "1.5e+300"},
        {"float negative", make_float(-2.25), "-2.25"},
        {"float infinity", make_float(inf), "inf.0"},

        {"char letter", make_char('a'), "'a'"},
        {"char space", make_char(' '), "' '"},
        {"char double quote", make_char('"'), "'\"'"},
        {"char backspace", make_char(8), "'\\b'"},
        {"char tab", make_char(9), "'\\t'"},
        {"char newline", make_char(10), "'\\n'"},
        {"char form feed", make_char(12), "'\\f'"},
        {"char carriage return", make_char(13), "'\\r'"},
        {"char quote", make_char(39), "'\\''"},
        {"char backslash", make_char(92), "'\\\\'"},
        {"char bell is raw", make_char(7), "'\x07'"},
        {"char vertical tab is raw", make_char(11), "'\x0b'"},
        {"char nul is raw", make_char(0), std::string("'\0'", 3)},
        {"char delete is raw", make_char(127), "'\x7f'"},
        {"char two bytes low", make_char(0x80), "'\xC2\x80'"},
        {"char two bytes", make_char(0xE9), "'\xC3\xA9'"},
        {"char two bytes high", make_char(0x7FF), "'\xDF\xBF'"},
        {"char three bytes low", make_char(0x800), "'\xE0\xA0\x80'"},
        {"char three bytes", make_char(0x20AC), "'\xE2\x82\xAC'"},
        {"char three bytes high", make_char(0xFFFF), "'\xEF\xBF\xBF'"},
        {"char four bytes low", make_char(0x10000), "'\xF0\x90\x80\x80'"},
        {"char four bytes", make_char(0x1F600), "'\xF0\x9F\x98\x80'"},

        {"string re-escapes", make(T::STRING, "a\nb\"c'd\\e"), "\"a\\nb\\\"c'd\\\\e\""},
        {"string empty", make(T::STRING), "\"\""},
        {"string other bytes unchanged", make(T::STRING, "\x01\a\v\xC3\xA9"), "\"\x01\a\v\xC3\xA9\""},
        {"c string", make(T::C_STRING, "hi\t'"), "c\"hi\\t'\""},
        {"lifetime", make(T::LIFETIME, "a"), "'a"},
        {"lifetime long", make(T::LIFETIME, "static_1"), "'static_1"},

        {"end", make(T::END), "END"},
        {"error", make(T::ERROR), "ERROR"},
        {"mutref", make(T::MUTREF), "MUTREF"},
        {"moveref", make(T::MOVEREF), "MOVEREF"},
        {"rshift", make(T::RSHIFT), ">>"},
        {"not", make(T::NOT), "~"},
        {"tilde", make(T::TILDE), "~"},
        {"or assign", make(T::OR_ASS), "|="},
    };
    for (const auto& c : cases) {
        // The case name is streamed because many expected texts hold control characters or look
        // alike, and would not identify the row.
        EXPECT_EQ(c.token.to_string(), c.expected) << c.name;
    }
}

// Covers the escaping alone, without the surrounding quotes that to_string adds to string tokens.
TEST(TokenToString, StringLiteralRepr) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Rows with an embedded nul give an explicit length, since construction from a plain literal
    // would stop at the nul. The last row shows that a backslash followed by n becomes two
    // backslashes and n, which keeps it distinct from a newline, written as one backslash and n.
    // Bytes such as 0xff pass through unchanged, even where they are not valid UTF-8.
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"\b\t\n\f\r\"\\", "\\b\\t\\n\\f\\r\\\"\\\\"},
        {"it's", "it's"},
        {"\a\v\x01\x1b\x7f", "\a\v\x01\x1b\x7f"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xC3\xA9\xE2\x82\xAC\xff", "\xC3\xA9\xE2\x82\xAC\xff"},
        {"\\n", "\\\\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zk::get_strlit_repr(c.text), c.expected) << c.text;
    }
}

TEST(TokenSymbol, OperatorSpellingsAndNamesOtherwise) {
    struct Case {
        TokenType type;
        const char* spelling;
    };
    // NOT and TILDE share the spelling "~", so a symbol cannot always be turned back into a single
    // type.
    const std::vector<Case> symbols = {
        {T::ADD, "+"},           {T::SUB, "-"},           {T::MUL, "*"},
        {T::DIV, "/"},           {T::MOD, "%"},           {T::LSHIFT, "<<"},
        {T::RSHIFT, ">>"},       {T::AND, "&"},           {T::OR, "|"},
        {T::XOR, "^"},           {T::NOT, "~"},           {T::LOR, "||"},
        {T::LAND, "&&"},         {T::LNOT, "!"},          {T::LT, "<"},
        {T::LE, "<="},           {T::GT, ">"},            {T::GE, ">="},
        {T::EQ, "=="},           {T::NE, "!="},           {T::ASS, "="},
        {T::ADD_ASS, "+="},      {T::SUB_ASS, "-="},      {T::MUL_ASS, "*="},
        {T::DIV_ASS, "/="},      {T::MOD_ASS, "%="},      {T::LSHIFT_ASS, "<<="},
        {T::RSHIFT_ASS, ">>="},  {T::AND_ASS, "&="},      {T::OR_ASS, "|="},
        {T::XOR_ASS, "^="},      {T::INC, "++"},          {T::DEC, "--"},
        {T::LPAREN, "("},        {T::RPAREN, ")"},        {T::LBRACK, "["},
        {T::RBRACK, "]"},        {T::LBRACE, "{"},        {T::RBRACE, "}"},
        {T::COMMA, ","},         {T::DOT, "."},           {T::COLON, ":"},
        {T::SEMICOLON, ";"},     {T::ELLIPSIS, "..."},    {T::DOT_DOT, ".."},
        {T::QUES, "?"},          {T::QUES_DOT, "?."},     {T::TILDE, "~"},
        {T::AT, "@"},            {T::ARROW, "=>"},
    };
    // Records which types the table has covered, so that the loops below can check the rest
    // against their names.
    std::vector<bool> is_symbol(113, false);
    for (const auto& c : symbols) {
        SCOPED_TRACE(c.spelling);
        EXPECT_EQ(zk::get_token_symbol(c.type), c.spelling);
        // Operators and punctuation print as their symbol.
        EXPECT_EQ(Token(c.type).to_string(), c.spelling);
        is_symbol[static_cast<size_t>(c.type)] = true;
    }
    // Values 60..111 are symbols except MUTREF and MOVEREF.
    for (int v = 60; v <= 111; ++v) EXPECT_EQ(is_symbol[v], v != 80 && v != 81) << v;
    // Everything else spells its enumerator name.
    for (int v = 0; v < 113; ++v) {
        if (!is_symbol[v]) {
            // The earlier list is right for this lookup, because get_token_symbol takes an enum
            // value and no revision.
            EXPECT_EQ(zk::get_token_symbol(type_at(v)), EARLIER_NAMES[v]) << v;
        }
    }
    // A keyword's symbol is its enumerator name and not its source text: "KW_FUNC", whereas
    // to_string on a token carrying the text gives "func".
    EXPECT_EQ(zk::get_token_symbol(T::KW_FUNC), "KW_FUNC");
    EXPECT_EQ(zk::get_token_symbol(T::MUTREF), "MUTREF");
    EXPECT_EQ(zk::get_token_symbol(T::LIFETIME), "LIFETIME");
}

TEST(TokenName, GetNameAndIsIdentifier) {
    struct Case {
        Token token;
        std::string name;
    };
    // The row for KW_NEW without text still expects "new", so that name must not be taken from the
    // token's text. Types that supply no name give an empty string even when they carry text, as
    // KW_FUNC and STRING do.
    const std::vector<Case> cases = {
        {make(T::IDEN, "abc"), "abc"},
        {make(T::LIFETIME, "a"), "a"},
        {make(T::KW_NEW, "new"), "new"},
        {make(T::KW_DELETE, "delete"), "delete"},
        {make(T::KW_CATCH, "catch"), "catch"},
        {make(T::KW_NEW), "new"},
        {make(T::KW_THIS, "this"), ""},
        {make(T::KW_THIS_TYPE, "This"), ""},
        {make(T::KW_FUNC, "func"), ""},
        {make(T::STRING, "s"), ""},
        {make(T::C_STRING, "s"), ""},
        {make(T::END), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.token.get_name(), c.name) << PRINT_ENUM(c.token.type);
    }
    for (int v = 0; v < 113; ++v) {
        TokenType t = type_at(v);
        // This set is not the same as the types with a name above. KW_THIS counts as an identifier
        // although get_name returns an empty string for it, while KW_CATCH and LIFETIME have a
        // name but are not identifiers. Neither call can stand in for the other.
        bool expected = t == T::IDEN || t == T::KW_NEW || t == T::KW_DELETE || t == T::KW_THIS;
        EXPECT_EQ(Token(t).is_identifier(), expected) << EARLIER_NAMES[v];
    }
}

TEST(TokenAssignment, AssignmentOperatorTable) {
    struct Case {
        TokenType assignment;
        TokenType op;
    };
    // A compound assignment maps to its binary operator, as ADD_ASS to ADD. Plain ASS has no such
    // operator and maps to itself, so callers must handle it apart from the compound forms.
    const std::vector<Case> cases = {
        {T::ASS, T::ASS},           {T::ADD_ASS, T::ADD},     {T::SUB_ASS, T::SUB},
        {T::MUL_ASS, T::MUL},       {T::DIV_ASS, T::DIV},     {T::MOD_ASS, T::MOD},
        {T::LSHIFT_ASS, T::LSHIFT}, {T::RSHIFT_ASS, T::RSHIFT}, {T::AND_ASS, T::AND},
        {T::OR_ASS, T::OR},         {T::XOR_ASS, T::XOR},
    };
    // END stands for "not an assignment" and fills the slots the table does not set. It can serve
    // as that marker because no assignment maps to it.
    std::vector<TokenType> expected(113, T::END);
    for (const auto& c : cases) expected[static_cast<size_t>(c.assignment)] = c.op;
    for (int v = 0; v < 113; ++v) {
        SCOPED_TRACE(EARLIER_NAMES[v]);
        EXPECT_EQ(PRINT_ENUM(zk::get_assignment_op(type_at(v))), PRINT_ENUM(expected[v]));
        // Ties the two functions together: is_assignment_op must be true for exactly those types
        // where get_assignment_op gives something other than END.
        EXPECT_EQ(zk::is_assignment_op(type_at(v)), expected[v] != T::END);
    }
}

TEST(PosTest, Operations) {
    zk::Pos unset;
    EXPECT_EQ(unset.line, -1);
    EXPECT_EQ(unset.col, -1);
    EXPECT_EQ(unset.offset, -1);
    // Lines are stored from zero and reported from one, so the unset -1 becomes 0, a number no
    // real line has.
    EXPECT_EQ(unset.line_number(), 0);
    // An unset column also reports 0, though a set column is returned unchanged, as the 7 below
    // shows; the -1 is therefore not simply passed through.
    EXPECT_EQ(unset.col_number(), 0);

    // A position made from an offset alone leaves line and column unset; nothing is looked up in a
    // source text.
    zk::Pos from = zk::Pos::from_offset(42);
    EXPECT_EQ(from.line, -1);
    EXPECT_EQ(from.col, -1);
    EXPECT_EQ(from.offset, 42);

    zk::Pos p{3, 7, 40};
    EXPECT_EQ(p.line_number(), 4);
    EXPECT_EQ(p.col_number(), 7);  // columns are 1-based already

    // Comparison looks at offsets only.
    struct Cmp {
        zk::Pos a, b;
        bool less, less_eq;
    };
    // The first two rows give the larger line and column to the smaller offset, so a comparison by
    // line would fail them. The third has equal offsets on different lines: neither is less, yet
    // less-or-equal holds. An unset position, at offset -1, sorts before offset 0.
    const std::vector<Cmp> cmps = {
        {{9, 9, 3}, {0, 0, 4}, true, true},
        {{0, 0, 4}, {9, 9, 3}, false, false},
        {{0, 1, 5}, {7, 2, 5}, false, true},
        {unset, {0, 1, 0}, true, true},
        {unset, unset, false, true},
    };
    for (const auto& c : cmps) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.offset << " " << c.b.offset;
        EXPECT_EQ(c.a <= c.b, c.less_eq) << c.a.offset << " " << c.b.offset;
    }

    // Both ends of a range are inside it.
    zk::Pos start{0, 5, 10}, end{0, 8, 13};
    struct Range {
        int64_t offset;
        bool inside;
    };
    // With the range 10 to 13, offset 13 is still inside and 14 is the first one out. The tested
    // positions have no line or column, so the answer has to come from offsets.
    for (const Range& r : std::vector<Range>{{9, false}, {10, true}, {12, true}, {13, true}, {14, false}}) {
        EXPECT_EQ(zk::Pos::from_offset(r.offset).is_in_range(start, end), r.inside) << r.offset;
    }

    zk::Pos moved = p.add_offset(5);
    EXPECT_EQ(moved.line, 3);
    EXPECT_EQ(moved.col, 7);
    EXPECT_EQ(moved.offset, 45);
    // Moves the line only, here backwards from 3 to 1. The offset stays at 40, so comparisons and
    // range checks still treat the result as being at the old place.
    zk::Pos down = p.add_line(-2);
    EXPECT_EQ(down.line, 1);
    EXPECT_EQ(down.col, 7);
    EXPECT_EQ(down.offset, 40);
    EXPECT_EQ(p.offset, 40);  // the operations return copies
    EXPECT_EQ(p.line, 3);
}

}  // namespace
