// What checking a call records on the tree beyond its diagnostics: the call
// sites of a function, the instance a generic call uses, whether a spread
// span is handed on as it is, the variables an `assert` narrows, and the
// expected type a call uses up.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyzer/analyzer.h"
#include "context/compilation_context.h"
#include "sema/scope.h"
#include "util/io.h"
#include "checked_document.h"

namespace zk {
namespace {

// Checks whole documents and then reads what the resolver left on the nodes. `CheckedDocument`
// supplies the analyzer, the current module and the lookup of declarations and statements.
class CheckedCalls : public test_support::CheckedDocument {
protected:
    // The revision is handed on so that a derived fixture can run the same helpers under the later
    // one.
    explicit CheckedCalls(Revision revision = Revision::Earlier) : CheckedDocument(revision) {}

    // May be called again within a test; `module` and `top` then refer to the newest text.
    ast::Module* check(const std::string& text) { return check_document(text); }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Error& e : module->errors) out.push_back(e.message);
        return out;
    }

    // The call of an expression statement, or the initialiser of a `let`.
    static ast::Node* call_at(ast::Node* fn, size_t index) {
        // `index` counts the statements of the body from 0. A node that is not a call fails the
        // test but is still returned.
        ast::Node* stmt = statement(fn, index);
        if (stmt->type == ast::NodeType::VarDecl) stmt = stmt->data.var_decl->expr;
        EXPECT_EQ(stmt->type, ast::NodeType::FnCallExpr);
        return stmt;
    }
};

TEST_F(CheckedCalls, AFunctionListsTheCallsItMakesOutsideUnsafeBlocks) {
    // The body has four statements: 0 is a call, 1 the unsafe block, 2 the lambda and 3 a call.
    // Three calls of `g` stand in `f` outside the unsafe block, but the one in the lambda is not
    // counted for `f`.
    check("func g() {}\n"
          "func f() {\n"
          "    g();\n"
          "    unsafe { g(); }\n"
          "    let h = func() { g(); };\n"
          "    g();\n"
          "}\n");
    EXPECT_TRUE(messages().empty());
    ast::Node* f = top("f");
    const array<ast::Node*>& sites = f->data.fn_def->call_sites;
    ASSERT_EQ(sites.size(), 2u);
    // The list holds the call nodes of the tree themselves, in source order, so they can be
    // compared by address.
    EXPECT_EQ(sites[0], statement(f, 0));
    EXPECT_EQ(sites[1], statement(f, 3));
    // The lambda's call is the lambda's own.
    ast::Node* lambda = statement(f, 2)->data.var_decl->expr;
    ASSERT_EQ(lambda->type, ast::NodeType::FnDef);
    EXPECT_EQ(lambda->data.fn_def->call_sites.size(), 1u);
}

TEST_F(CheckedCalls, AGenericCallUsesOneInstancePerTypeArgumentList) {
    // The type argument is found in different ways: from the argument alone for `a`, `c` has it
    // written out, and `b` also has an expected type.
    check("func id<T>(value: T) T { return value; }\n"
          "func f() {\n"
          "    let a = id(1);\n"
          "    let b: int = id(2);\n"
          "    let c = id<string>(\"c\");\n"
          "    let d = id(true);\n"
          "}\n");
    EXPECT_TRUE(messages().empty());
    ast::Node* f = top("f");
    ast::Node* from_argument = call_at(f, 0)->data.fn_call_expr->generated_fn;
    ast::Node* from_expected = call_at(f, 1)->data.fn_call_expr->generated_fn;
    ast::Node* written = call_at(f, 2)->data.fn_call_expr->generated_fn;
    ast::Node* other = call_at(f, 3)->data.fn_call_expr->generated_fn;
    // Stops here if an instance is missing, since the lines below look into the first one.
    ASSERT_TRUE(from_argument && from_expected && written && other);
    EXPECT_EQ(from_argument->type, ast::NodeType::GeneratedFn);
    EXPECT_EQ(from_argument->data.generated_fn->original_fn, top("id"));
    // Both calls have T = int, so they must share one instance; string and bool each lead to
    // another one.
    EXPECT_EQ(from_argument, from_expected);
    EXPECT_NE(from_argument, written);
    EXPECT_NE(from_argument, other);
    EXPECT_EQ(Resolver::node_get_type(statement(f, 0))->kind, TypeKind::Int);
    EXPECT_EQ(Resolver::node_get_type(statement(f, 2))->kind, TypeKind::String);
    EXPECT_EQ(Resolver::node_get_type(statement(f, 3))->kind, TypeKind::Bool);

    // A plain call has no instance.
    check("func g(n: int) int { return n; }\nfunc h() { g(1); }\n");
    EXPECT_EQ(call_at(top("h"), 0)->data.fn_call_expr->generated_fn, nullptr);
}

TEST_F(CheckedCalls, ASpreadSpanOfTheParameterElementIsHandedOnAsItIs) {
    // `ints` has the element type of the parameter, so its span can be passed through unchanged.
    // `small` has int8 elements and cannot be.
    check("func total(...values: int) int { return 0; }\n"
          "func f(ints: &[int], small: &[int8]) {\n"
          "    total(...ints);\n"
          "    total(...small);\n"
          "}\n");
    ast::Node* f = top("f");
    // The argument is the node of the spread itself, `...ints`, and the flag is kept there.
    ast::Node* same = call_at(f, 0)->data.fn_call_expr->args[0];
    ast::Node* other = call_at(f, 1)->data.fn_call_expr->args[0];
    ASSERT_EQ(same->type, ast::NodeType::PackExpansion);
    EXPECT_TRUE(same->data.pack_expansion->can_forward_directly);
    EXPECT_FALSE(other->data.pack_expansion->can_forward_directly);

    // A mutable span parameter takes only a mutable span as it is.
    Resolver resolver = analyzer.get_resolver();
    ZelType* int_type = analyzer.get_context()->resolve_ctx.system_types.int_;
    ZelType* mut_span = resolver.get_span_type(int_type, true, nullptr);
    ZelType* span = resolver.get_span_type(int_type, false, nullptr);
    struct Case {
        ZelType* arg;
        ZelType* param;
        bool forwards;
    };
    // Both sides must be spans, and mutability may be dropped but not gained. An array of the
    // right element is still not a span, so it is not handed on. Null on either side gives false.
    const Case cases[] = {
        {span, span, true},
        {mut_span, span, true},
        {mut_span, mut_span, true},
        {span, mut_span, false},
        {resolver.get_array_type(int_type), span, false},
        {int_type, span, false},
        {span, int_type, false},
        {nullptr, span, false},
        {span, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.can_forward_variadic_pack_directly(c.arg, c.param), c.forwards)
            << (c.arg ? resolver.format_type_display(c.arg) : "null") << " as "
            << (c.param ? resolver.format_type_display(c.param) : "null");
    }
}

TEST_F(CheckedCalls, AnAssertNarrowsItsPlacesForTheRestOfTheBlock) {
    // The first assert narrows through `&&` and through parentheses. `z == null` proves no value
    // and narrows nothing, while its negation in statement 3 amounts to `z != null` and narrows
    // `z`.
    check("func f(x: ?int, y: ?int, z: ?int) {\n"
          "    assert(x != null && (y != null));\n"
          "    let a: int = x;\n"
          "    assert(z == null);\n"
          "    assert(!(z == null));\n"
          "}\n");
    // The message is read only if the check fails, and then the list has a first entry.
    EXPECT_TRUE(messages().empty()) << messages()[0];
    ast::Node* f = top("f");
    const array<ast::Node*>& narrowed = call_at(f, 0)->data.fn_call_expr->post_narrow_vars;
    ASSERT_EQ(narrowed.size(), 2u);
    EXPECT_EQ(narrowed[0]->name, "x");
    EXPECT_EQ(narrowed[1]->name, "y");
    // Narrowing adds a generated variable for each place. It has the type without the optional,
    // starts at the assert, and its initialiser is a suffix operator applied to the place it was
    // narrowed from.
    for (ast::Node* var : narrowed) {
        const ast::VarDecl* data = var->data.var_decl;
        EXPECT_TRUE(data->is_generated);
        EXPECT_EQ(data->initialized_at, call_at(f, 0));
        EXPECT_EQ(Resolver::node_get_type(var)->kind, TypeKind::Int);
        ASSERT_NE(data->narrowed_from, nullptr);
        ASSERT_EQ(data->expr->type, ast::NodeType::UnaryOpExpr);
        EXPECT_TRUE(data->expr->data.unary_op_expr->is_suffix);
        EXPECT_EQ(data->expr->data.unary_op_expr->op1, data->narrowed_from);
        EXPECT_EQ(var->parent_fn, f);
    }
    // Parameters are immutable: so is what stands for them.
    EXPECT_EQ(narrowed[0]->data.var_decl->kind, ast::VarKind::Immutable);
    // The later use finds the narrowed variable.
    ast::Node* use = statement(f, 1)->data.var_decl->expr;
    // The name `x` leads to the generated variable and not to the parameter, which is why `let a:
    // int = x` passes without unwrapping.
    EXPECT_EQ(use->data.identifier->decl, narrowed[0]);
    EXPECT_TRUE(call_at(f, 2)->data.fn_call_expr->post_narrow_vars.empty());
    EXPECT_EQ(call_at(f, 3)->data.fn_call_expr->post_narrow_vars.size(), 1u);
}

TEST_F(CheckedCalls, APlainCallUsesUpTheExpectedTypeOfItsScope) {
    check("func g(n: int) int { return n; }\n"
          "func id<T>(value: T) T { return value; }\n"
          "func f() {}\n");
    Resolver resolver = analyzer.get_resolver();
    // The calls below are built by hand and resolved outside the normal pass over the module, so
    // the resolver must be told which module it is in.
    resolver.set_current_module(module);
    ZelType* string_type = analyzer.get_context()->resolve_ctx.system_types.string;

    // A call of a parsed declaration with an int argument, checked with an
    // expected type in its scope.
    ast::Node* int_param = top("g")->data.fn_def->fn_proto->data.fn_proto->params[0];
    // Both identifiers get their declaration directly, because the `ResolveScope` used below is
    // given just a module and an expected type. Every call builds new nodes, so nothing recorded
    // on one call reaches the next.
    auto make_call = [&](const char* callee_name, ast::Node* decl) {
        ast::Node* callee = resolver.create_node(ast::NodeType::Identifier);
        callee->name = callee_name;
        callee->module = module;
        callee->data.identifier->decl = decl;
        ast::Node* arg = resolver.create_node(ast::NodeType::Identifier);
        arg->name = "n";
        arg->module = module;
        arg->data.identifier->decl = int_param;
        ast::Node* call = resolver.create_node(ast::NodeType::FnCallExpr);
        call->module = module;
        call->data.fn_call_expr->fn_ref_expr = callee;
        call->data.fn_call_expr->args.add(arg);
        return call;
    };
    // The scope is a named variable because `resolve` writes to it: string goes in as the expected
    // type, and null must be left afterwards.
    ResolveScope plain_scope = ResolveScope{}.set_module(module).set_value_type(string_type);
    resolver.resolve(make_call("g", top("g")), plain_scope, 0);
    EXPECT_EQ(plain_scope.value_type, nullptr);

    // A generic call whose type arguments come from the expected type
    // leaves it to the instance's own call, which clears it.
    ZelType* int_type = analyzer.get_context()->resolve_ctx.system_types.int_;
    // Here the expected type agrees with the argument, and both give T = int.
    ResolveScope generic_scope = ResolveScope{}.set_module(module).set_value_type(int_type);
    resolver.resolve(make_call("id", top("id")), generic_scope, 0);
    EXPECT_EQ(generic_scope.value_type, nullptr);
}

// Differs from its base in the revision alone, so its tests have the same helpers at hand.
class LaterRevisionCalls : public CheckedCalls {
protected:
    LaterRevisionCalls() : CheckedCalls(Revision::Later) {}
};

TEST_F(LaterRevisionCalls, ReflectValueTakesItsFirstArgumentAsItIs) {
    // The reflection intrinsics live in an extern block, whose members the
    // module passes do not type: give them their types first.
    Resolver resolver = analyzer.get_resolver();
    ResolveScope scope = ResolveScope{}.set_module(analyzer.get_context()->rt_module);
    ast::Module* reflect = resolver.load_module("std/reflect", scope);
    ASSERT_NE(reflect, nullptr);
    // Works on the loaded module itself, so this must be done before the document below imports
    // from it.
    for (ast::Node* decl : reflect->root->data.root->top_level_decls) {
        if (decl->type != ast::NodeType::ExternDecl) continue;
        for (ast::Node* member : decl->data.extern_decl->members) {
            resolver.set_current_module(reflect);
            // Each member gets a scope of its own, because resolving can change the scope it is
            // given.
            ResolveScope member_scope = ResolveScope{}.set_module(reflect);
            resolver.resolve(member, member_scope, 0);
        }
    }

    // `a` and `b` are correct. `c` passes a shared reference where a mutable one is needed, and
    // `d` passes one argument too many.
    check("import { value, value_mut } from \"std/reflect\";\n"
          "func f(n: int, r: &int, m: &mut int) {\n"
          "    let a = value(n);\n"
          "    let b = value_mut(m);\n"
          "    let c = value_mut(r);\n"
          "    let d = value(n, 2);\n"
          "}\n");
    // Comparing the whole list also shows that `a` and `b` add no message; the two errors come in
    // source order.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "reflect.value_mut expects a mutable reference",
                              "wrong number of arguments for function call, expected 1, got 2",
                          }));
    ast::Node* f = top("f");
    EXPECT_EQ(resolver.format_type_display(Resolver::node_get_type(statement(f, 0))), "Value");
    EXPECT_EQ(resolver.format_type_display(Resolver::node_get_type(statement(f, 1))), "ValueMut");
    // A refused call is left without a type.
    EXPECT_EQ(Resolver::node_get_type(call_at(f, 2)), nullptr);
    // No instance is made: the argument is not matched against `&T`.
    EXPECT_EQ(call_at(f, 0)->data.fn_call_expr->generated_fn, nullptr);
}

}  // namespace
}  // namespace zk
