// The cursor scan: what the editor's questions about a position start from.
// What it finds (member access, call and argument, construct, scope, token
// and declaration) is checked here, as are the cursor conversion and the
// scan's depth on a small stack; the answers built from it, through the
// add-ons.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include "analyzer/scan_method.h"
#include "util/io.h"
#include "small_stack.h"
#include "test_paths.h"

namespace zk {
namespace {

using zk_test::kRoot;

// ---- Cursor conversion --------------------------------------------------------

TEST(ScanCursor, Utf16UnitsBecomeByteOffsetsOnTheNearestBoundary) {
    struct Case {
        const char* what;
        std::string text;
        int64_t units;
        int64_t bytes;
    };
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600: 4 bytes, 2 units
    const Case cases[] = {
        {"start of an empty text", "", 0, 0},
        {"past an empty text", "", 1, 0},
        {"start", "abc", 0, 0},
        {"inside ASCII", "abc", 2, 2},
        {"end of the text", "abc", 3, 3},
        // An editor's text a keystroke ahead of ours: the nearest end.
        {"past the end", "abc", 4, 3},
        {"far past the end", "abc", INT64_MAX, 3},
        {"negative", "abc", -1, 0},
        {"most negative", "abc", INT64_MIN, 0},
        {"after a 2-byte character", "\xC3\xA9x", 1, 2},
        {"after a 3-byte character", "\xE2\x82\xACx", 1, 3},
        {"after a surrogate pair", "a" + emoji + "b", 3, 5},
        {"after the character that follows a pair", "a" + emoji + "b", 4, 6},
        // Between the two units of a pair: past the pair's character.
        {"between the units of a pair", "a" + emoji + "b", 2, 5},
        {"between the units of a pair at the end", emoji, 1, 4},
        {"a pair ending the text", emoji, 2, 4},
        // A sequence cut short by the end of the text ends at the end.
        {"after a cut 4-byte sequence", "a\xF0\x9F", 2, 3},
        {"after a cut 3-byte sequence", "\xE2\x82", 1, 2},
        {"before a cut sequence", "a\xF0\x9F", 1, 1},
        // A stray continuation byte is a character of its own.
        {"after a stray continuation byte", "\x80x", 1, 1},
        {"after a byte that starts nothing", "\xFFx", 2, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(utf16_to_byte_offset(c.text, c.units), c.bytes) << c.what;
}

// ---- The scan -------------------------------------------------------------------

// A document with cursors marked by '|' (the marks are not part of the text).
struct Marked {
    std::string text;
    std::vector<int64_t> cursors;
};

Marked marked(const std::string& source) {
    Marked m;
    for (char ch : source) {
        if (ch == '|') {
            m.cursors.push_back(static_cast<int64_t>(m.text.size()));
        } else {
            m.text += ch;
        }
    }
    return m;
}

class CursorScan : public ::testing::Test {
protected:
    CursorScan() { analyzer.get_context()->root_path = kRoot; }

    // Processes `source` (marks removed) and scans at each mark.
    std::vector<ScanResult> scan_marks(const std::string& source) {
        Marked m = marked(source);
        io::Buffer src = io::Buffer::from_string(m.text);
        module = analyzer.process_document("/virtual/doc.zs", &src);
        text = m.text;
        std::vector<ScanResult> results;
        for (int64_t c : m.cursors) results.push_back(analyzer.scan(module, Pos::from_offset(c)));
        return results;
    }

    ScanResult scan_one(const std::string& source) {
        std::vector<ScanResult> results = scan_marks(source);
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? ScanResult{} : results[0];
    }

    // The text of a node's main token, or "" without one.
    static std::string main_text(const ast::Node* node) { return node && node->token ? node->token->str : ""; }
    // The member name of a member access.
    static std::string member_name(const ast::Node* node) {
        if (!node || node->type != ast::NodeType::DotExpr || !node->data.dot_expr->field) return "";
        return node->data.dot_expr->field->str;
    }
    // The callee name of a call.
    static std::string callee_name(const ast::Node* node) {
        if (!node || node->type != ast::NodeType::FnCallExpr) return "";
        return main_text(node->data.fn_call_expr->fn_ref_expr);
    }

    Analyzer analyzer;
    ast::Module* module = nullptr;
    std::string text;
};

TEST_F(CursorScan, AMemberAccessMatchesFromItsDotThroughTheNameThatFollowsIt) {
    // Cursors: after the dot, before the name's first letter (the same
    // place), between two letters, after the last letter.
    for (const ScanResult& r : scan_marks("func f(a: int) {\n    let v = a.|fi|eld|;\n}\n")) {
        ASSERT_TRUE(r.is_dot);
        EXPECT_EQ(member_name(r.dot_expr), "field");
        EXPECT_EQ(r.stmt, nullptr);
        EXPECT_EQ(r.fn_call, nullptr);
        EXPECT_EQ(r.construct_expr, nullptr);
        ASSERT_NE(r.block, nullptr);
        EXPECT_EQ(r.scope, r.block->data.block->scope);
    }
    // Before the dot: no member access, the statement holds the cursor.
    ScanResult before = scan_one("func f(a: int) {\n    let v = |a.field;\n}\n");
    EXPECT_FALSE(before.is_dot);
    EXPECT_NE(before.stmt, nullptr);
    // With a blank after the dot, the range still ends one name's width past
    // the dot: right after the name's last letter is outside it.
    std::vector<ScanResult> blank = scan_marks("func f(a: int) {\n    let v = a.| ab|c|;\n}\n");
    EXPECT_EQ(member_name(blank[0].dot_expr), "abc");
    EXPECT_EQ(member_name(blank[1].dot_expr), "abc");
    EXPECT_FALSE(blank[2].is_dot);
    // In a chain, the access whose dot the cursor follows: the inner one.
    EXPECT_EQ(member_name(scan_one("func f(a: int) {\n    let v = a.|b.c;\n}\n").dot_expr), "b");
    EXPECT_EQ(member_name(scan_one("func f(a: int) {\n    let v = a.b.|c;\n}\n").dot_expr), "c");
}

TEST_F(CursorScan, TheCallWhoseArgumentListHoldsTheCursorAndTheArgumentBeingTyped) {
    struct Case {
        const char* source;
        const char* callee;  // "" for no call
        int active;
    };
    const Case cases[] = {
        {"func g() {}\nfunc f() {\n    g(|);\n}\n", "g", 0},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1,|);\n}\n", "g", 1},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1 |);\n}\n", "g", 1},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(|1);\n}\n", "g", 0},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1, |2);\n}\n", "g", 1},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1, 2|);\n}\n", "g", 1},
        {"func g() {}\nfunc f() {\n    g|();\n}\n", "", 0},
        // The innermost call wins.
        {"func g(a: int) {}\nfunc h() int { return 0; }\nfunc f() {\n    g(h(|));\n}\n", "h", 0},
        {"func g(a: int, b: int) {}\nfunc h() int { return 0; }\nfunc f() {\n    g(h(), |);\n}\n", "g", 1},
        {"func g(a: int) int { return a; }\nfunc f() int {\n    return g(|);\n}\n", "g", 0},
        // An argument list never closed (being typed) runs on to the next
        // statement; one closed before the cursor's line does not.
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1, |\n}\n", "g", 1},
        {"func g(a: int, b: int) {}\nfunc f() {\n    let v = g(|\n}\nfunc h() {}\n", "g", 0},
        {"func g(a: int, b: int) {}\nfunc f() {\n    g(1, |\n    let w = 2;\n}\n", "g", 1},
    };
    for (const Case& c : cases) {
        ScanResult r = scan_one(c.source);
        EXPECT_EQ(callee_name(r.fn_call), c.callee) << c.source;
        if (r.fn_call) {
            EXPECT_EQ(r.active_param, c.active) << c.source;
        }
        EXPECT_NE(r.stmt, nullptr) << c.source;
    }
    EXPECT_EQ(scan_one("func g(a: int, b: int) {}\nfunc f() {\n    g(1, 2);\n    |\n}\n").fn_call, nullptr);
    EXPECT_EQ(scan_one("func g(a: int, b: int) {}\nfunc f() {\n    g(1, 2)\n    |\n}\n").fn_call, nullptr);
}

TEST_F(CursorScan, TheInnermostConstructWhoseBracesHoldTheCursor) {
    const std::string structs = "struct P { x: int; }\nstruct Q { p: P; n: int; }\n";
    ScanResult outer = scan_one(structs + "func f() {\n    let q = Q{n: |1};\n}\n");
    ASSERT_NE(outer.construct_expr, nullptr);
    EXPECT_EQ(main_text(outer.construct_expr->data.construct_expr->type), "Q");
    ScanResult inner = scan_one(structs + "func f() {\n    let q = Q{p: P{|}};\n}\n");
    ASSERT_NE(inner.construct_expr, nullptr);
    EXPECT_EQ(main_text(inner.construct_expr->data.construct_expr->type), "P");
    // Before the braces, and inside an if condition: none.
    EXPECT_EQ(scan_one(structs + "func f() {\n    let q = |Q{n: 1};\n}\n").construct_expr, nullptr);
    EXPECT_EQ(scan_one(structs + "func f() {\n    if Q{n: |1}.n == 1 {}\n}\n").construct_expr, nullptr);
}

TEST_F(CursorScan, TextTheParserCouldNotBuildIsReadFromTheTokensBeforeTheCursor) {
    const std::string decls = "struct P {\n    x: int;\n}\nfunc g(a: int, p: P) int {\n    return a;\n}\n";
    // A member access typed as the last argument of an unclosed call, the
    // next line (one the call's list takes in: no `;` of its own, the
    // access takes its first word) right behind it: the operand's type and
    // the call.
    ScanResult member = scan_one(decls + "func f(p: P) {\n    g(1, p.|\n    z = 1\n}\n");
    EXPECT_TRUE(member.is_dot);
    EXPECT_NE(member.dot_type, nullptr);
    ASSERT_NE(member.callee, nullptr);
    EXPECT_EQ(member.callee->name, "g");
    EXPECT_EQ(member.active_param, 1);
    // Above a line with a `;` of its own the tree holds the access, nameless.
    ScanResult nameless = scan_one(decls + "func f(p: P) {\n    g(1, p.|\n    z = 1;\n}\n");
    EXPECT_TRUE(nameless.is_dot);
    EXPECT_NE(nameless.dot_expr, nullptr);
    // An unclosed construct: its struct's type.
    ScanResult construct = scan_one(decls + "func f() {\n    let q = P{x: 1, |\n    let z = 1;\n}\n");
    EXPECT_TRUE(construct.construct_type != nullptr || construct.construct_expr != nullptr);
    // Blocks opened after a condition, a catch or a return type are no
    // constructs, and a name after a blank is not a member being typed.
    for (const char* body : {"    while p.x > 0 {\n        |\n    }\n", "    let h = func() P {\n        |\n    };\n",
                             "    let v = p. x|;\n"}) {
        ScanResult r = scan_one(decls + "func f(p: P) {\n" + body + "}\n");
        EXPECT_EQ(r.construct_type, nullptr) << body;
        EXPECT_EQ(r.callee, nullptr) << body;
        EXPECT_EQ(r.dot_type, nullptr) << body;
    }
}

TEST_F(CursorScan, TheScopeAtTheCursor) {
    // Module level: no function, the module's scope; the token and its
    // declaration are still found.
    ScanResult top = scan_one("const |LIMIT: int = 1;\nfunc f() {}\n");
    EXPECT_EQ(top.fn, nullptr);
    EXPECT_EQ(top.block, nullptr);
    EXPECT_EQ(top.stmt, nullptr);
    EXPECT_EQ(top.scope, module->scope);
    ASSERT_NE(top.token, nullptr);
    EXPECT_EQ(top.token->str, "LIMIT");
    ASSERT_NE(top.decl, nullptr);
    EXPECT_EQ(top.decl->name, "LIMIT");

    // A nested block narrows the scope: a name declared there is found by
    // name lookup from a cursor inside it.
    ScanResult nested = scan_one("func f() {\n    {\n        let inner = 1;\n        |\n    }\n}\n");
    ASSERT_NE(nested.scope, nullptr);
    EXPECT_NE(nested.scope, nested.block->data.block->scope);
    EXPECT_NE(nested.scope->find_one("inner", false), nullptr);

    // Loop bodies and lambda bodies are entered like every other block: the
    // names they declare (loop variables and parameters among them) are
    // visible inside.
    const struct {
        const char* source;
        const char* name;
    } bodies[] = {
        {"func f() {\n    while true {\n        let a = 1;\n        let b = |a;\n    }\n}\n", "a"},
        {"func f(n: int) {\n    for i in 0..n {\n        let b = |i;\n    }\n}\n", "i"},
        {"func f() {\n    let g = func(k: int) int {\n        return |k;\n    };\n}\n", "k"},
        {"func f() {\n    let g = (k: int) => |k;\n}\n", "k"},
    };
    for (const auto& body : bodies) {
        ScanResult r = scan_one(body.source);
        ASSERT_NE(r.scope, nullptr) << body.source;
        EXPECT_NE(r.scope, r.block->data.block->scope) << body.source;
        ASSERT_NE(r.decl, nullptr) << body.source;
        EXPECT_EQ(r.decl->name, body.name) << body.source;
    }

    // Methods of a struct are scanned; the method is the function.
    ScanResult method = scan_one("struct S {\n    func m() {\n        let v = |1;\n    }\n}\n");
    ASSERT_NE(method.fn, nullptr);
    EXPECT_EQ(method.fn->name, "m");
}

TEST_F(CursorScan, TheTokenUnderTheCursorAndTheDeclarationItNames) {
    // At the end of a name with nothing adjacent, no token; where another
    // token begins there, that token.
    std::vector<ScanResult> r = scan_marks("func f() int {\n    let x = 1;\n    let y = x| ;\n    return x|;\n}\n");
    EXPECT_EQ(r[0].token, nullptr);
    EXPECT_EQ(r[0].decl, nullptr);
    ASSERT_NE(r[1].token, nullptr);
    EXPECT_EQ(r[1].token->to_string(), ";");
    EXPECT_EQ(r[1].decl, nullptr);
    // A literal, an operator, a keyword: a token and no declaration.
    for (const ScanResult& each : scan_marks("func f() int {\n    |let x = |1 |+ 2;\n    |return x;\n}\n")) {
        EXPECT_NE(each.token, nullptr);
        EXPECT_EQ(each.decl, nullptr);
    }
    // A name in use: its declaration.
    ScanResult use = scan_one("func f() int {\n    let x = 1;\n    return |x;\n}\n");
    ASSERT_NE(use.decl, nullptr);
    EXPECT_EQ(use.decl->type, ast::NodeType::VarDecl);
    EXPECT_EQ(use.decl->name, "x");
    // A cursor past the end of the text finds nothing and reads nothing.
    ScanResult past = analyzer.scan(module, Pos::from_offset(static_cast<int64_t>(text.size()) + 100));
    EXPECT_EQ(past.decl, nullptr);
    EXPECT_EQ(past.fn, nullptr);
}

// ---- Depth -------------------------------------------------------------------------

using zk::test_support::on_small_stack;

// The scan's walks go as deep as the tree, which the parser bounds: the
// deepest trees it accepts are scanned on a small stack, at cursors all along
// them.
TEST(CursorScanDepth, TheDeepestTreesAreScannedOnASmallStack) {
    struct Deep {
        const char* head;
        const char* open;
        const char* middle;
        const char* close;
        const char* tail;
    };
    const Deep cases[] = {
        {"let x = a", "", "", ".b", ";"},
        {"let x = f", "", "", "(1)", ";"},
        {"let x = ", "g(", "a", ")", ";"},
        {"let x = ", "(a + ", "b", ")", ";"},
        {"let x = a", "", "", " + b", ";"},
        {"let x = ", "P{p: ", "1", "}", ";"},
        {"", "if a.b { ", "", "}", ""},
        {"", "{ let y = a.b; ", "", "}", ""},
        {"let x = ", "try a.b catch (", "c", ").d", ";"},
    };
    for (const Deep& c : cases) {
        std::string text = std::string("func f() {\n") + c.head;
        for (int i = 0; i < 2000; ++i) text += c.open;
        text += c.middle;
        for (int i = 0; i < 2000; ++i) text += c.close;
        text += std::string(c.tail) + "\n}\n";
        on_small_stack([&] {
            Analyzer analyzer;
            analyzer.get_context()->root_path = kRoot;
            io::Buffer src = io::Buffer::from_string(text);
            ast::Module* module = analyzer.process_document("/virtual/doc.zs", &src);
            for (int64_t c = 0; c <= static_cast<int64_t>(text.size()); c += 97) {
                (void)analyzer.scan(module, Pos::from_offset(c));
            }
        });
    }
}

}  // namespace
}  // namespace zk
