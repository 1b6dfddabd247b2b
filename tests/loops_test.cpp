// What loop checking leaves on the tree: the form a for-in loop was resolved
// to, the types of its variables, and the function's flow after a loop
// (a move made in a round is "maybe" below a loop that may run no round,
// and definite below a loop left only by the `break` after the move).

#include <gtest/gtest.h>

#include <string>

#include "checked_document.h"
#include "resolver/resolver.h"

namespace zk {
namespace {

class CheckedLoops : public test_support::CheckedDocument {
protected:
    void check(const std::string& text) {
        check_document(text);
        EXPECT_TRUE(module->errors.empty()) << module->errors[0].message;
    }

    ast::Node* param(const std::string& fn, size_t index) {
        return top(fn)->data.fn_def->fn_proto->data.fn_proto->params[index];
    }
};

TEST_F(CheckedLoops, ForInLoopsRecordTheirFormAndVariableTypes) {
    check("func f(n: uint8, fixed: [2]bool) {\n"
          "    for x, i in 0..n {}\n"
          "    for x, i in fixed {}\n"
          "    for &mut x in fixed {}\n"
          "}\n");
    struct Case {
        ast::ForLoopKind kind;
        const char* bind;
        const char* index;  // null: no index variable
    };
    const Case cases[] = {
        // The range takes the type of its start; the end converts to it.
        {ast::ForLoopKind::IntRange, "int", "uint32"},
        // Walked by position: not an iterator loop, nor a range of numbers.
        {ast::ForLoopKind::Empty, "bool", "uint32"},
        {ast::ForLoopKind::Empty, "&mut bool", nullptr},
    };
    Resolver resolver = analyzer.get_resolver();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ast::ForStmt* loop = statement(top("f"), i)->data.for_stmt;
        EXPECT_EQ(loop->resolved_kind, cases[i].kind) << i;
        ASSERT_TRUE(loop->bind->resolved_type) << i;
        EXPECT_EQ(resolver.format_type_display(loop->bind->resolved_type), cases[i].bind) << i;
        if (!cases[i].index) continue;
        ASSERT_TRUE(loop->index_bind->resolved_type) << i;
        EXPECT_EQ(resolver.format_type_display(loop->index_bind->resolved_type), cases[i].index) << i;
    }
}

TEST_F(CheckedLoops, TheFlowBelowALoopJoinsEveryWayOut) {
    check_document("struct Box { size: int; }\n"
                   "func may_skip(a: Box, c: bool) { while c { let t = move a; } }\n"
                   "func left_by_break(a: Box) { while true { let t = move a; break; } }\n"
                   "func left_early(a: Box, c: bool) { while true { if c { break; } let t = move a; } }\n"
                   "func returns_in_round(a: Box, c: bool) { while c { let t = move a; return; } }\n");
    struct Case {
        const char* fn;
        bool sunk;
        bool maybe;
    };
    const Case cases[] = {
        {"may_skip", true, true},
        {"left_by_break", true, false},
        {"left_early", true, true},
        {"returns_in_round", false, false},
    };
    for (const Case& c : cases) {
        const ast::FnDef* fn = top(c.fn)->data.fn_def;
        ast::Node* a = param(c.fn, 0);
        EXPECT_EQ(fn->flow.is_sunk(a), c.sunk) << c.fn;
        EXPECT_EQ(fn->flow.is_maybe_sunk(a), c.maybe) << c.fn;
    }
}

}  // namespace
}  // namespace zk
