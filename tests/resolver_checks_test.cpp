// What the checker records on the tree beyond its diagnostics: the lifetimes
// of signatures, implicit null defaults, the traits of type parameters,
// captures, the numbering of locals, owning coercions, and the common type
// of two branch values.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyzer/analyzer.h"
#include "sema/lifetime.h"
#include "sema/members.h"
#include "util/io.h"
#include "checked_document.h"

namespace zk {
namespace {

// Each test checks a short source text through the analyzer, then walks from a top-level
// declaration to its statements and reads the fields that checking filled in. `check` feeds texts
// that must produce no errors and leaves the result in the shared `module`, which `top` needs
// before it can look up a name; `statement` then indexes into a function body from zero. Types and
// lifetimes are mostly compared by pointer, so many expectations demand the same object and not
// merely an equal one. Tests that need an error, or a direct call into the resolver, go to
// `analyzer` themselves.
class CheckedModule : public test_support::CheckedDocument {
protected:
    ast::Module* check(const std::string& text) {
        check_document(text);
        // The message is streamed only when the expectation fails, so `errors[0]` is not read from
        // an empty list.
        EXPECT_TRUE(module->errors.empty()) << module->errors[0].message;
        return module;
    }

    // The declared function's `resolved_type` goes through `to_value_type` before its kind is
    // read. EXPECT is used because the ASSERT macros return void and cannot stand in a function
    // that returns a value.
    static ZelTypeFn* fn_type(ast::Node* fn) {
        ZelType* type = Resolver::to_value_type(fn->resolved_type);
        EXPECT_TRUE(type && type->kind == TypeKind::Fn);
        return type->data.fn;
    }
};

TEST_F(CheckedModule, ReferenceResultsBorrowFromTheirParameters) {
    check("func one(a: &int) &int { return a; }\n"
          "func two(a: &int, b: &int) &int { return a; }\n"
          "func none(a: int) int { return a; }\n");

    // With a single reference parameter there is one possible source, so the result carries that
    // parameter's own lifetime, named after it and of kind Param.
    ZelType* one = fn_type(top("one"))->return_type;
    ASSERT_EQ(one->data.pointer->lifetimes.size(), 1u);
    EXPECT_EQ(one->data.pointer->lifetimes[0]->name, "a");
    EXPECT_EQ(one->data.pointer->lifetimes[0]->kind, LifetimeKind::Param);

    // With two reference parameters the result gets a lifetime of its own, "fn" of kind Return.
    // The link runs from the parameters: each one's lifetime lists that same object in `outlives`,
    // even though the body returns only `a`.
    ZelTypeFn* two = fn_type(top("two"));
    ASSERT_EQ(two->return_type->data.pointer->lifetimes.size(), 1u);
    ZelLifetime* result = two->return_type->data.pointer->lifetimes[0];
    EXPECT_EQ(result->name, "fn");
    EXPECT_EQ(result->kind, LifetimeKind::Return);
    for (ZelType* param : two->params) {
        ASSERT_EQ(param->data.pointer->lifetimes.size(), 1u);
        const array<ZelLifetime*>& outlives = param->data.pointer->lifetimes[0]->outlives;
        ASSERT_EQ(outlives.size(), 1u);
        EXPECT_EQ(outlives[0], result);
    }
    // A result passed by value stays a plain Int, with no pointer data to hold lifetimes.
    EXPECT_EQ(fn_type(top("none"))->return_type->kind, TypeKind::Int);
}

TEST_F(CheckedModule, DeclaredLifetimesAndTheirBounds) {
    module = nullptr;
    // This text goes to the analyzer directly because `check` would fail on the error it must
    // produce. The bound `'b: 'a` is valid, while `'c: 'zz` names a lifetime that is not declared.
    io::Buffer src = io::Buffer::from_string("func f<'a, 'b: 'a, 'c: 'zz>(x: &'a int, y: &'b int) &'a int { return x; }\n");
    module = analyzer.process_source(package, &src, "/virtual/app/doc.zs");
    ASSERT_EQ(module->errors.size(), 1u);
    EXPECT_EQ(module->errors[0].message, "unknown lifetime 'zz'");
    const array<ZelLifetime*>& declared = fn_type(top("f"))->lifetime_params;
    ASSERT_EQ(declared.size(), 3u);
    ASSERT_EQ(declared[1]->outlives.size(), 1u);
    EXPECT_EQ(declared[1]->outlives[0], declared[0]);
    // The unknown bound is reported and dropped, but `'c` itself stays declared, so there are
    // still three parameters and the third has no bounds.
    EXPECT_TRUE(declared[2]->outlives.empty());
}

TEST_F(CheckedModule, TrailingOptionalParametersDefaultToNull) {
    check("func f(a: int, b: ?int, c: ?int) {}\n"
          "func g(a: ?int, b: int) {}\n"
          "func h(a: ?int, b: ?int = 1) {}\n");
    struct Case {
        const char* fn;
        std::vector<bool> implicit_null;
    };
    // In `f` both optionals at the end get an implicit null. In `g` the required `b` follows `a`,
    // so `a` gets none. In `h` the written default 1 leaves `b` without an implicit one, yet `a`
    // still gets null because everything after it can be omitted.
    for (const Case& c : {Case{"f", {false, true, true}}, Case{"g", {false, false}}, Case{"h", {true, false}}}) {
        SCOPED_TRACE(c.fn);
        const array<ast::Node*>& params = top(c.fn)->data.fn_def->fn_proto->data.fn_proto->params;
        ASSERT_EQ(params.size(), c.implicit_null.size());
        for (size_t i = 0; i < params.size(); ++i) {
            // This field stays null for a parameter with a written default, as `b` of `h` shows,
            // so a non-null value here means the checker supplied it.
            ast::Node* value = params[i]->data.param_decl->resolved_default_value;
            EXPECT_EQ(value != nullptr, c.implicit_null[i]) << i;
            if (!value) continue;
            EXPECT_EQ(value->token->type, TokenType::NULLP);
            EXPECT_EQ(value->resolved_type->kind, TypeKind::Null);
        }
    }
}

TEST_F(CheckedModule, TypeParametersAreSizedUnlessBoundByUnsized) {
    check("import { Unsized, Copy } from \"std/ops\";\n"
          "func plain<T>(x: T) {}\n"
          "func unsized<T: Unsized>(x: &T) {}\n"
          "func copied<T: Copy>(x: T) {}\n");
    // The trait is compared by identity below, so it must exist first; otherwise a null entry
    // could match a null expectation.
    ZelType* sized = analyzer.get_context()->resolve_ctx.rt_sized_interface;
    ASSERT_NE(sized, nullptr);
    auto traits_of = [&](const char* fn) {
        ZelType* param = Resolver::to_value_type(fn_type(top(fn))->type_params.at(0));
        EXPECT_EQ(param->kind, TypeKind::Placeholder);
        return param->data.placeholder->traits;
    };
    TypeList plain = traits_of("plain");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], sized);
    // `Unsized` removes the implicit bound and is not recorded as a trait itself, which leaves the
    // list empty.
    EXPECT_TRUE(traits_of("unsized").empty());
    TypeList copied = traits_of("copied");
    ASSERT_EQ(copied.size(), 2u);
    // The implicit trait comes after the written ones: `Copy` is at index 0 and the sized trait at
    // index 1.
    EXPECT_EQ(copied[1], sized);
}

TEST_F(CheckedModule, LambdasCaptureOnceAndTakeTheExpectedParameters) {
    check("func outer() {\n"
          "    let v = 1;\n"
          "    let f = () => { let a = v; let b = v; };\n"
          "    let g: func(x: int, y: int) int = (x) => x;\n"
          "    let h = func [v]() { let c = v; };\n"
          "}\n");
    ast::Node* outer = top("outer");
    ast::Node* f = statement(outer, 1)->data.var_decl->expr;
    ASSERT_EQ(f->type, ast::NodeType::FnDef);
    const array<ast::FnCapture>& captures = f->data.fn_def->captures;
    // `f` reads `v` twice but holds one capture, which points at the declaration. Without a
    // capture list the mode is by reference, and the captured variable is marked as escaped.
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0].decl, statement(outer, 0));
    EXPECT_EQ(captures[0].mode, ast::CaptureMode::ByRef);
    EXPECT_TRUE(statement(outer, 0)->analysis.escaped);
    ASSERT_EQ(f->resolved_type->kind, TypeKind::FnLambda);
    EXPECT_EQ(f->resolved_type->data.fn_lambda->captures.size(), 1u);

    // The closure record: the captured value, then its flag; the bound
    // function takes the record first.
    ZelType* bind = f->resolved_type->data.fn_lambda->bind_struct;
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->display_name, "__lambda_" + std::to_string(f->resolved_type->id) + "::Bind");
    const array<ZelStructMember*>& fields = bind->data.struct_->fields;
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0]->resolved_type->kind, TypeKind::Reference);
    EXPECT_EQ(fields[1]->resolved_type->kind, TypeKind::Pointer);
    EXPECT_EQ(fields[1]->node->name, "capture_flag_0");
    ZelType* bound = f->resolved_type->data.fn_lambda->bound_fn;
    // The lambda has no parameters of its own, so the single one here is the pointer to the
    // record.
    ASSERT_EQ(bound->data.fn->params.size(), 1u);
    EXPECT_EQ(bound->data.fn->params[0]->data.pointer->elem, bind);

    ast::Node* h = statement(outer, 3)->data.var_decl->expr;
    ASSERT_EQ(h->data.fn_def->captures.size(), 1u);
    // Naming `v` in the brackets switches the capture to by value, so the record's first field is
    // the Int itself instead of a Reference.
    EXPECT_EQ(h->data.fn_def->captures[0].mode, ast::CaptureMode::ByValue);
    ZelType* h_bind = h->resolved_type->data.fn_lambda->bind_struct;
    ASSERT_EQ(h_bind->data.struct_->fields.size(), 2u);
    EXPECT_EQ(h_bind->data.struct_->fields[0]->resolved_type->kind, TypeKind::Int);

    ast::Node* g = statement(outer, 2)->data.var_decl->expr;
    ASSERT_EQ(g->resolved_type->kind, TypeKind::FnLambda);
    ZelTypeFn* g_fn = g->resolved_type->data.fn_lambda->fn->data.fn;
    // The lambda writes one parameter, but the expected type has two, so the checked function
    // takes both and also gets its Int result from there.
    ASSERT_EQ(g_fn->params.size(), 2u);
    EXPECT_EQ(g_fn->params[1]->kind, TypeKind::Int);
    EXPECT_EQ(g_fn->return_type->kind, TypeKind::Int);
}

TEST_F(CheckedModule, LocalsAreNumberedInOrderModuleDeclarationsAreNot) {
    check("let m = 1;\n"
          "const k = 2;\n"
          "func f(p: int) {\n"
          "    let a = 1;\n"
          "    let b = a;\n"
          "    var d = b;\n"
          "}\n");
    ast::Node* f = top("f");
    // Numbers start at 0 and the parameter `p` uses none: `a`, `b` and `d` get 0, 1 and 2, and the
    // next free number is 3.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(statement(f, i)->decl_order, static_cast<int32_t>(i)) << i;
    EXPECT_EQ(f->data.fn_def->next_decl_order, 3);
    EXPECT_EQ(top("m")->decl_order, -1);
    EXPECT_EQ(top("k")->decl_order, -1);
}

TEST_F(CheckedModule, BlockEndsReadTheFunctionsFlowWithoutCopyingIt) {
    check("struct Box { size: int; }\n"
          "func f(a: Box, b: Box) {\n"
          "    unsafe { let x = move a; }\n"
          "    let y = move b;\n"
          "}\n");
    ast::Node* f = top("f");
    const ast::Node* inner_block = statement(f, 0);
    ASSERT_EQ(inner_block->type, ast::NodeType::Block);
    ast::Node* a = f->data.fn_def->fn_proto->data.fn_proto->params[0];
    ast::Node* b = f->data.fn_def->fn_proto->data.fn_proto->params[1];
    // `a` is moved inside the nested block and `b` after it. Both must show in the function's own
    // flow, so a move made in an inner block has to outlast that block's end.
    EXPECT_TRUE(f->data.fn_def->flow.is_sunk(a));
    EXPECT_TRUE(f->data.fn_def->flow.is_sunk(b));
}

TEST_F(CheckedModule, ValuesWrappedIntoOptionalOrAnyAreOwningCoercions) {
    check("func f(o: ?int, v: any) {\n"
          "    let a: ?int = 1;\n"
          "    let b: ?int = null;\n"
          "    let c: ?int = o;\n"
          "    let d: any = 1;\n"
          "    let e: any = v;\n"
          "    let g: int = 1;\n"
          "}\n");
    ast::Node* f = top("f");
    // Only a plain value entering a wrapper counts: 1 into `?int` and 1 into `any`. Null, a value
    // that already has the wrapper type, and int into int do not.
    const bool owning[] = {true, false, false, true, false, false};
    for (size_t i = 0; i < 6; ++i) {
        const ast::Node* init = statement(f, i)->data.var_decl->expr;
        EXPECT_EQ(init->analysis.conversion_type == ast::ConversionType::OwningCoercion, owning[i]) << i;
    }
}

TEST_F(CheckedModule, WhetherANameMeansSomethingElseLexically) {
    check("func f() {\n"
          "    let shade = 1;\n"
          "    {\n"
          "        let inner = shade;\n"
          "    }\n"
          "}\n");
    ast::Node* f = top("f");
    ast::Node* shade = statement(f, 0);
    ast::Block* inner = statement(f, 1)->data.block;
    ResolveScope scope;
    // The lookup starts in the inner block, which does not declare `shade`, so finding it depends
    // on climbing to the enclosing body.
    scope.block = inner;
    Resolver resolver = analyzer.get_resolver();
    struct Case {
        const char* name;
        ast::Node* decl;
        bool ambiguous;
    };
    const Case cases[] = {
        {"shade", shade, false},   // the nearest declaration is the same
        {"shade", f, true},        // a local of that name means something else
        {"assert", f, true},       // so does a builtin
        {"nowhere", f, false},     // nothing else of that name
        {"shade", nullptr, false}, // nothing bound
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.is_contextual_resolution_ambiguous(c.name, c.decl, scope), c.ambiguous) << c.name;
    }
    ResolveScope no_block;
    // The same name and declaration were ambiguous above; with no block to search from, the local
    // is not found.
    EXPECT_FALSE(resolver.is_contextual_resolution_ambiguous("shade", f, no_block));
}

TEST_F(CheckedModule, NarrowingPathsOfMemberChains) {
    check("struct Deep { value: int; }\n"
          "struct Inner { deep: Deep; }\n"
          "struct Outer { inner: Inner; n: int; }\n"
          "func make(o: Outer) Outer { return o; }\n"
          "func f(s: Outer) {\n"
          "    let a = s.n;\n"
          "    let b = s.inner.deep.value;\n"
          "    let c = make(s).inner;\n"
          "    let d = s;\n"
          "}\n");
    ast::Node* f = top("f");
    // A call anywhere in the chain empties the whole path: `make(s).inner` gives no text, not even
    // `.inner`. A bare name is its own path.
    const char* expected[] = {"s.n", "s.inner.deep.value", "", "s"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(build_narrowing_path(statement(f, i)->data.var_decl->expr), expected[i]) << i;
    }
    EXPECT_EQ(build_narrowing_path(nullptr), "");
}

TEST_F(CheckedModule, OnlyVariablesDeclaredWithVarAreMutableNames) {
    check("func f(p: int) {\n"
          "    var a = 1;\n"
          "    let b = 2;\n"
          "    a;\n"
          "    b;\n"
          "    p;\n"
          "    a + b;\n"
          "}\n");
    ast::Node* f = top("f");
    ResolveScope scope;
    // The index is shifted by 2 to skip the declarations. The `let` and the parameter are refused,
    // while `a + b` counts as mutable because it is not a name, even though `b` is one of its
    // operands.
    const bool mutable_[] = {true, false, false, true};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Resolver::is_ref_mutable(statement(f, i + 2), scope), mutable_[i]) << i;
}

TEST_F(CheckedModule, CommonTypeOfTwoBranchValues) {
    check("");
    Resolver resolver = analyzer.get_resolver();
    const SystemTypes& t = analyzer.get_context()->resolve_ctx.system_types;
    // Expected types are compared by pointer, so this relies on the resolver returning one shared
    // instance for each optional type.
    ZelType* opt_int = resolver.get_pointer_type(t.int_, TypeKind::Optional);
    struct Case {
        ZelType* left;
        ZelType* right;
        ZelType* preferred;
        ZelType* common;
    };
    // Null with int gives `?int` in either order, but two nulls stay null. Unrelated types fall
    // back to the left one, as string with bool does. A preferred int64 wins over two int32
    // values, whereas a preferred `any` is passed over and int32 with int64 still gives int64. A
    // missing side yields the other.
    const Case cases[] = {
        {t.null_, t.int_, nullptr, opt_int},   {t.int_, t.null_, nullptr, opt_int},
        {opt_int, t.int_, nullptr, opt_int},   {t.int_, opt_int, nullptr, opt_int},
        {t.string, t.bool_, nullptr, t.string}, {t.int32, t.int64, nullptr, t.int64},
        {t.int32, t.int32, t.int64, t.int64},  {t.int32, t.int64, t.any, t.int64},
        {nullptr, t.bool_, nullptr, t.bool_},  {t.null_, t.null_, nullptr, t.null_},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(resolver.resolve_common_value_type(c.left, c.right, c.preferred), c.common) << i;
    }
}

}  // namespace
}  // namespace zk
