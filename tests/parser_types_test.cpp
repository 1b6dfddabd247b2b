// Type expressions: the prefix grammar, names and type arguments, function
// types, their errors, and the lookaheads that decide without consuming.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.h"
#include "parser_harness.h"

namespace zk::test {
namespace {

// One row of the tree table: a type's source text and the s-expression its parse must print.
struct TypeCase {
    const char* source;
    const char* tree;
};

// Covers the sources that must parse without complaint; those that report an error belong to
// TypeErrorTest.
class TypeTreeTest : public ::testing::TestWithParam<TypeCase> {};

// Parses the source as one bare type and compares the printed tree, then checks separately for
// errors and for leftover input, since the tree alone shows neither.
TEST_P(TypeTreeTest, ParsesToTree) {
    const TypeCase& c = GetParam();
    ParseHarness h(c.source);
    ast::Node* type = h.parse_type();
    EXPECT_EQ(sexpr(type), c.tree) << c.source;
    EXPECT_TRUE(h.errors().empty()) << c.source << ": " << (h.errors().empty() ? "" : h.errors()[0]);
    // A tree can match while tokens remain: for "(A)" the tree is just A, so an unread ")" would
    // show up only here.
    EXPECT_TRUE(h.at_end()) << c.source;
}

// In the trees a sigil wraps what follows it, so "[4]*T" is an array of pointers, while a dotted
// name nests to the left: "m.io.File" gives (. (. m io) File). Lifetime arguments print apart from
// the type arguments, under :lifetimes.
INSTANTIATE_TEST_SUITE_P(
    Forms, TypeTreeTest,
    ::testing::Values(
        TypeCase{"T", "T"},
        TypeCase{"m.io.File", "(. (. m io) File)"},
        // Prefixes nest from the outside in.
        TypeCase{"*?T", "(Pointer (Optional T))"},
        TypeCase{"[4]*T", "(FixedArray 4 (Pointer T))"},
        TypeCase{"?&mut T", "(Optional (MutRef T))"},
        TypeCase{"[3][4]T", "(FixedArray 3 (FixedArray 4 T))"},
        TypeCase{"&T", "(Reference T)"},
        TypeCase{"&'a T", "(Reference a T)"},
        TypeCase{"&mut T", "(MutRef T)"},
        TypeCase{"&(mut) T", "(MutRef T)"},
        TypeCase{"&('a, mut) T", "(MutRef a T)"},
        TypeCase{"&(move) T", "(Move T)"},
        TypeCase{"&move T", "(Move T)"},
        TypeCase{"&() T", "(Reference T)"},
        TypeCase{"&(mut,) T", "(MutRef T)"},
        // Spans: the innermost prefix, ending the type.
        TypeCase{"&[T]", "(Span T)"},
        TypeCase{"&'a [T]", "(Span a T)"},
        TypeCase{"&mut [T]", "(Span :mut T)"},
        TypeCase{"*&[u8]", "(Pointer (Span u8))"},
        TypeCase{"&[4]T", "(Reference (FixedArray 4 T))"},
        // Names with type arguments.
        TypeCase{"List<int>", "(subtype List int)"},
        TypeCase{"List<>", "(subtype List)"},
        TypeCase{"Map<K, V,>", "(subtype Map K V)"},
        TypeCase{"Ref<'a, T>", "(subtype Ref T :lifetimes ((lifetime a)))"},
        TypeCase{"Tuple<...Ts>", "(subtype Tuple (... Ts))"},
        TypeCase{"List<List<int>> ", "(subtype List (subtype List int))"},
        TypeCase{"m.List<T>", "(subtype (. m List) T)"},
        TypeCase{"Outer<T>.Inner", "(. (subtype Outer T) Inner)"},
        TypeCase{"*List<T>", "(Pointer (subtype List T))"},
        // Parentheses only group.
        TypeCase{"(A)", "A"},
        TypeCase{"?(*T)", "(Optional (Pointer T))"},
        TypeCase{"This", "This"},
        // Function types: the result follows the parameters without a colon.
        TypeCase{"func", "(fn-type ())"},
        TypeCase{"func(x: int) bool", "(fn-type ((param x :type int)) :ret bool)"},
        TypeCase{"func<'a>(x: &'a T) &'a T",
                 "(fn-type :lifetimes ((lifetime a)) ((param x :type (Reference a T))) :ret (Reference a T))"}),
    zk::test::SourceName());

// A type with arguments carries the token that begins its whole dotted name: for "m.List<T>" that
// is "m", not "List" or "<".
TEST(TypeExprTest, SubtypeMainTokenIsTheFirstName) {
    ParseHarness h("m.List<T>");
    ast::Node* type = h.parse_type();
    ASSERT_EQ(type->type, ast::NodeType::SubtypeExpr);
    EXPECT_EQ(type->token->str, "m");
}

// The length field holds 32 unsigned bits: a longer length is an error, never
// cut to its low bits (the formatter would then write another program).
TEST(TypeExprTest, FixedSizeMustFitIn32Bits) {
    struct Case {
        const char* source;
        uint32_t size;
        const char* error;
    };
    // The rows sit on both sides of the limit, 2^32 - 1 = 4294967295. The rejected lengths would
    // look plausible if truncated: 4294967296 would become 0, 4294967301 would become 5, and 2^64
    // - 1 would become 4294967295.
    const Case cases[] = {
        {"[0]T", 0, nullptr},
        {"[4294967295]T", 4294967295u, nullptr},
        {"[0xFFFFFFFF]T", 4294967295u, nullptr},
        {"[4294967296]T", 0, "array length 4294967296 does not fit in 32 bits"},
        {"[4294967301]T", 0, "array length 4294967301 does not fit in 32 bits"},
        {"[18446744073709551615]T", 0, "array length 18446744073709551615 does not fit in 32 bits"},
    };
    for (const Case& c : cases) {
        ParseHarness h(c.source);
        ast::Node* type = h.parse_type();
        // The checks below read the node through sigil_type, so a node of another type must end
        // the test here. An ASSERT returns from the whole function, so the remaining rows are then
        // not run.
        ASSERT_EQ(type->type, ast::NodeType::TypeSigil) << c.source;
        // Holds for the rejected lengths too: the error does not stop the parser from reading on
        // to the element type.
        EXPECT_EQ(sexpr(type->data.sigil_type->type), "T") << c.source;
        if (c.error) {
            ASSERT_EQ(h.error_records().size(), 1u) << c.source;
            EXPECT_EQ(h.error_records()[0].message, c.error);
            // The record's column counts from 1, so the length after "[" is at 2. The strings from
            // errors() print one more: there the first token of a line is at 2, as in "1:2:
            // expected ':', got 'int'".
            EXPECT_EQ(h.error_records()[0].pos.col, 2) << c.source;  // at the length
        } else {
            EXPECT_TRUE(h.errors().empty()) << c.source;
            EXPECT_EQ(type->data.sigil_type->fixed_size, c.size) << c.source;
        }
    }
}

// Passing false to parse_type_expr makes it want a ":" before the type. When the colon is missing,
// that is reported and the type is still parsed, so both halves expect the tree "int".
TEST(TypeExprTest, AnnotationFormExpectsColon) {
    ParseHarness a(": int");
    EXPECT_EQ(sexpr(a.run([](Parser& p) { return p.parse_type_expr(false); })), "int");
    EXPECT_TRUE(a.errors().empty());

    ParseHarness b("int");
    EXPECT_EQ(sexpr(b.run([](Parser& p) { return p.parse_type_expr(false); })), "int");
    EXPECT_EQ(b.errors(), std::vector<std::string>{"1:2: expected ':', got 'int'"});
}

TEST(TypeExprTest, FunctionTypeStopsBeforeAssignment) {
    // In `var f: func() = g;` the "=" ends the function type.
    ParseHarness h("func() = g");
    EXPECT_EQ(sexpr(h.parse_type()), "(fn-type ())");
    EXPECT_TRUE(h.errors().empty());
    // The "=" must still be the next token, left for whoever parses the initializer.
    EXPECT_TRUE(h.parser().next_is(TokenType::ASS));
}

// One row of the error table: the source, the tree left after recovery and the full list of
// messages in order.
struct TypeErrorCase {
    const char* source;
    const char* tree;
    std::vector<std::string> errors;
};

class TypeErrorTest : public ::testing::TestWithParam<TypeErrorCase> {};

// Unlike TypeTreeTest this does not ask for the end of input, so a row says nothing about how much
// is left unread after an error.
TEST_P(TypeErrorTest, ReportsAndRecovers) {
    const TypeErrorCase& c = GetParam();
    ParseHarness h(c.source);
    EXPECT_EQ(sexpr(h.parse_type()), c.tree) << c.source;
    // Compares the entire list, so a follow-on message after the first error fails the row as
    // well.
    EXPECT_EQ(h.errors(), c.errors) << c.source;
}

// A type that cannot be read prints as (error ...) around the offending token. Messages at the end
// of input point at the last character: "List<int" has 8 characters, and its END is reported at
// 1:9, the printed column of the "t".
INSTANTIATE_TEST_SUITE_P(
    Errors, TypeErrorTest,
    ::testing::Values(
        TypeErrorCase{"[T]", "(error '[')", {"1:2: expected type identifier, got '['"}},
        TypeErrorCase{"&move [T]", "(error '[')", {"1:8: expected type identifier, got '['"}},
        // A lifetime and mut together need the parenthesised form.
        TypeErrorCase{"&'a mut T", "(error 'mut')", {"1:6: expected type identifier, got 'mut'"}},
        TypeErrorCase{"(A, B)", "A", {"1:4: expected ')', got ','"}},
        // End of input inside type arguments drops the prefixes.
        TypeErrorCase{"*List<", "(subtype List)", {"1:7: unexpected end-of-file"}},
        // A function type at the end of input still wants its result type.
        TypeErrorCase{"func<'this>() T",
                      "(fn-type :lifetimes ((lifetime this)) () :ret T)",
                      {"1:7: 'this is a reserved lifetime and cannot be declared"}},
        TypeErrorCase{"func()", "(fn-type () :ret (error 'END'))", {"1:7: expected type identifier, got 'END'"}},
        TypeErrorCase{"Ref<'this, T>",
                      "(subtype Ref T :lifetimes ((lifetime this)))",
                      {"1:6: 'this is a reserved lifetime and cannot be declared"}},
        TypeErrorCase{"func<T>()", "(fn-type ())", {"1:7: expected lifetime parameter, got 'T'"}},
        // The separator test reports the end of input; the argument loop says no more there.
        TypeErrorCase{"List<int", "(subtype List int)", {"1:9: unexpected 'END'"}}),
    zk::test::SourceName());

// The lookahead recognises less than the parser parses; callers decide by it
// alone, so the table pins both what it accepts and where it stops.
struct LookaheadCase {
    const char* source;
    bool struct_only;
    bool recognised;
    // The index of the first token after the type, counted in tokens and not characters: "Map<K,
    // V,> x" gives 7, for Map < K , V , and >.
    int end_pos;  // checked only when recognised
};

class TypeLookaheadTest : public ::testing::TestWithParam<LookaheadCase> {};

// Runs the lookahead from token 0, then checks that the parser has not moved and that nothing was
// reported, whether or not the type was recognised.
TEST_P(TypeLookaheadTest, RecognisesWithoutConsuming) {
    const LookaheadCase& c = GetParam();
    ParseHarness h(c.source);
    int pos = 0;
    bool result = h.parser().try_parse_type_expr_lookahead(pos, c.struct_only);
    EXPECT_EQ(result, c.recognised) << c.source;
    if (c.recognised) {
        EXPECT_EQ(pos, c.end_pos) << c.source;
    }
    // Keeps tokens[0] in range if a source yields no tokens; the table includes an empty source.
    if (!h.parse_context().tokens.empty()) {
        EXPECT_EQ(h.parser().get(), h.parse_context().tokens[0]) << c.source;
    }
    EXPECT_TRUE(h.errors().empty());
}

// Several refused forms, such as "This", "(T)" and "&[4]T", are ones parse_type accepts in
// TypeTreeTest. A lifetime such as 'a counts as one token, which is why "&'a [T] x" ends at 5.
INSTANTIATE_TEST_SUITE_P(
    Forms, TypeLookaheadTest,
    ::testing::Values(
        LookaheadCase{"T {", true, true, 1},
        LookaheadCase{"a.b.T x", true, true, 5},
        LookaheadCase{"Map<K, V,> x", false, true, 7},
        LookaheadCase{"List<> x", false, true, 3},
        LookaheadCase{"Ref<'a: 'b, T> x", false, true, 8},
        LookaheadCase{"List<int>.Inner x", false, true, 6},
        LookaheadCase{"[4][2]int x", true, true, 7},
        LookaheadCase{"*T x", true, true, 2},
        LookaheadCase{"*&T x", true, true, 3},
        LookaheadCase{"&mut T x", true, true, 3},
        LookaheadCase{"&('a, mut,) T x", true, true, 8},
        LookaheadCase{"&'a [T] x", true, true, 5},
        LookaheadCase{"func(x: int) bool x", false, true, 7},
        LookaheadCase{"func(x: int,) = x", false, false, 0},
        LookaheadCase{"func<'a>() ;", false, true, 6},
        LookaheadCase{"func() {", true, false, 0},
        LookaheadCase{"**T", true, false, 0},
        LookaheadCase{"*[4]T", true, false, 0},
        LookaheadCase{"*?T", true, false, 0},
        LookaheadCase{"?T", false, false, 0},
        LookaheadCase{"This", false, false, 0},
        LookaheadCase{"(T)", false, false, 0},
        LookaheadCase{"&[4]T", false, false, 0},
        LookaheadCase{"&move [T]", false, false, 0},
        LookaheadCase{"&*T", false, false, 0},
        LookaheadCase{"a.", false, false, 0},
        LookaheadCase{"List<int", false, false, 0},
        LookaheadCase{"&", false, false, 0},
        LookaheadCase{"", false, false, 0}),
    [](const ::testing::TestParamInfo<LookaheadCase>& info) {
        // Test names within a suite must be unique, and the source does not show the mode, so the
        // suffix keeps apart two rows that differ only in struct_only.
        return zk::test::readable_name(info.param.source) + (info.param.struct_only ? "_struct_only" : "");
    });

// With 100000 unclosed "A<" the lookahead must simply answer false. It stays silent about the
// depth, whereas the parser reports it for the same input in
// DeepNestingReportsOnceWithoutCrashing.
TEST(TypeLookaheadTest, DeepTypeArgumentsAnswerWithoutExhaustingTheStack) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += "A<";
    ParseHarness h(source);
    int pos = 0;
    EXPECT_FALSE(h.parser().try_parse_type_expr_lookahead(pos, false));
    EXPECT_TRUE(h.errors().empty());
}

TEST(TypeExprTest, DeepNestingReportsOnceWithoutCrashing) {
    // Each opener nests by a different route: type arguments, grouping, a prefix around a group,
    // and spans. None is ever closed, so every level also lacks its closing token.
    for (const char* open : {"A<", "(", "?(", "&["}) {
        std::string source;
        for (int i = 0; i < 100000; ++i) source += open;
        source += "T";
        ParseHarness h(source);
        ast::Node* type = h.parse_type();
        ASSERT_NE(type, nullptr);
        // One message for the whole input: the unclosed levels must not each add their own on the
        // way out. Stopping here on a mismatch also keeps errors()[0] below in range.
        ASSERT_EQ(h.errors().size(), 1u) << open;
        EXPECT_NE(h.errors()[0].find("expression nested too deeply"), std::string::npos) << open;
    }
}

}  // namespace
}  // namespace zk::test
