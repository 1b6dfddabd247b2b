// What the checks of destructuring, `try` / `catch` and `await` leave on
// the tree: the pattern's temporary and variables, the catch variable, the
// lambda an awaiting try block runs as, and where a function may suspend.

#include <gtest/gtest.h>

#include <string>

#include "checked_document.h"
#include "resolver/resolver.h"

namespace zk {
namespace {

class CheckedErrors : public test_support::CheckedDocument {
protected:
    // For sources that must be accepted: each diagnostic becomes a failure showing its message,
    // and the test goes on. Tests that expect errors, or do not look at them, call check_document
    // directly.
    void check(const std::string& text) {
        check_document(text);
        for (const Error& error : module->errors) ADD_FAILURE() << error.message;
    }

    std::string type_text(ZelType* type) {
        if (!type) return "<none>";
        Resolver resolver = analyzer.get_resolver();
        return resolver.format_type_display(type);
    }

    // The names of the variables a pattern made, with their types.
    std::string bound(ast::Node* pattern) {
        // An empty result means that the pattern has no variables of its own, which the tests
        // check for on outer patterns. A pattern {x, &y} gives, for instance, "x: int, y:
        // &string".
        std::string text;
        for (ast::Node* var : pattern->data.destructure_decl->generated_vars) {
            if (!text.empty()) text += ", ";
            text += var->name + ": " + type_text(var->resolved_type);
        }
        return text;
    }
};

TEST_F(CheckedErrors, PatternVariablesAndTheirTemporary) {
    check("struct Point { x: int; y: string; }\n"
          "struct Line { start: Point; finish: Point; }\n"
          "func f(l: Line) {\n"
          "    let (a, &b, ...r) = (1, true, \"s\", 2);\n"
          "    let {start: {x, &y}, finish: {x: tx}} = l;\n"
          "}\n");
    ast::Node* fn = top("f");
    // Statement 0 is the tuple pattern with a reference and a rest binding; statement 1 is a
    // struct pattern with two patterns nested inside it.
    ast::Node* tuple = statement(fn, 0);
    ast::Node* nested = statement(fn, 1);
    ASSERT_EQ(tuple->type, ast::NodeType::DestructureDecl);

    // a and b take the first two elements, so `...r` is left with the string and the last int. The
    // temporary checked below still holds all four elements.
    EXPECT_EQ(bound(tuple), "a: int, b: &bool, r: Tuple<string, int>");
    ast::Node* temp = tuple->data.destructure_decl->temp_var;
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->name, "__destructure_tmp");
    EXPECT_EQ(type_text(temp->resolved_type), "Tuple<int, bool, string, int>");

    // Nested patterns keep their own variables; the outer one binds none.
    const array<ast::Node*>& fields = nested->data.destructure_decl->fields;
    EXPECT_EQ(bound(nested), "");
    EXPECT_EQ(bound(fields[0]->data.destructure_field->nested), "x: int, y: &string");
    EXPECT_EQ(bound(fields[1]->data.destructure_field->nested), "tx: int");
    EXPECT_NE(fields[0]->data.destructure_field->resolved_field, nullptr);

    // Each synthetic variable takes the next declaration number of its
    // function: the temporary first, then the variables in element order.
    array<ast::Node*> order;
    // Collects eight variables: the first temporary, a, b and r, then the second temporary, x, y
    // and tx. Nested patterns add no temporary to the list, so one that took a declaration number
    // would leave a gap and fail the check below.
    order.add(temp);
    for (ast::Node* var : tuple->data.destructure_decl->generated_vars) order.add(var);
    order.add(nested->data.destructure_decl->temp_var);
    for (ast::Node* field : fields) {
        for (ast::Node* var : field->data.destructure_field->nested->data.destructure_decl->generated_vars) {
            order.add(var);
        }
    }
    // Starts at the second entry because each is compared with the one before it. The numbers must
    // run on without a gap across both statements, not just within one.
    for (size_t i = 1; i < order.size(); ++i) EXPECT_EQ(order[i]->decl_order, order[i - 1]->decl_order + 1);
    // The binding's token leads to the variable (hover, definition).
    EXPECT_EQ(tuple->data.destructure_decl->fields[0]->data.destructure_field->binding_name->node,
              tuple->data.destructure_decl->generated_vars[0]);
}

// A pattern with more names than elements is refused as a whole. The next line uses `a` as a
// string, and the error count of one shows that a name from a refused pattern causes no second
// error.
TEST_F(CheckedErrors, FailedPatternBindsNothing) {
    check_document("func f() {\n"
                   "    let (a, b, c) = (1, 2);\n"
                   "    let x: string = a;\n"
                   "}\n");
    ASSERT_EQ(module->errors.size(), 1u);
    EXPECT_EQ(module->errors[0].message, "too many bindings in tuple destructure: expected at most 2, got 3");
    // Not even a and b, for which the tuple has elements, get a variable.
    EXPECT_TRUE(statement(top("f"), 0)->data.destructure_decl->generated_vars.empty());
}

TEST_F(CheckedErrors, CatchVariableIsAReferenceToTheCaughtType) {
    check("struct Oops { impl Error { func message() string { return \"\"; } } }\n"
          "func g() int { return 1; }\n"
          "func f() {\n"
          "    let v = try g() catch Oops as e { return; };\n"
          "}\n");
    ast::Node* fn = top("f");
    // The try is the initializer of v, so it is reached through the variable declaration.
    ast::Node* try_node = statement(fn, 0)->data.var_decl->expr;
    ASSERT_EQ(try_node->type, ast::NodeType::TryExpr);
    ast::TryExpr* data = try_node->data.try_expr;
    EXPECT_EQ(type_text(data->catch_err_var->resolved_type), "&Oops");
    // The size is asserted before the element is read.
    ASSERT_EQ(data->catch_block->data.block->implicit_vars.size(), 1u);
    // The block lists the very node that the try holds, so there is one variable and not a copy
    // per place.
    EXPECT_EQ(data->catch_block->data.block->implicit_vars[0], data->catch_err_var);
    // The catch block returns, so v can just receive the value of g, and the type is int without a
    // Result around it.
    EXPECT_EQ(type_text(try_node->resolved_type), "int");
    // The flag is set on the enclosing function, not on the try node.
    EXPECT_TRUE(fn->data.fn_def->has_try);
}

TEST_F(CheckedErrors, AwaitingTryBlockRunsAsAnAsyncLambda) {
    check("async func g() Promise<int> {}\n"
          "async func f() Promise<int> {\n"
          "    let r = try { await g(); };\n"
          "    let s = try g();\n"
          "}\n");
    ast::Node* fn = top("f");
    ast::Node* try_node = statement(fn, 0)->data.var_decl->expr;
    // The rewritten form stands beside the original in resolved_expr. The checks below follow it
    // inwards: an await, the call it waits for, and the lambda that is called.
    ast::Node* await = try_node->data.try_expr->resolved_expr;
    ASSERT_NE(await, nullptr);
    ASSERT_EQ(await->type, ast::NodeType::AwaitExpr);
    // The block yields no value, so the await has the unit type, compared here by pointer with the
    // system type; the call itself gives the promise of it.
    EXPECT_EQ(await->resolved_type, analyzer.get_context()->resolve_ctx.system_types.unit);
    ast::Node* call = await->data.await_expr->expr;
    ASSERT_EQ(call->type, ast::NodeType::FnCallExpr);
    EXPECT_EQ(type_text(call->resolved_type), "Promise<Unit>");
    ast::Node* lambda = call->data.fn_call_expr->fn_ref_expr;
    ASSERT_EQ(lambda->type, ast::NodeType::FnDef);
    EXPECT_EQ(lambda->name, "f__try_lambda_" + std::to_string(try_node->id));
    EXPECT_TRUE(lambda->data.fn_def->is_async());
    EXPECT_TRUE(lambda->data.fn_def->is_generated);
    // The lambda takes over the try's own block and does not copy it, so a later change to that
    // block is seen from both sides.
    EXPECT_EQ(lambda->data.fn_def->body, try_node->data.try_expr->expr);
    // With no catch, the error stays part of the value: the try yields a Result of the block's
    // unit value and the shared error.
    EXPECT_EQ(type_text(try_node->resolved_type), "Result<Unit,Shared<Error>>");

    // A try that does not await is checked as it is.
    EXPECT_EQ(statement(fn, 1)->data.var_decl->expr->data.try_expr->resolved_expr, nullptr);
}

TEST_F(CheckedErrors, WhereAFunctionMaySuspend) {
    check_document("async func g() Promise<int> {}\n"
                   "async func f(xs: [int]) Promise<int> {\n"
                   "    let l = () => { await g(); };\n"
                   "    try g() catch { await g(); return; };\n"
                   "    for x in await g() {}\n"
                   "    let t = (1, try { await g(); });\n"
                   "    let n = 1 + 2;\n"
                   "}\n");
    // The diagnostics of this source are not looked at, because the queries below depend on the
    // shape of the tree alone.
    Resolver resolver = analyzer.get_resolver();
    ast::Node* fn = top("f");
    struct Case {
        size_t statement;
        bool awaits;
    };
    const Case cases[] = {
        {0, false},  // inside a lambda: the lambda suspends, not f
        {1, false},  // inside a catch block
        {2, true},   // a for loop's iterable
        {3, true},   // inside a try inside a tuple
        {4, false},
    };
    for (const Case& c : cases) {
        ast::Node* stmt = statement(fn, c.statement);
        // The yes-or-no query and the one that returns the node must agree on what counts as an
        // await of this function.
        EXPECT_EQ(resolver.contains_await(stmt), c.awaits) << "statement " << c.statement;
        EXPECT_EQ(resolver.find_await_expr(stmt) != nullptr, c.awaits) << "statement " << c.statement;
    }

    // The await found resumes at the innermost try around it.
    ast::Node* tuple_decl = statement(fn, 3);
    // The tuple is (1, try { ... }), so item 1 is the try.
    ast::Node* try_node = tuple_decl->data.var_decl->expr->data.tuple_expr->items[1];
    AwaitSite site = resolver.find_await_site(tuple_decl);
    ASSERT_NE(site.await_expr, nullptr);
    EXPECT_EQ(site.await_expr->type, ast::NodeType::AwaitExpr);
    EXPECT_EQ(site.resume_expr, try_node);
    // No try surrounds the await in the loop's iterable, so the await is its own resume point.
    AwaitSite bare = resolver.find_await_site(statement(fn, 2));
    EXPECT_EQ(bare.resume_expr, bare.await_expr);
    // With no await in the statement both parts of the site are null, so a caller can test either
    // one.
    AwaitSite none = resolver.find_await_site(statement(fn, 4));
    EXPECT_EQ(none.await_expr, nullptr);
    EXPECT_EQ(none.resume_expr, nullptr);
}

}  // namespace
}  // namespace zk
