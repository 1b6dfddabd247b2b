// Units of the source printer: output and columns, sigils, literal
// spelling, measuring, and layouts that need a particular tree or setting.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "ast_printer/printer.h"
#include "context/compilation_context.h"
#include "lexer/lexer.h"
#include "parser_harness.h"
#include "util/io.h"
#include "util/panic.h"

namespace {

using namespace zk;
using ast::Node;
using ast::NodeType;

// Unlike a result that stops at the first parse error, text is filled in here even when errors is
// not empty. Tests that expect valid input check errors before they rely on text.
struct Formatted {
    std::string text;
    std::vector<std::string> errors;
};

// Parser, lexer and printer get the same revision, since both syntax and layout depend on it. With
// comments set to false the printer's m_comments keeps its default, which lets a test compare that
// state with an empty comment array.
Formatted format_source(const std::string& source, Revision revision = Revision::Earlier, bool comments = true) {
    test::ParseOptions options;
    options.revision = revision;
    options.format_mode = true;
    options.primitives = true;
    test::ParseHarness harness(source, options);
    Node* root = harness.parse_module();
    Formatted result;
    result.errors = harness.errors();
    auto buffer = io::Buffer::from_string(source);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, revision);
    lexer.tokenize();
    AstPrinter printer(root, revision);
    if (comments) printer.m_comments = &tokens.comments;
    result.text = printer.format_to_string();
    return result;
}

// The body of `func t() { ... }` after formatting, one level indented.
std::string format_body(const std::string& body, Revision revision = Revision::Earlier) {
    // The body is wrapped in a function because the harness parses whole modules. The check is
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    Formatted formatted = format_source("func t() {\n" + body + "\n}\n", revision);
    EXPECT_TRUE(formatted.errors.empty()) << body << "\n" << (formatted.errors.empty() ? "" : formatted.errors[0]);
    const std::string prefix = "func t() {\n";
    const std::string suffix = "}\n";
    std::string text = formatted.text;
    // Cuts the wrapper off again: "func t() {\n    let a = 1;\n}\n" becomes "    let a = 1;\n",
    // with the indentation kept. If the output does not start with the prefix, the whole text is
    // returned, so a failing comparison shows what was printed.
    if (text.rfind(prefix, 0) == 0 && text.size() >= prefix.size() + suffix.size()) {
        text = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    }
    return text;
}

// Turns a panic into an exception, so a test can catch it and read the message instead of ending
// the process. It must not return, as a panic handler's caller does not expect to go on.
[[noreturn]] void throwing_panic(const std::string& message) { throw std::runtime_error(message); }

// ---- Output ----------------------------------------------------------------

TEST(AstPrinterOutput, ColumnCountsBytesSinceTheLastNewline) {
    // The pieces go to emit one by one, so the column has to carry over between calls. "abc" gives
    // 3, then "de\n  " restarts the count at its newline and ends at 2, for the two spaces after
    // it.
    struct Case {
        std::vector<std::string> pieces;
        int column;
    };
    const Case cases[] = {
        {{"ab"}, 2},
        {{"ab\ncde"}, 3},
        {{"\xC3\xA9"}, 2},  // a two-byte character
        {{"abc", "\n"}, 0},
        {{"abc", "de\n  "}, 2},
        {{"a", "b", "c"}, 3},
    };
    for (const Case& c : cases) {
        // A fresh printer for each case, because the column left by one case would otherwise be
        // the start of the next.
        AstPrinter printer;
        std::string buffer;
        printer.m_buffer = &buffer;
        std::string all;
        for (const std::string& piece : c.pieces) {
            printer.emit(piece);
            all += piece;
        }
        EXPECT_EQ(printer.m_current_column, c.column) << all;
        EXPECT_EQ(buffer, all);
    }
}

TEST(AstPrinterOutput, IndentIsFourSpacesALevel) {
    // Level -1 has to print nothing, just like 0, while 3 gives 12 spaces and 12 gives 48. The
    // expected length tests the sign before the cast, since a negative number cast to size_t would
    // become a huge length.
    for (int level : {-1, 0, 1, 3, 12}) {
        AstPrinter printer;
        std::string buffer;
        printer.m_buffer = &buffer;
        printer.print_indent(level);
        EXPECT_EQ(buffer, std::string(static_cast<size_t>(level > 0 ? level * 4 : 0), ' '));
    }
}

TEST(AstPrinterOutput, SigilPrefixes) {
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::Pointer), "*");
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::Reference), "&");
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::Optional), "?");
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::MutRef), "&mut");
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::Move), "&move");
    // Fixed arrays and spans have an empty prefix, which is a valid answer. Only None, below, is
    // expected to panic.
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::FixedArray), "");
    EXPECT_EQ(get_sigil_symbol(ast::SigilKind::Span), "");

    // The handler is shared state, so the previous one is kept and put back after the catch.
    // ADD_FAILURE is not fatal, so the restore is also reached when no panic comes.
    PanicHandler previous = set_panic_handler(throwing_panic);
    try {
        get_sigil_symbol(ast::SigilKind::None);
        ADD_FAILURE() << "no panic";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown sigil None");
    }
    set_panic_handler(previous);
}

// Prints a small hand-built tree through a printer that is already busy, then through the free
// function. Both must give the same text, and the busy printer must keep its place in its
// comments. A null node gives an empty string in both.
TEST(AstPrinterOutput, NodeTextIsPrintedFreshWithoutStateOrComments) {
    EXPECT_EQ(format_node_to_string(nullptr), "");
    AstPrinter outer;
    EXPECT_EQ(outer.format_node_to_string(nullptr), "");

    CompilationContext cc;
    // The literal node stores only the address of this token, so the token must live as long as
    // the tree is printed.
    Token one(TokenType::INT);
    one.val.i = 1;
    one.pos = Pos{5, 9, 80};
    Node* literal = cc.create_node(NodeType::LiteralExpr);
    literal->token = &one;
    Node* ret = cc.create_node(NodeType::ReturnStmt);
    ret->data.return_stmt->expr = literal;
    Node* block = cc.create_node(NodeType::Block);
    block->data.block->has_braces = true;
    block->data.block->statements.add(ret);
    ret->parent = block;

    array<Comment> comments;
    // The comment's position lies before the literal's, so it would be due for output if the
    // nested print used the outer printer's comments.
    comments.add(Comment{"// pending", Pos{1, 1, 10}});
    outer.m_comments = &comments;
    // Indent 5 and column 40 would show in the result if they leaked: the return line would start
    // after 24 spaces instead of 4.
    outer.m_indent = 5;
    outer.m_current_column = 40;
    EXPECT_EQ(outer.format_node_to_string(block), "{\n    return 1;\n}");
    EXPECT_EQ(outer.m_comment_idx, 0u);
    EXPECT_EQ(format_node_to_string(block), "{\n    return 1;\n}");
}

// ---- Comments and blank lines ----------------------------------------------

TEST(AstPrinterComments, NoCommentArrayPrintsLikeAnEmptyOne) {
    // The source is already in its formatted form, so the second check can compare the output with
    // the source itself. That rules out both runs agreeing on the same wrong text.
    const std::string source = "func f() {\n    let x = 1;\n\n    let y = 2;\n}\n\nlet z = 3;\n";
    EXPECT_EQ(format_source(source, Revision::Earlier, false).text, format_source(source).text);
    EXPECT_EQ(format_source(source).text, source);
}

TEST(AstPrinterComments, BlankLinesBetweenTopLevelDeclarations) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        // A function ends its own line, so one blank line always follows it.
        {"func f() {}\nstruct S {}\n", "func f() {}\n\nstruct S {}\n"},
        {"func f() {}\n\nstruct S {}\n", "func f() {}\n\nstruct S {}\n"},
        {"func f() {}\n\n\n\nstruct S {}\n", "func f() {}\n\n\n\nstruct S {}\n"},
        {"let a = 1;\nlet b = 2;\n", "let a = 1;\nlet b = 2;\n"},
        {"let a = 1;\n\n\nlet b = 2;\n", "let a = 1;\n\n\nlet b = 2;\n"},
        // A comment after a top-level declaration moves to its own line.
        {"let a = 1; // one\nlet b = 2;\n", "let a = 1;\n// one\nlet b = 2;\n"},
    };
    // The source is streamed as the failure message because the cases share one assertion line,
    // which alone would not tell which one failed.
    for (const Case& c : cases) EXPECT_EQ(format_source(c.source).text, c.expected) << c.source;
}

TEST(AstPrinterComments, EmptyBlockCommentsDependOnRevision) {
    const std::string source = "func f() {\n    if true {\n        // inside\n    }\n}\n";
    // In the later revision the comment keeps the block open, so the source comes back unchanged.
    EXPECT_EQ(format_source(source, Revision::Later).text, source);
    // The earlier revision prints "{}" and the comment moves before the
    // next place that flushes comments: here the function's closing brace.
    EXPECT_EQ(format_source(source, Revision::Earlier).text,
              "func f() {\n    if true {}\n    // inside\n\n}\n");
}

// ---- Literals --------------------------------------------------------------

// Lexes one literal and returns its token.
Token lex_one(const std::string& text) {
    // The buffer and token list are local, so the type, text and value of the first token are
    // copied into a new one, without its position. If nothing was lexed, the caller gets a default
    // token and its own comparison of type or value has to catch that.
    auto buffer = io::Buffer::from_string(text);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, Revision::Earlier);
    lexer.tokenize();
    EXPECT_FALSE(tokens.error) << text << ": " << tokens.error.value_or("");
    Token token;
    if (tokens.tokens.size() > 0) {
        const Token& first = *tokens.tokens.begin();
        token.type = first.type;
        token.str = first.str;
        token.val = first.val;
    }
    return token;
}

bool has_invisible_byte(const std::string& text) {
    // The loop variable is unsigned so that bytes from 0x80 up compare as 128 to 255. As a signed
    // char they would be negative, fall below 0x20 and flag ordinary UTF-8 text. Newline is let
    // through because whole formatted files are checked too; a raw tab counts as invisible.
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    }
    return false;
}

// Makes 512 round trips, 256 byte values in two literal kinds. From 0x80 up, the byte stands alone
// between ASCII letters and is not valid UTF-8, yet the same byte has to come back.
TEST(AstPrinterLiterals, EveryStringByteIsWrittenVisiblyAndReadsBack) {
    for (int byte = 0; byte < 256; ++byte) {
        for (TokenType type : {TokenType::STRING, TokenType::C_STRING}) {
            Token token(type);
            // The byte is appended as a char, so value 0 stays in the string instead of ending it.
            // The "z" after it is no hex digit and cannot be taken for part of a hex escape.
            token.str = std::string("a") + static_cast<char>(byte) + "z";
            const std::string spelled = spell_literal_token(&token);
            EXPECT_FALSE(has_invisible_byte(spelled)) << "byte " << byte;
            const Token back = lex_one(spelled);
            EXPECT_EQ(back.type, type) << spelled;
            EXPECT_EQ(back.str, token.str) << "byte " << byte << " spelled " << spelled;
        }
    }
}

TEST(AstPrinterLiterals, ValidUtf8StaysAndC1ControlsAreEscaped) {
    Token token(TokenType::STRING);
    token.str = "h\xC3\xA9llo \xF0\x9F\x98\x80 \xC2\x85";
    EXPECT_EQ(spell_literal_token(&token), "\"h\xC3\xA9llo \xF0\x9F\x98\x80 \\u0085\"");
    EXPECT_EQ(lex_one(spell_literal_token(&token)).str, token.str);
}

TEST(AstPrinterLiterals, EveryControlCharacterIsWrittenVisiblyAndReadsBack) {
    std::vector<int64_t> values;
    // Values 0 to 0x9F take in the ASCII controls, quotes and backslash, DEL and the C1 controls.
    // The three added below need two, three and four bytes in UTF-8.
    for (int64_t v = 0; v < 0xA0; ++v) values.push_back(v);
    for (int64_t v : {0xE9, 0x2028, 0x1F600}) values.push_back(v);
    for (int64_t value : values) {
        Token token(TokenType::CHAR);
        token.val.i = value;
        const std::string spelled = spell_literal_token(&token);
        EXPECT_FALSE(has_invisible_byte(spelled)) << "value " << value;
        const Token back = lex_one(spelled);
        EXPECT_EQ(back.type, TokenType::CHAR) << spelled;
        EXPECT_EQ(back.val.i, value) << spelled;
    }
}

TEST(AstPrinterLiterals, FormattedFileHoldsEscapesNotRawBytes) {
    // The backslashes are doubled for C++, so the source holds the escapes as typed text. Lexing
    // turns them into real control bytes, and printing has to spell them as escapes again.
    const std::string source = "func f() {\n    let s = \"\\x1b[31m\\a\\x00\\x7f\";\n    let c = '\\x1b';\n}\n";
    const Formatted formatted = format_source(source);
    ASSERT_TRUE(formatted.errors.empty());
    EXPECT_FALSE(has_invisible_byte(formatted.text));
    EXPECT_NE(formatted.text.find("\"\\x1b[31m\\a\\x00\\x7f\""), std::string::npos) << formatted.text;
    EXPECT_NE(formatted.text.find("'\\x1b'"), std::string::npos) << formatted.text;
}

// Integer literals keep their value when printed back, above the signed
// 64-bit range too (they are held with all their bits), in expressions and
// as tuple members.
TEST(AstPrinterLiterals, IntegersAboveTheSignedRangeKeepTheirValue) {
    // The first value is 2^63 - 1, the largest signed one, and the next is just above it.
    // 18446744073709551615 is 2^64 - 1, whose bits read as a signed number would print as -1. The
    // hex case must also stay in hex.
    const char* bodies[] = {
        "let a = 9223372036854775807;",
        "let b = 9223372036854775808;",
        "let c = 18446744073709551615;",
        "let d = 0xFFFFFFFFFFFFFFFF;",
        "let e = t.18446744073709551615;",
        "let f = t.9223372036854775808;",
    };
    for (const char* body : bodies) {
        // The expected text is the body itself plus what format_body leaves around it: one indent
        // level and the closing newline.
        EXPECT_EQ(format_body(body), std::string("    ") + body + "\n") << body;
    }
}

// ---- Layout of statements and expressions ---------------------------------

TEST(AstPrinterLayout, StatementRewritesKeepTheMeaning) {
    struct Case {
        const char* body;
        const char* expected;
    };
    const Case cases[] = {
        // One pair of parentheses goes; a conditional inside keeps them, or
        // its last value would swallow the block.
        {"while ((n > 0)) {}", "    while (n > 0) {}\n"},
        {"if (c ? a : b) {}", "    if (c ? a : b) {}\n"},
        {"let v = (c ? a : b) ? 1 : 2;", "    let v = (c ? a : b) ? 1 : 2;\n"},
        // Assignments are statements: no conditional, no arrow branches.
        {"if c { x = 1 } else { x = 2 }", "    if c {\n        x = 1\n    } else {\n        x = 2\n    }\n"},
        // A conditional statement ends with ";" so that more may follow.
        {"if c { f() } else { g() }\nh();", "    c ? f() : g();\n    h();\n"},
        // `!` cannot start a statement: the `if` stays, in arrow form.
        {"if !c { f() } else { g() }\nh();", "    if !c => f() else => g()\n    h();\n"},
        {"let t = (1,);", "    let t = (1,);\n"},
        // A declared type stays unless the construct names the same type;
        // one that cannot stand before "{" is not moved there.
        {"let s: Shape = Circle{r: 1};", "    let s: Shape = Circle{r: 1};\n"},
        {"let p: Point = {x: 1};", "    let p = Point{x: 1};\n"},
        {"let o: ?Point = {x: 1};", "    let o: ?Point = {x: 1};\n"},
        {"let p = &mut x;", "    let p = &mut x;\n"},
        {"let v = a ?? b;", "    let v = a ?? b;\n"},
        {"let q = p?.next;", "    let q = p?.next;\n"},
    };
    // Names such as c, f and Point are declared nowhere. That is fine because format_source only
    // lexes, parses and prints, so a case needs valid syntax and nothing more.
    for (const Case& c : cases) {
        const std::string first = format_body(c.body);
        EXPECT_EQ(first, c.expected) << c.body;
    }
}

TEST(AstPrinterLayout, TypeSwitchSpellingFollowsTheRevision) {
    // The same switch has a different spelling in each revision, so the source must match the
    // revision passed in. Both layouts put one branch on a line and drop the comma after the last
    // one.
    EXPECT_EQ(format_body("switch t.(type) { int => f(), else => g() }"),
              "    switch t.(type) {\n        int => f(),\n        else => g()\n    }\n");
    EXPECT_EQ(format_body("switch typeof t { int => f(), else => g() }", Revision::Later),
              "    switch typeof t {\n        int => f(),\n        else => g()\n    }\n");
}

// ---- Measuring -------------------------------------------------------------

std::string repeat_text(const std::string& text, int count) {
    // A count of zero or less gives an empty string.
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

TEST(AstPrinterMeasure, NestedListsAreMeasuredInLinearTime) {
    struct Case {
        const char* name;
        std::string source;
    };
    // Deep enough to expose repeated measuring: if each level measured its nested list twice, the
    // innermost one would be visited about 2^60 times and the test would not finish.
    const int depth = 60;
    const Case cases[] = {
        {"calls", "func f() {\n    let v = " + repeat_text("call_with_a_long_name(argument_one, ", depth) + "x" +
                      repeat_text(")", depth) + ";\n}\n"},
        {"constructs", "func f() {\n    let v = " + repeat_text("Pair{first_value_name, ", depth) + "x" +
                           repeat_text("}", depth) + ";\n}\n"},
        // Branches printed in arrow form switch block flags on the way,
        // which drops cached widths.
        {"branches", "func f() {\n    let v = " + repeat_text("g(if c { ", depth) + "x" + repeat_text(" } else { y })", depth) +
                         ";\n}\n"},
    };
    for (const Case& c : cases) {
        // A steady clock is used because changes to the system time do not affect it. The measured
        // span covers two full rounds of lexing, parsing and printing.
        const auto start = std::chrono::steady_clock::now();
        const Formatted first = format_source(c.source);
        // The message reads errors[0] only when the assertion fails, and then the list has at
        // least one entry. A failure here ends the whole test, so later cases do not run.
        ASSERT_TRUE(first.errors.empty()) << c.name << ": " << first.errors[0];
        const Formatted second = format_source(first.text);
        ASSERT_TRUE(second.errors.empty()) << c.name << ": " << second.errors[0];
        EXPECT_EQ(second.text, first.text) << c.name;
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The bound is generous, so that a slow machine passes while exponential growth does not.
        EXPECT_LT(seconds, 5.0) << c.name;
    }
}

TEST(AstPrinterMeasure, LongOperatorChainDoesNotExhaustTheStack) {
    // A long chain prints back as written; one past the parser's depth limit
    // is refused before anything walks it.
    const std::string source = "func f() {\n    let v = a" + repeat_text(" + a", 199) + ";\n}\n";
    const Formatted formatted = format_source(source);
    ASSERT_TRUE(formatted.errors.empty());
    // With 199 repeats the chain has 200 operands and its line is 810 characters long, and it must
    // still come back on one line.
    EXPECT_EQ(formatted.text, source);
    const Formatted refused = format_source("func f() {\n    let v = a" + repeat_text(" + a", 19999) + ";\n}\n");
    // Fatal on purpose: the next line reads errors[0], which must exist. That line then searches
    // for a part of the message, so other text around it does not matter.
    ASSERT_FALSE(refused.errors.empty());
    EXPECT_NE(refused.errors[0].find("expression nested too deeply"), std::string::npos);
}

// ---- Predicates ------------------------------------------------------------

TEST(AstPrinterPredicates, TypesMatchComparesSpelling) {
    // The pairs differ in one part at a time: the name, the module before the dot, a type argument
    // or the number of them, the sigil, or the array length. "int" and "i64" differ simply because
    // their spelling does.
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"int", "int", true},          {"int", "i64", false},
        {"Point", "Point", true},      {"Point", "Pt", false},
        {"m.Point", "m.Point", true},  {"m.Point", "n.Point", false},
        {"List<int>", "List<int>", true}, {"List<int>", "List<i64>", false},
        {"Map<K, V>", "Map<K>", false}, {"*int", "*int", true},
        {"*int", "&int", false},       {"[4]int", "[4]int", true},
        {"[4]int", "[5]int", false},   {"?Point", "?Point", true},
    };
    for (const Case& c : cases) {
        test::ParseOptions options;
        options.format_mode = true;
        options.primitives = true;
        // The two sides are parsed separately, so even equal spellings give two different trees. A
        // match therefore has to come from comparing their contents and not from shared nodes.
        test::ParseHarness ha(c.a, options);
        test::ParseHarness hb(c.b, options);
        Node* a = ha.parse_type();
        Node* b = hb.parse_type();
        EXPECT_EQ(AstPrinter::types_match(a, b), c.match) << c.a << " vs " << c.b;
    }
    // Two null types do not match, although the pointers are equal, so a missing type never counts
    // as the same type.
    EXPECT_FALSE(AstPrinter::types_match(nullptr, nullptr));
}

// Builds the tree one link at a time and asks again after each step, so the order of these
// statements matters: the same node gives different answers as its surroundings change.
TEST(AstPrinterPredicates, ValueContextWalksUpThroughBranches) {
    CompilationContext cc;
    Node* value = cc.create_node(NodeType::Identifier);
    Node* block = cc.create_node(NodeType::Block);
    // Being the block's return_expr is enough to be a value, even though the block has no parent
    // yet.
    block->data.block->return_expr = value;
    value->parent = block;
    EXPECT_TRUE(is_value_context(value));

    // This node has the block as its parent but is not its return_expr, so it does not count as a
    // value until the block is marked as an arrow branch.
    Node* stmt = cc.create_node(NodeType::Identifier);
    stmt->parent = block;
    EXPECT_FALSE(is_value_context(stmt));
    block->data.block->is_arrow = true;
    EXPECT_TRUE(is_value_context(stmt));

    // For a branch block the answer comes from further up: the walk goes from the block to the
    // `if` and then to whatever holds the `if`.
    Node* if_node = cc.create_node(NodeType::IfExpr);
    if_node->data.if_expr->then_block = block;
    block->parent = if_node;
    EXPECT_FALSE(is_value_context(block));  // the `if` itself has no parent
    Node* ret = cc.create_node(NodeType::ReturnStmt);
    // Only the parent link is set and the return's own expr is left alone, as the question is
    // answered by walking upwards.
    if_node->parent = ret;
    EXPECT_TRUE(is_value_context(block));
    EXPECT_FALSE(is_value_context(nullptr));
}

}  // namespace
