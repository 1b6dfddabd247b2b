/*
 * Checks the lexer by turning what a scan yields into short text and comparing that with text
 * written in tables. Source goes through a buffer and a lexer into a Tokenization, which holds the
 * tokens, comments, brace pairs and last error; the describe overloads then render those parts.
 * Later tests go below this path: they make the stream fail partway, drive the buffer directly,
 * and feed in random bytes while checking only general rules. The last test scans each input
 * twice, as a whole and token by token, and requires the same result. Order matters in the failure
 * tests, because building a lexer clears the buffer's error state.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <latch>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lexer/lexer.h"
#include "lexer/token.h"
#include "util/io.h"
#include "read_file.h"

namespace {

using zk::Revision;
using zk::TokenType;
using T = zk::TokenType;

// Runs one complete scan and hands back the result by value. The lexer gets pointers to the buffer
// and the result, so both are declared before it and outlive it. A test that must step in during
// the scan builds these three objects itself.
zk::Tokenization lex(const std::string& text, Revision revision = Revision::Earlier) {
    auto buffer = zk::io::Buffer::from_string(text);
    zk::Tokenization result;
    zk::Lexer lexer(&buffer, &result, revision);
    lexer.tokenize();
    return result;
}

// Bytes outside printable ASCII as \xNN so that expectations stay readable.
std::string escape(const std::string& text) {
    // A backslash already in the text is copied as it is, so the output is for reading and
    // comparing and can't be turned back into the input.
    std::string out;
    // The unsigned loop variable keeps bytes from 0x80 up positive. The byte 0xC3 is then written
    // as \xc3 and not as a negative number.
    for (unsigned char c : text) {
        // The upper bound takes in 0x7f, the delete character, which is ASCII but not printable.
        if (c < 0x20 || c >= 0x7f) {
            out += fmt::format("\\x{:02x}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One token as NAME[:text][=value]: INT=31/16 (the base when not 10),
// FLOAT=0.5, CHAR=97, BOOL=true.
std::string describe(const zk::Token& t) {
    // The optional parts follow the name in a fixed order, so a keyword like true reads
    // BOOL:true=true. An empty text adds no colon, which is why the literal "" is expected as
    // plain STRING.
    std::string out = PRINT_ENUM(t.type);
    if (!t.str.empty()) out += ":" + escape(t.str);
    switch (t.type) {
        case T::INT:
            // The cast shows the upper half of the range as positive numbers: 0xFFFFFFFFFFFFFFFF
            // is expected as 18446744073709551615, not as -1.
            out += fmt::format("={}", static_cast<uint64_t>(t.val.i));
            // Leaving out base 10 keeps the usual rows short. The literal 017 has the value 15 in
            // base 8 and reads INT=15/8, while 42 reads INT=42.
            if (t.int_base != 10) out += fmt::format("/{}", t.int_base);
            break;
        // The default format drops a zero fraction, so the literal 1. reads FLOAT=1. Only the name
        // tells it from an integer.
        case T::FLOAT: out += fmt::format("={}", t.val.d); break;
        case T::CHAR: out += fmt::format("={}", t.val.i); break;
        case T::BOOL: out += t.val.b ? "=true" : "=false"; break;
        default: break;
    }
    return out;
}

std::string describe(const zk::Tokenization& result) {
    std::string out;
    for (const auto& t : result.tokens) {
        // The blank goes in front of every token but the first, so an expectation has none at its
        // end.
        if (!out.empty()) out += ' ';
        out += describe(t);
    }
    return out;
}

// Line and offset count from 0, while the first character of the text has column 1. Before
// anything is read the position is 0:0@-1, which is what END carries for empty input.
std::string describe(const zk::Pos& p) { return fmt::format("{}:{}@{}", p.line, p.col, p.offset); }

using zk_test::read_file;

const char* rev_name(Revision r) { return r == Revision::Earlier ? "earlier" : "later"; }

// The keyword table is filled by the first lexer. Under ctest every test runs
// in its own process, so here the first lexers are built on many threads at
// once; every thread must see the complete table.
TEST(LexerKeywords, TableFilledConcurrentlyIsComplete) {
    // The blank at the end makes the scan finish with END; without it the last keyword would run
    // into the end of the text and no END would follow.
    const std::string text = "while typeof This null ";
    constexpr int THREADS = 8;
    // The latch holds each thread until all eight have arrived, so the first lexers are built at
    // nearly the same moment. Without it an early thread could fill the table before the others
    // start.
    std::latch start(THREADS);
    // Sized before the threads start, so each one writes only its own element and no lock is
    // needed.
    std::vector<std::string> seen(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        // The index is captured by value because the loop goes on changing it while the thread
        // runs; the rest is shared by reference and stays alive until the joins.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = describe(lex(text));
        });
    }
    // Every thread must be joined before its result is read, and before the vectors and the latch
    // it refers to go away.
    for (auto& th : threads) th.join();
    for (int i = 0; i < THREADS; ++i) {
        EXPECT_EQ(seen[i], "KW_WHILE:while KW_TYPEOF:typeof KW_THIS_TYPE:This NULLP:null END") << i;
    }
    // Eight lexers racing to fill the table must leave the same 53 entries as one would. The next
    // test spells them out, so a new keyword changes the count in both.
    EXPECT_EQ(zk::Lexer::s_keywords.size(), 53u);
}

// Checks the keywords from two sides: each spelling is scanned in both revisions, then looked up
// in the table itself. The case list has 53 different spellings, so equal sizes plus successful
// lookups show that the table holds these and no others.
TEST(LexerKeywords, EveryKeywordInBothRevisions) {
    struct Case {
        const char* text;
        TokenType type;
    };
    const std::vector<Case> cases = {
        {"break", T::KW_BREAK},         {"case", T::KW_CASE},         {"var", T::KW_VAR},
        {"let", T::KW_LET},             {"const", T::KW_CONST},       {"continue", T::KW_CONTINUE},
        {"else", T::KW_ELSE},           {"enum", T::KW_ENUM},         {"for", T::KW_FOR},
        {"func", T::KW_FUNC},           {"goto", T::KW_GOTO},         {"while", T::KW_WHILE},
        {"if", T::KW_IF},               {"private", T::KW_PRIVATE},   {"protected", T::KW_PROTECTED},
        {"return", T::KW_RETURN},       {"select", T::KW_SELECT},     {"static", T::KW_STATIC},
        {"struct", T::KW_STRUCT},       {"interface", T::KW_INTERFACE}, {"switch", T::KW_SWITCH},
        {"typedef", T::KW_TYPEDEF},     {"typeof", T::KW_TYPEOF},     {"new", T::KW_NEW},
        {"delete", T::KW_DELETE},       {"this", T::KW_THIS},         {"This", T::KW_THIS_TYPE},
        {"extern", T::KW_EXTERN},       {"inline", T::KW_INLINE},     {"union", T::KW_UNION},
        {"template", T::KW_TEMPLATE},   {"try", T::KW_TRY},           {"import", T::KW_IMPORT},
        {"as", T::KW_AS},               {"from", T::KW_FROM},         {"sizeof", T::KW_SIZEOF},
        {"export", T::KW_EXPORT},       {"implements", T::KW_IMPLEMENTS}, {"impl", T::KW_IMPL},
        {"mut", T::KW_MUT},             {"move", T::KW_MOVE},         {"in", T::KW_IN},
        {"undefined", T::KW_UNDEFINED}, {"zeroinit", T::KW_ZEROINIT}, {"async", T::KW_ASYNC},
        {"await", T::KW_AWAIT},         {"throw", T::KW_THROW},       {"catch", T::KW_CATCH},
        {"unsafe", T::KW_UNSAFE},       {"where", T::KW_WHERE},       {"true", T::BOOL},
        {"false", T::BOOL},             {"null", T::NULLP},
    };
    ASSERT_EQ(cases.size(), 53u);
    for (Revision rev : {Revision::Earlier, Revision::Later}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(fmt::format("{} {}", c.text, rev_name(rev)));
            // The semicolon gives every case the same shape of three tokens: the keyword,
            // SEMICOLON and END. A keyword ending the text would come without END.
            auto r = lex(std::string(c.text) + ";", rev);
            ASSERT_EQ(r.tokens.size(), 3u);
            EXPECT_EQ(PRINT_ENUM(r.tokens[0].type), PRINT_ENUM(c.type));
            EXPECT_EQ(r.tokens[0].str, c.text);
            // The words true and false share one token type, so only the value tells them apart.
            if (c.type == T::BOOL) {
                EXPECT_EQ(r.tokens[0].val.b, std::string(c.text) == "true");
            }
            EXPECT_FALSE(r.error.has_value());
        }
    }
    // Read after the scans above on purpose: the first lexer fills the table, and in a process of
    // its own this test begins with none built.
    ASSERT_EQ(zk::Lexer::s_keywords.size(), 53u);
    for (const auto& c : cases) {
        // The lookup gives a pointer that is null for an unknown word, hence the fatal check
        // before it is dereferenced.
        const TokenType* type = zk::Lexer::s_keywords.get(c.text);
        ASSERT_NE(type, nullptr) << c.text;
        EXPECT_EQ(PRINT_ENUM(*type), PRINT_ENUM(c.type)) << c.text;
    }
    // The later revision numbers typeof after sizeof; the lexer still names it.
    auto later = lex("typeof sizeof", Revision::Later);
    // The enumerator is the same in both revisions; the number depends on the revision passed in,
    // so it has to be asked for with the revision under test.
    EXPECT_EQ(zk::token_type_code(later.tokens[0].type, Revision::Later), 38);
    EXPECT_EQ(zk::token_type_code(later.tokens[1].type, Revision::Later), 37);
}

// The revision stands last and has a default, so a row names it only when the later revision is
// meant.
struct TokenCase {
    std::string input;
    std::string tokens;
    Revision revision = Revision::Earlier;
};

// Inputs that lex without any error.
TEST(LexerTokens, InputToTokens) {
    // Each row gives a source and its tokens in the form describe writes. END appears when the
    // scan looks for another token and finds none: "a;" has it, while "a" does not, because
    // reading the name already met the end. Some rows show that context decides: ".5" is a float,
    // but in "x.0.1" the dot follows a name, so the digits become separate integers, DOT INT=0 DOT
    // INT=1. Likewise "a>>b" gives two GT tokens, while "a>>=b" gives a single RSHIFT_ASS.
    const std::vector<TokenCase> cases = {
        // How the token list ends.
        {"", "END"},
        {"a", "IDEN:a"},
        {"a\n", "IDEN:a END"},
        {"a ", "IDEN:a END"},
        {"a;", "IDEN:a SEMICOLON END"},
        {"f()", "IDEN:f LPAREN RPAREN END"},
        {"{}", "LBRACE RBRACE END"},
        {"x,", "IDEN:x COMMA END"},
        {"x // c", "IDEN:x END"},
        {"x /* c */", "IDEN:x END"},
        {"\"s\"", "STRING:s END"},
        {"'a'", "CHAR=97 END"},
        {"42", "INT=42"},
        {"+", "ADD"},
        // A push-back after the end was read does not deliver the last
        // character again; the loop stops after the token that met the end.
        {"ab", "IDEN:ab"},
        {"'ab", "LIFETIME:ab"},
        {"'a", "LIFETIME:a"},
        {"a>>", "IDEN:a GT"},
        {"1..", "INT=1 DOT_DOT"},
        {"x.", "IDEN:x DOT"},

        // Operators and punctuation by maximal munch.
        {"+ ++ += - -- -= * *= / /= % %= ^ ^= ! != = == => < <= << <<= > >= >>= "
         "& &= && &&= | |= || ||= ~ ? ?. : ; , ( ) [ ] { } @ .. ... . ;",
         "ADD INC ADD_ASS SUB DEC SUB_ASS MUL MUL_ASS DIV DIV_ASS MOD MOD_ASS XOR XOR_ASS "
         "LNOT NE ASS EQ ARROW LT LE LSHIFT LSHIFT_ASS GT GE RSHIFT_ASS "
         "AND AND_ASS LAND AND_ASS OR OR_ASS LOR OR_ASS NOT QUES QUES_DOT COLON SEMICOLON COMMA "
         "LPAREN RPAREN LBRACK RBRACK LBRACE RBRACE AT DOT_DOT ELLIPSIS DOT SEMICOLON END"},
        {"a>>=b", "IDEN:a RSHIFT_ASS IDEN:b"},
        {"a>>b", "IDEN:a GT GT IDEN:b"},
        {"a> >b", "IDEN:a GT GT IDEN:b"},
        {"a&&=b", "IDEN:a AND_ASS IDEN:b"},
        {"a||=b", "IDEN:a OR_ASS IDEN:b"},
        {"a->b", "IDEN:a SUB GT IDEN:b"},
        {"a+++b", "IDEN:a INC ADD IDEN:b"},
        {"x=>y", "IDEN:x ARROW IDEN:y"},
        {"...", "ELLIPSIS END"},
        {"....", "ELLIPSIS DOT"},
        {"?.5", "QUES_DOT INT=5"},
        {"a?.b", "IDEN:a QUES_DOT IDEN:b"},
        {"a?b", "IDEN:a QUES IDEN:b"},

        // A dot before a digit.
        {"x.0.1", "IDEN:x DOT INT=0 DOT INT=1"},
        {"f().1", "IDEN:f LPAREN RPAREN DOT INT=1"},
        {"a[0].1", "IDEN:a LBRACK INT=0 RBRACK DOT INT=1"},
        {".5", "FLOAT=0.5"},
        {"(.5)", "LPAREN FLOAT=0.5 RPAREN END"},
        {"x=.25", "IDEN:x ASS FLOAT=0.25"},
        {"1..5", "INT=1 DOT_DOT INT=5"},
        {"0..n", "INT=0 DOT_DOT IDEN:n"},
        {"t.1.e", "IDEN:t DOT INT=1 DOT IDEN:e"},

        // Numbers.
        {"0", "INT=0"},
        {"7 ", "INT=7 END"},
        {"1234567890", "INT=1234567890"},
        {"1.5", "FLOAT=1.5"},
        {"1.", "FLOAT=1"},
        {"1.e5", "FLOAT=100000"},
        {"1e5", "FLOAT=100000"},
        {"1E+2", "FLOAT=100"},
        {"25e-1", "FLOAT=2.5"},
        {"0.25", "FLOAT=0.25"},
        {"0e5", "FLOAT=0"},
        {"0x1F", "INT=31/16"},
        {"0XfF", "INT=255/16"},
        {"0x1Fg", "INT=31/16 IDEN:g"},
        {"0b101", "INT=5/2"},
        {"0B0", "INT=0/2"},
        {"0b", "INT=0/2"},
        {"0b;", "INT=0/2 SEMICOLON END"},
        {"0b101", "INT=5/2", Revision::Later},
        {"0b12", "INT=1/2 INT=2"},
        {"017", "INT=15/8"},
        {"00", "INT=0/8"},
        {"017.5", "FLOAT=17.5"},
        {"08.5", "FLOAT=8.5"},
        {"09e1", "FLOAT=90"},
        {"9223372036854775807", "INT=9223372036854775807"},
        {"9223372036854775808", "INT=9223372036854775808"},
        // The largest unsigned value fits and is no error.
        {"18446744073709551615", "INT=18446744073709551615"},
        // Decimal literals ended by another token or a blank.
        {"42;", "INT=42 SEMICOLON END"},
        {"1+23 ", "INT=1 ADD INT=23 END"},
        {"f(7)", "IDEN:f LPAREN INT=7 RPAREN END"},
        {"18446744073709551615)", "INT=18446744073709551615 RPAREN END"},
        {"0xFFFFFFFFFFFFFFFF", "INT=18446744073709551615/16"},
        {"01777777777777777777777", "INT=18446744073709551615/8"},
        {"0b" + std::string(64, '1'), "INT=18446744073709551615/2"},
        {"1e308", "FLOAT=1e+308"},
        {"1e-400", "FLOAT=0"},

        // Identifiers and keywords.
        {"_x1 y_ Z", "IDEN:_x1 IDEN:y_ IDEN:Z"},
        {"This this Break", "KW_THIS_TYPE:This KW_THIS:this IDEN:Break"},
        {"true false null", "BOOL:true=true BOOL:false=false NULLP:null"},
        {"in2 iff", "IDEN:in2 IDEN:iff"},
        {"c", "IDEN:c"},
        {"c\"a\"", "C_STRING:a END"},
        {"c \"a\"", "IDEN:c STRING:a END"},
        {"cc\"a\"", "IDEN:cc STRING:a END"},
        {"c\"a\\tb\"", "C_STRING:a\\x09b END"},

        // Strings.
        {"\"\"", "STRING END"},
        {"\"a b\"", "STRING:a b END"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\\\\\\\"\"", "STRING:\\x07\\x08\\x0c\\x0a\\x0d\\x09\\x0b\\\" END"},
        {"\"\\u00e9\"", "STRING:\\xc3\\xa9 END"},
        {"\"\\u20AC\"", "STRING:\\xe2\\x82\\xac END"},
        {"\"\\U0001F600\"", "STRING:\\xf0\\x9f\\x98\\x80 END"},
        {"\"\\x41\\101\"", "STRING:AA END"},
        {"\"\\x7f\\377\"", "STRING:\\x7f\\xff END"},
        {"\"\\000\"", "STRING:\\x00 END"},
        {"\"a\\\nb\"", "STRING:ab END"},
        {"\"a\\\r\nb\"", "STRING:ab END"},
        {"\"a\\\rb\"", "STRING:ab END"},
        {"\"\xC3\xA9'\"", "STRING:\\xc3\\xa9' END"},
        {"\"a\" \"b\"", "STRING:a STRING:b END"},
        {"`a\\n\r\nb`", "STRING:a\\n\\x0ab END"},
        {"`\"x\"`", "STRING:\"x\" END"},
        {"``", "STRING END"},

        // Character literals and lifetimes.
        {"'1'", "CHAR=49 END"},
        {"' '", "CHAR=32 END"},
        {"'\"'", "CHAR=34 END"},
        {"'\\''", "CHAR=39 END"},
        {"'\\\\'", "CHAR=92 END"},
        {"'\\a' '\\b' '\\f' '\\n' '\\r' '\\t' '\\v'", "CHAR=7 CHAR=8 CHAR=12 CHAR=10 CHAR=13 CHAR=9 CHAR=11 END"},
        {"'\\x41'", "CHAR=65 END"},
        {"'\\u20AC'", "CHAR=8364 END"},
        {"'\\U0001F600'", "CHAR=128512 END"},
        {"'\\uD800'", "CHAR=55296 END"},
        {"'\\101'", "CHAR=65 END"},
        {"'\\777'", "CHAR=511 END"},
        {"'\xC3\xA9'", "CHAR=233 END"},
        {"'\xE2\x82\xAC'", "CHAR=8364 END"},
        {"'\xF0\x9F\x98\x80'", "CHAR=128512 END"},
        {"'a b", "LIFETIME:a IDEN:b"},
        {"'_x1 ", "LIFETIME:_x1 END"},
        {"&'a mut", "AND LIFETIME:a KW_MUT:mut"},
        {"'a','b'", "CHAR=97 COMMA CHAR=98 END"},

        // Blanks and comments.
        {" \t\r\n x", "IDEN:x"},
        {"/**/x", "IDEN:x"},
        {"a/b", "IDEN:a DIV IDEN:b"},
        {"a/=b", "IDEN:a DIV_ASS IDEN:b"},
        {"# only a comment", "END"},
    };
    for (const auto& c : cases) {
        // The trace adds the input to any failure message in this pass; without it a failed row
        // could not be told from its neighbours.
        SCOPED_TRACE(fmt::format("input '{}' ({})", escape(c.input), rev_name(c.revision)));
        auto r = lex(c.input, c.revision);
        EXPECT_EQ(describe(r), c.tokens);
        // The message reads the error only when the check fails, and it fails only when there is
        // an error to read.
        EXPECT_FALSE(r.error.has_value()) << *r.error;
    }
}

// An error does not end the scan, so a case records the tokens as well as the message: they show
// where scanning picked up again.
struct ErrorCase {
    std::string input;
    std::string message;
    std::string at;  // line:col@offset
    std::string tokens;
    Revision revision = Revision::Earlier;
};

// The last error kept, its position, and the tokens around it.
TEST(LexerErrors, MessagePositionAndTokens) {
    // In many rows the faulty piece leaves an END token in the middle of the list and scanning
    // goes on behind it. In "5abc" the character a is rejected at offset 1 and consumed, so the
    // list is END IDEN:bc. Other errors keep a value: an integer that is too large becomes
    // 18446744073709551615, and a broken string keeps the text read so far. The revision can
    // decide whether there is an error at all: "0b12" is refused in the later one, but gives
    // INT=1/2 INT=2 in the earlier one.
    const std::vector<ErrorCase> cases = {
        {"$", "unexpected character '$'", "0:1@0", "END END"},
        {"a\fb", "unexpected character '\f'", "0:2@1", "IDEN:a END IDEN:b"},
        {"a\n  $", "unexpected character '$'", "1:3@4", "IDEN:a END END"},
        {"\xC3\xA9", "unexpected non-ASCII character outside of string or character literal", "0:1@1",
         "END END"},
        {"x\xE2\x82\xAC;", "unexpected non-ASCII character outside of string or character literal", "0:2@3",
         "IDEN:x END SEMICOLON END"},
        {"\xE2\x82x", "unexpected non-ASCII character outside of string or character literal", "0:1@1",
         "END IDEN:x"},
        {"\xff", "unexpected non-ASCII character outside of string or character literal", "0:1@0", "END END"},
        {"/* x", "eof in comment", "0:4@3", "END"},
        {"/*/", "eof in comment", "0:3@2", "END"},
        {"a /**", "eof in comment", "0:5@4", "IDEN:a END"},
        {"0x", "malformed hex constant", "0:1@0", "END"},
        {"a 0xg b", "malformed hex constant", "0:3@2", "IDEN:a END IDEN:b"},
        {"1e", "malformed floating point constant exponent", "0:2@1", "END"},
        {"1e+;", "malformed floating point constant exponent", "0:4@3", "END END"},
        {"1ex", "malformed floating point constant exponent", "0:3@2", "END END"},
        {"1.5e-a", "malformed floating point constant exponent", "0:6@5", "END END"},
        {"5abc", "invalid numeric literal operator 'a'", "0:2@1", "END IDEN:bc"},
        {"0abc", "invalid numeric literal operator 'a'", "0:2@1", "END IDEN:bc"},
        {"0_", "invalid numeric literal operator '_'", "0:2@1", "END END"},
        {"1.q", "invalid numeric literal operator 'q'", "0:3@2", "END END"},
        {"1e5x", "invalid numeric literal operator 'x'", "0:4@3", "END END"},
        {"1_000", "invalid numeric literal operator '_'", "0:2@1", "END INT=0/8"},
        {"08", "invalid digit '8' in octal constant", "0:2@1", "END"},
        {"0912 ", "invalid digit '9' in octal constant", "0:4@3", "END END"},
        {"0b12", "invalid digit '2' in binary constant", "0:4@3", "END END", Revision::Later},
        {"0b9;", "invalid digit '9' in binary constant", "0:3@2", "END SEMICOLON END", Revision::Later},
        {"18446744073709551616", "integer constant 18446744073709551616 is too large", "0:1@0",
         "INT=18446744073709551615"},
        {"99999999999999999999999", "integer constant 99999999999999999999999 is too large", "0:1@0",
         "INT=18446744073709551615"},
        {"x = 0x10000000000000000", "integer constant 010000000000000000 is too large", "0:5@4",
         "IDEN:x ASS INT=18446744073709551615/16"},
        {"1e999", "floating point constant 1e999 is too large", "0:1@0", "FLOAT=inf"},
        {"18446744073709551616;", "integer constant 18446744073709551616 is too large", "0:1@0",
         "INT=18446744073709551615 SEMICOLON END"},
        {"\"abc", "eof in string", "0:4@3", "STRING:abc"},
        {"\"ab\nc", "newline in string", "1:0@3", "STRING:ab IDEN:c"},
        {"\"a\\qb", "unknown escape sequence: q", "0:4@3", "STRING:a IDEN:b"},
        {"\"a\\'", "unknown escape sequence: '", "0:4@3", "STRING:a END"},
        {"\"a\\08", "non-octal character in escape sequence: '8'", "0:5@4", "STRING:a INT=8"},
        {"\"\\400", "octal escape value > 255: 256", "0:3@2", "STRING END"},
        {"\"\\x4g\"", "non-hex character in escape sequence: 'g'", "0:5@4", "STRING:\\x04g END"},
        {"\"\\uD800\"", "invalid Unicode code point in escape sequence: 0xd800", "0:3@2", "STRING:\\x00 END"},
        {"\"a\\U00110000\"", "invalid Unicode code point in escape sequence: 0x110000", "0:4@3",
         "STRING:a\\x00 END"},
        {"`abc", "eof in string", "0:4@3", "STRING:abc"},
        {"''", "empty character literal", "0:2@1", "CHAR=0 END"},
        {"'", "empty character literal", "0:1@0", "CHAR=0"},
        {"'\\0'", "non-octal character in escape sequence: '''", "0:4@3", "CHAR=0 END"},
        {"'\\x4'", "non-hex character in escape sequence: '''", "0:5@4", "CHAR=4 END"},
        {"'\\q'", "unknown escape sequence: \\q", "0:3@2", "CHAR=113 END"},
        {"'\\\"'", "unknown escape sequence: \\\"", "0:3@2", "CHAR=34 END"},
        {"'1x", "missing closing '", "0:3@2", "CHAR=49 IDEN:x"},
        {"'\xff'", "invalid UTF-8 start byte: 0xff", "0:2@1", "CHAR=0 END"},
        {"'\xC3'", "invalid UTF-8 continuation byte", "0:3@2", "CHAR=0 END"},
        {"'\xED\xA0\x80'", "invalid Unicode codepoint: 0xd800", "0:2@3", "CHAR=0 END"},
        {"'\xF4\x90\x80\x80'", "invalid Unicode codepoint: 0x110000", "0:2@4", "CHAR=0 END"},
        {"'\xC1\xBF'", "overlong UTF-8 encoding for codepoint: 0x7f", "0:2@2", "CHAR=0 END"},
        {"'\xE0\x80\x80'", "overlong UTF-8 encoding for codepoint: 0x0", "0:2@3", "CHAR=0 END"},
        {"'\xF0\x8F\xBF\xBF'", "overlong UTF-8 encoding for codepoint: 0xffff", "0:2@4", "CHAR=0 END"},
        // Only the last error is kept.
        {"$ 0x", "malformed hex constant", "0:3@2", "END END"},
        {"0x $", "unexpected character '$'", "0:4@3", "END END END"},
        {"\"a\\qb\"", "eof in string", "0:6@5", "STRING:a IDEN:b STRING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("input '{}' ({})", escape(c.input), rev_name(c.revision)));
        auto r = lex(c.input, c.revision);
        // Fatal, because the next lines dereference the error.
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(*r.error, c.message);
        // The error has a position of its own, which need not be that of a token: in "1.5e-a" it
        // is 0:6@5, where the exponent goes wrong, not where the number starts.
        EXPECT_EQ(describe(r.error_pos), c.at);
        EXPECT_EQ(describe(r), c.tokens);
    }
}

// Each token's position as line:col@offset.
TEST(LexerPositions, TokenPositions) {
    struct Case {
        std::string input;
        std::vector<std::string> positions;
    };
    // A line break takes column 0 of the line it opens, so in "a\n" the END that falls on it is at
    // 1:0@1. When nothing is left to read, END repeats the last character's position: "x;" ends
    // with 0:2@1 twice. Columns count characters and offsets count bytes. In the row with a
    // two-byte letter in quotes, the x after the blank is the fifth character but has five bytes
    // before it, plus one column for counting from 1, so both numbers come out as 5. A tab counts
    // as one column.
    const std::vector<Case> cases = {
        {"", {"0:0@-1"}},
        {"a\n", {"0:1@0", "1:0@1"}},
        {"x;", {"0:1@0", "0:2@1", "0:2@1"}},
        {"\tx", {"0:2@1"}},
        {"\r\nx", {"1:1@2"}},
        {"a\r\nbc d", {"0:1@0", "1:1@3", "1:4@6"}},
        // The bytes of one character share a column.
        {"\"\xC3\xA9\" x", {"0:1@0", "0:5@5"}},
        {"\"\xE2\x82\xAC\"x", {"0:1@0", "0:4@5"}},
        {"'\xF0\x9F\x98\x80' z", {"0:1@0", "0:5@7"}},
        {"c\"s\"", {"0:1@0", "0:4@3"}},
        {"  123 4.5", {"0:3@2", "0:7@6"}},
        {"a // c\n", {"0:1@0", "1:0@6"}},
        {"f(\n  'a,\n)", {"0:1@0", "0:2@1", "1:3@5", "1:5@7", "2:1@9", "2:1@9"}},
        {"a\n\nb", {"0:1@0", "2:1@3"}},
        // An identifier ended by a multi-byte character or a line break.
        {"ab\xC3\xA9 x", {"0:1@0", "0:3@2", "0:5@5"}},
        {"ab\ncd\n  e", {"0:1@0", "1:1@3", "2:3@8"}},
        // The byte after an identifier or number is pushed back; the next
        // token starts with it or after the blanks that begin with it.
        {"ab \n  c", {"0:1@0", "1:3@6"}},
        {"12  x", {"0:1@0", "0:5@4"}},
        {"a;b", {"0:1@0", "0:2@1", "0:3@2"}},
        {"ab\t\tc", {"0:1@0", "0:5@4"}},
        {"ab   ", {"0:1@0", "0:5@4"}},
        {"ab\r\n x", {"0:1@0", "1:2@5"}},
        {"12;x", {"0:1@0", "0:3@2", "0:4@3"}},
        {"9\n  75)", {"0:1@0", "1:3@4", "1:5@6", "1:5@6"}},
        {"3\xC3\xA9", {"0:1@0", "0:2@1", "0:2@2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("input '{}'", escape(c.input)));
        auto r = lex(c.input);
        std::vector<std::string> got;
        for (const auto& t : r.tokens) got.push_back(describe(t.pos));
        // Whole lists are compared, so a missing or extra token fails the case as surely as a
        // wrong position.
        EXPECT_EQ(got, c.positions);
    }
}

// Comments are kept apart from the tokens, with their text and the position
// of the character that marks them.
TEST(LexerComments, TextAndStoredPosition) {
    struct Case {
        std::string input;
        std::vector<std::string> comments;  // text, then position
        std::string tokens;
    };
    const std::vector<Case> cases = {
        {"// c", {"// c 0:2@1"}, "END"},
        {"# c\nx", {"# c 0:1@0"}, "IDEN:x"},
        // A NUL byte ends a line comment.
        {std::string("x # a\0y", 7), {"# a 0:3@2"}, "IDEN:x IDEN:y"},
        {"/* /* */", {"/* /* */ 0:2@1"}, "END"},
        {"a /** b **/ c", {"/** b **/ 0:4@3"}, "IDEN:a IDEN:c"},
        {"/*\n*/ x // y\n# z", {"/*\\x0a*/ 0:2@1", "// y 1:7@9", "# z 2:1@13"}, "IDEN:x END"},
        {"// a\r\nb", {"// a\\x0d 0:2@1"}, "IDEN:b"},
        {"#\n#", {"# 0:1@0", "# 1:1@2"}, "END"},
        {"a/**/b", {"/**/ 0:3@2"}, "IDEN:a IDEN:b"},
        {"x /* y", {}, "IDEN:x END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("input '{}'", escape(c.input)));
        auto r = lex(c.input);
        std::vector<std::string> got;
        // The text is escaped here too, so that line breaks inside a block comment can be written
        // in the table.
        for (const auto& cm : r.comments) got.push_back(escape(cm.text) + " " + describe(cm.pos));
        EXPECT_EQ(got, c.comments);
        EXPECT_EQ(describe(r), c.tokens);
    }
}

// The buffer gives no way to make a read fail; an explicit instantiation
// (which ignores access) lets the test reach its stream.
using StreamMember = std::unique_ptr<zk::io::MemoryStream> zk::io::Buffer::*;
// Declared at namespace scope so that stream_of can find it by ordinary lookup; a friend defined
// inside a template is not visible that way by itself.
StreamMember buffer_stream_member();
template <StreamMember M>
struct StreamAccess {
    // Instantiating the template defines this function, with the member pointer it was given as
    // the return value.
    friend StreamMember buffer_stream_member() { return M; }
};
// There must be just one instantiation, since a second would define the same function again. It
// depends on the member's name and exact type, so a change to either in the buffer stops this file
// from compiling.
template struct StreamAccess<&zk::io::Buffer::m_stream>;

// Applying the member pointer gives the buffer's unique_ptr, and the outer star gives the stream
// it owns. The reference is good only as long as the buffer keeps that stream.
zk::io::MemoryStream& stream_of(zk::io::Buffer& buffer) { return *(buffer.*buffer_stream_member()); }

// Sets the stream's failure flag at four different moments: before the first read, after one
// token, after two tokens, and before the lexer exists. In the first three the scan must end with
// a single END and report the end of input, not loop or deliver more text.
TEST(LexerInput, FailedReadEndsTheInput) {
    {
        // Failing from the first read: one END, like empty input.
        auto buffer = zk::io::Buffer::from_string("abc def");
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        // Set after the lexer is built, because its constructor clears the flag; the other way
        // round, the text would be read normally, as the last block shows.
        stream_of(buffer).failed = true;
        lexer.tokenize();
        EXPECT_EQ(describe(result), "END");
        EXPECT_EQ(describe(result.tokens[0].pos), "0:0@-1");
        EXPECT_TRUE(lexer.is_eof());
    }
    struct MidCase {
        const char* what;
        const char* source;
        const char* tokens;
        const char* end_pos;
    };
    // In both rows the first token ends only when the character after it has been read. That
    // character is still waiting when the stream fails, and END takes its position: offset 3, the
    // blank after abc, in the first row and offset 2, the line break, in the second.
    const MidCase mid_cases[] = {
        // Scanning stops instead of spinning.
        {"after a blank", "abc def ghi", "IDEN:abc END", "0:4@3"},
        // The line break after an identifier was already read and pushed
        // back: it is still delivered, on the next line.
        {"after a pushed-back line break", "ab\ncd", "IDEN:ab END", "1:0@2"},
    };
    for (const MidCase& c : mid_cases) {
        // One token read, then the stream fails.
        auto buffer = zk::io::Buffer::from_string(c.source);
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        // The single-token call fills a token supplied by the caller, so one is appended first.
        // The later call to tokenize adds to the list and keeps what is there, which is why the
        // expected text still begins with the name.
        result.tokens.emplace_back();
        lexer.next(result.tokens.back());
        stream_of(buffer).failed = true;
        lexer.tokenize();
        EXPECT_EQ(describe(result), c.tokens) << c.what;
        EXPECT_EQ(describe(result.tokens[1].pos), c.end_pos) << c.what;
        EXPECT_TRUE(lexer.is_eof()) << c.what;
    }
    {
        // Failing with nothing pushed back, before blanks: nothing after the
        // failure is consumed, so END marks the last character delivered.
        auto buffer = zk::io::Buffer::from_string("x;  \n  y z");
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        // Two tokens are read so that the last one is the semicolon. It is complete in itself,
        // unlike a name, which needs a look at the next character and would leave that one pushed
        // back.
        for (int i = 0; i < 2; ++i) {
            result.tokens.emplace_back();
            lexer.next(result.tokens.back());
        }
        stream_of(buffer).failed = true;
        lexer.tokenize();
        EXPECT_EQ(describe(result), "IDEN:x SEMICOLON END");
        // This is the semicolon's own position. Had the blanks after it been consumed, END would
        // lie further on.
        EXPECT_EQ(describe(result.tokens[2].pos), "0:2@1");
        EXPECT_TRUE(lexer.is_eof());
    }
    {
        // The lexer starts by clearing the buffer's error state.
        auto buffer = zk::io::Buffer::from_string("abc");
        // Set before the lexer is built, the reverse of the blocks above, so that the constructor
        // has something to clear.
        stream_of(buffer).failed = true;
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        lexer.tokenize();
        // All three letters arrive, so the failure is gone. There is no END because the name
        // itself ran into the end of the text.
        EXPECT_EQ(describe(result), "IDEN:abc");
    }
}

// The brace table pairs every "{" with the "}" that closes it by token
// index; a stray "}" closes nothing and an unclosed "{" stays open.
TEST(LexerBraces, TablePairsBraces) {
    struct Case {
        const char* source;
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
    };
    // Stands in place of the closing index for a brace that is still open at the end of the text.
    constexpr uint32_t open = zk::BracePair::UNCLOSED;
    // Pairs hold token indexes, not text offsets, and are listed in the order of their opening
    // braces. In "{ a { b } c }" the tokens are numbered 0 to 6, so the outer pair is 0 and 6 and
    // the inner one 2 and 4. In the last row the braces inside the string and the comment are not
    // brace tokens: the string is token 4 as a whole, and the brace after the comment is token 6.
    const Case cases[] = {
        {"a b", {}},
        {"{ }", {{0, 1}}},
        {"{ a { b } c }", {{0, 6}, {2, 4}}},
        {"} { } }", {{1, 2}}},
        {"{ a { b }", {{0, open}, {2, 4}}},
        {"f() { \"{\" } // {\n{", {{3, 5}, {6, open}}},
    };
    for (const Case& c : cases) {
        auto buffer = zk::io::Buffer::from_string(c.source);
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        lexer.tokenize();
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        // Copied into plain pairs, which can be compared with the expected list and printed when
        // they differ.
        for (const zk::BracePair& pair : result.braces) pairs.emplace_back(pair.open, pair.close);
        EXPECT_EQ(pairs, c.pairs) << c.source;
    }
    {
        // A token scanned on its own is placed by the caller: no table.
        auto buffer = zk::io::Buffer::from_string("{ { } }");
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result);
        result.tokens.emplace_back();
        lexer.next(result.tokens.back());
        lexer.tokenize();
        // Not even the inner pair is recorded, although tokenize scanned both of its braces, as
        // tokens 1 and 2. The first token, taken by itself, rules out the table for the rest of
        // the scan.
        EXPECT_TRUE(result.braces.empty());
    }
}

TEST(LexerInput, BufferFromStringAndFile) {
    std::string text = "ab";
    auto buffer = zk::io::Buffer::from_string(text);
    text = "zz";  // the buffer holds its own copy
    char c = 0;
    // A read returns an optional error: no value means that a character was stored in c.
    EXPECT_FALSE(buffer.read(&c).has_value());
    EXPECT_EQ(c, 'a');
    EXPECT_FALSE(buffer.read(&c).has_value());
    EXPECT_EQ(c, 'b');
    // Asked twice, because the end must be a lasting state: a further read reports it again.
    EXPECT_EQ(buffer.read(&c), zk::io::Error::eof);
    EXPECT_EQ(buffer.read(&c), zk::io::Error::eof);

    const std::string path = std::string(ZK_TEST_DATA_DIR) + "/sample.zs";
    auto file = zk::io::Buffer::from_file(path);
    // The loop below appends a character for each read that returns no error, and stops at the
    // first one that does.
    std::string read;
    while (!file.read(&c)) read += c;
    EXPECT_EQ(read, read_file(path));
    // Without this check, two empty strings would count as equal contents and the comparison above
    // would prove nothing.
    EXPECT_FALSE(read.empty());

    const std::string missing = std::string(ZK_TEST_DATA_DIR) + "/no-such-file.zs";
    try {
        zk::io::Buffer::from_file(missing);
        // Reached only if opening the missing file did not throw, which would otherwise let the
        // test pass with no check made.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // The exact message matters here, including the path in quotes, so the exception is caught
        // by hand; the directory below only has to throw.
        EXPECT_EQ(std::string(e.what()), "unable to open file '" + missing + "'");
    }
    // A directory exists as a path but has no text to read, and it has to be refused like a
    // missing file.
    EXPECT_THROW(zk::io::Buffer::from_file(ZK_TEST_DATA_DIR), std::runtime_error);
}

// What every result must satisfy, whatever the input.
void check_invariants(const std::string& input, const zk::Tokenization& r) {
    // Signed, because offsets can be -1; compared with an unsigned size, -1 would turn into a huge
    // number.
    const auto size = static_cast<int64_t>(input.size());
    ASSERT_FALSE(r.tokens.empty());
    // Starts at -1 so that the END of empty input, which has that offset, is accepted.
    int64_t last = -1;
    for (const auto& t : r.tokens) {
        // Equal offsets are allowed, since END may repeat the position of the token before it:
        // "x;" gives 0, 1, 1. Only a step backwards is an error.
        ASSERT_GE(t.pos.offset, last);
        ASSERT_LT(t.pos.offset, std::max<int64_t>(size, 1));
        last = t.pos.offset;
        // These types exist in the enumeration but must not come out of a scan. Two of them have a
        // visible counterpart in the tables above: >> arrives as two GT tokens, and ~ as NOT.
        ASSERT_TRUE(t.type != T::ERROR && t.type != T::RSHIFT && t.type != T::TILDE && t.type != T::MUTREF &&
                    t.type != T::MOVEREF);
        ASSERT_EQ(t.node, nullptr);
    }
    for (const auto& cm : r.comments) {
        // Unlike a token, a comment cannot have offset -1: its position is that of a marking
        // character that has been read.
        ASSERT_GE(cm.pos.offset, 0);
        ASSERT_LT(cm.pos.offset, size);
        ASSERT_LE(static_cast<int64_t>(cm.text.size()), size);
    }
    if (r.error) {
        ASSERT_GE(r.error_pos.offset, -1);
        ASSERT_LT(r.error_pos.offset, std::max<int64_t>(size, 1));
    }
}

// Everything a scan yields, positions included, as one text.
std::string describe_fully(const zk::Tokenization& r) {
    std::string out;
    for (const auto& t : r.tokens) {
        // The integer value and the base are written for every token, whatever its type. Two scans
        // that agree on names and texts still differ here if one of them leaves something else in
        // those fields.
        out += fmt::format("{}@{} i={} base={}\n", describe(t), describe(t.pos), t.val.i, t.int_base);
    }
    for (const auto& cm : r.comments) out += fmt::format("comment {}@{}\n", escape(cm.text), describe(cm.pos));
    if (r.error) out += fmt::format("error {}@{}\n", *r.error, describe(r.error_pos));
    return out;
}

// The same text scanned one token at a time by `next`, which never takes
// the whole-text shortcuts of `tokenize`.
zk::Tokenization lex_one_by_one(const std::string& text, Revision revision) {
    auto buffer = zk::io::Buffer::from_string(text);
    zk::Tokenization result;
    zk::Lexer lexer(&buffer, &result, revision);
    // The end is tested before each token and not after, so empty input still gets one call and
    // yields its END, as tokenize does.
    while (!lexer.is_eof()) {
        result.tokens.emplace_back();
        lexer.next(result.tokens.back());
    }
    return result;
}

// Every prefix of a realistic file, then random bytes: the lexer always ends
// (and the sanitizer build sees every path that reads past the input).
TEST(LexerRobustness, PrefixesOfSampleAndRandomBytesTerminate) {
    const std::string sample = read_file(std::string(ZK_TEST_DATA_DIR) + "/sample.zs");
    // Guards the loops below: with a tiny or empty sample they would pass while trying next to
    // nothing.
    ASSERT_GT(sample.size(), 500u);

    // The sample has to lex without error, finish with END and hold exactly three comments, so an
    // edit to that file must keep to this or change the numbers here.
    auto whole = lex(sample);
    EXPECT_FALSE(whole.error.has_value()) << *whole.error << " at " << describe(whole.error_pos);
    EXPECT_EQ(whole.tokens.back().type, T::END);
    EXPECT_EQ(whole.comments.size(), 3u);

    for (Revision rev : {Revision::Earlier, Revision::Later}) {
        // The bound includes the full length, so the run goes from the empty text to the whole
        // sample. Cutting at each byte stops the scan inside every string, comment, number and
        // escape the sample has.
        for (size_t n = 0; n <= sample.size(); ++n) {
            std::string prefix = sample.substr(0, n);
            auto r = lex(prefix, rev);
            SCOPED_TRACE(n);
            check_invariants(prefix, r);
            // Stops at the first bad prefix; those after it would probably fail in the same way
            // and bury the useful message.
            if (HasFatalFailure()) return;
        }
    }

    // Bytes the lexer treats specially, mixed with arbitrary ones.
    static const char ALPHABET[] = "ab_cxXeE019.'\"`\\/*#\n\r\t +-<>=&|?u{}()$\x80\xC3\xA9\xE2\xF0\x8F\xff\0";
    // The length is passed explicitly because the bytes end with a NUL that belongs to the
    // alphabet; built from the pointer alone, the string would stop before it. Subtracting 1 drops
    // only the terminator the compiler adds.
    const std::string alphabet(ALPHABET, sizeof ALPHABET - 1);
    // The fixed seed, with plain remainders in place of a library distribution, produces the same
    // inputs on every run, so a failure can be repeated. An added or removed draw changes all the
    // inputs after it.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 4000; ++i) {
        size_t len = rng() % 48;
        std::string input;
        for (size_t k = 0; k < len; ++k) {
            // About one byte in four comes from the full range of 256; the others are drawn from
            // the alphabet, so that quotes, escapes and number prefixes meet often enough to form
            // near-valid text.
            if (rng() % 4 == 0) {
                input += static_cast<char>(rng() % 256);
            } else {
                input += alphabet[rng() % alphabet.size()];
            }
        }
        // Odd rounds use the later revision and even rounds the earlier one, so each input is
        // tried in just one of them.
        auto r = lex(input, i % 2 ? Revision::Later : Revision::Earlier);
        SCOPED_TRACE(escape(input));
        check_invariants(input, r);
        if (HasFatalFailure()) return;
    }
}

// `tokenize` reads the common tokens straight from the buffer; whatever the
// input, it must give what scanning token by token gives: the same tokens,
// texts, values, positions, comments and error.
TEST(LexerPaths, WholeTextMatchesTokenByToken) {
    // The fixed inputs put operators, names and numbers directly against each other and against
    // the end of the text, where a shortcut that looks one character ahead could differ from the
    // plain scan. Prefixes of the sample and random texts are added below.
    std::vector<std::string> inputs = {
        "a.b", "a..b", "x.5", "a = b == c => d", "=", "a=", "c\"s\" c \"t\" cx", "true false null this This",
        "ab\r\n\t x", "f(a,b)[c]{d;e:f}", "ab\xC3\xA9.c", "a\n\n  b", "in if implements impl", "0x1F.a",
        "x // c\ny # d\n", "a /* b */ c", "s = \"q\\\"r\" + 'c' + `raw`", "12 3;4\n5)", "007 0 0; 0x",
        "123456789012345678 1234567890123456789012", "1e5 2.5 3x 4_ 5\xC3\xA9 0.a a.0",
        "a+b++c+=d-e--f-=g*h*=i%j%=k^l^=m!n!=o?p?.q", "a<b<=c<<d<<=e>f>=g>>h>>=i", "a&b&=c&&d&&=e|f|=g||h||=i",
        "+", "a<", "x>", "p&", "q|", "a /b /=c", "-1 - 2",
    };
    const std::string sample = read_file(std::string(ZK_TEST_DATA_DIR) + "/sample.zs");
    // Takes every seventh length, 0, 7, 14 and so on, since each input here is scanned four times:
    // twice in each revision.
    for (size_t n = 0; n <= sample.size(); n += 7) inputs.push_back(sample.substr(0, n));
    static const char ALPHABET[] = "ab_cxte019.=><+-*%^!?&|\"\\/#\n\r\t ;,:(){}[]\x80\xC3\xA9";
    // This alphabet has no NUL of its own, so the subtraction just removes the terminator and
    // keeps it from being drawn as a character.
    const std::string alphabet(ALPHABET, sizeof ALPHABET - 1);
    std::mt19937 rng(20251216);
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        // The length is drawn once, when the loop starts, and lies between 0 and 23; the count
        // then runs down, with one draw for each character.
        for (size_t k = rng() % 24; k > 0; --k) input += alphabet[rng() % alphabet.size()];
        inputs.push_back(input);
    }
    for (const std::string& input : inputs) {
        for (Revision rev : {Revision::Earlier, Revision::Later}) {
            SCOPED_TRACE(fmt::format("'{}' ({})", escape(input), rev_name(rev)));
            // Compared as text, so a mismatch prints both scans line by line, with types, values
            // and positions. The brace table is not part of that text, as token-by-token scanning
            // does not build one.
            EXPECT_EQ(describe_fully(lex(input, rev)), describe_fully(lex_one_by_one(input, rev)));
            // Asks for any failure, not just a fatal one, because the comparison above is of the
            // kind that lets the test continue.
            if (HasFailure()) return;
        }
    }
}

}  // namespace
