// Parameters of by-value types that hold a borrow (a struct with a
// reference or span field, a tuple holding one, a function, a lambda, a type
// parameter bound to a lifetime) carry the lifetime of that borrow: a result that borrows is
// given it, and the editor shows it in the signature.

#include <gtest/gtest.h>

#include <string>

#include "analyzer/symbol_info.h"
#include "checked_document.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {
namespace {

class ParamBorrowLifetimes : public test_support::CheckedDocument {
protected:
    std::string hover(const std::string& name) {
        Resolver resolver = analyzer.get_resolver();
        return get_symbol_info(top(name), resolver);
    }

    ast::ParamDecl* param(ast::Node* fn, size_t index) {
        return fn->data.fn_def->fn_proto->data.fn_proto->params[index]->data.param_decl;
    }
};

TEST_F(ParamBorrowLifetimes, TheResultBorrowsForTheParameterThatHoldsABorrow) {
    check_document(
        "func call(f: func() int) &[int] {\n"
        "    return [];\n"
        "}\n"
        "func both(f: func() int, items: &[int]) &[int] {\n"
        "    return items;\n"
        "}\n"
        "func count(f: func() int) int {\n"
        "    return 0;\n"
        "}\n");
    struct Case {
        const char* name;
        const char* info;
    };
    const Case cases[] = {
        {"call", "(function) call: func(f: Lambda<func() int>) &'f [int]"},
        // Two candidates: the result lives no longer than either.
        {"both", "(function) both: func(f: Lambda<func() int>, items: &'items [int]) &'fn [int]"},
        {"count", "(function) count: func(f: Lambda<func() int>) int"},
    };
    for (const Case& c : cases) EXPECT_EQ(hover(c.name), c.info) << c.name;
}

TEST_F(ParamBorrowLifetimes, EachParameterGetsTheLifetimeItsTypeAllows) {
    check_document(
        "struct View {\n"
        "    r: &int;\n"
        "}\n"
        "func take(v: View, n: int, r: &int, task: func(), forever: func<'static>(), wide: ?View) {}\n"
        "func bound<'a, T: 'a>(value: T) {}\n");
    ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    ast::Node* take = top("take");
    ast::Node* bound = top("bound");
    // Their own lifetimes, named after them.
    for (size_t index : {0u, 3u, 5u}) {
        const ZelLifetime* lifetime = param(take, index)->borrow_lifetime;
        ASSERT_NE(lifetime, nullptr) << index;
        EXPECT_EQ(lifetime->kind, LifetimeKind::Param);
        EXPECT_EQ(lifetime->owner, take->data.fn_def->fn_proto->data.fn_proto->params[index]);
    }
    // An int holds no borrow; a reference carries its lifetime in its type.
    EXPECT_EQ(param(take, 1)->borrow_lifetime, nullptr);
    EXPECT_EQ(param(take, 2)->borrow_lifetime, nullptr);
    // A function that must live for ever, and a type parameter bound to a
    // lifetime, say how long.
    ASSERT_NE(param(take, 4)->borrow_lifetime, nullptr);
    EXPECT_EQ(param(take, 4)->borrow_lifetime->kind, LifetimeKind::Static);
    ASSERT_NE(param(bound, 0)->borrow_lifetime, nullptr);
    EXPECT_EQ(param(bound, 0)->borrow_lifetime->name, "a");
}

// The signature text of each function and method, in both revisions: the
// lifetimes a result was given must survive the sharing of function types
// between signatures that read alike, and a method whose parameter's struct
// is laid out after its own struct is given them too.
class SignatureLifetimeText : public test_support::CheckedDocument, public ::testing::WithParamInterface<Revision> {
protected:
    SignatureLifetimeText() : CheckedDocument(GetParam()) {}

    std::string hover(ast::Node* decl) {
        Resolver resolver = analyzer.get_resolver();
        return get_symbol_info(decl, resolver);
    }

    // A method of a top-level struct, or in one of its implementation blocks.
    ast::Node* method(const std::string& owner, const std::string& name) {
        ast::Node* decl = top(owner);
        if (!decl) return nullptr;
        for (ast::Node* member : decl->data.struct_decl->members) {
            if (member->type == ast::NodeType::FnDef && member->name == name) return member;
            if (member->type != ast::NodeType::ImplementBlock) continue;
            for (ast::Node* inner : member->data.implement_block->members) {
                if (inner->type == ast::NodeType::FnDef && inner->name == name) return inner;
            }
        }
        ADD_FAILURE() << "no method " << owner << "." << name;
        return nullptr;
    }
};

TEST_P(SignatureLifetimeText, EachResultShowsTheLifetimeItBorrowsFor) {
    check_document(
        "struct Early {\n"
        "    func late(h: Holder) &[int] { return h.xs; }\n"
        "    static func make(h: Holder) &[int] { return h.xs; }\n"
        "    func count(h: Holder) int { return 0; }\n"
        "}\n"
        "struct Holder {\n"
        "    xs: &[int];\n"
        "}\n"
        "struct Other {\n"
        "    func pick(h: Holder) &[int] { return h.xs; }\n"
        "}\n"
        "func get(h: Holder) &[int] { return h.xs; }\n"
        "func get_too(g: Holder) &[int] { return g.xs; }\n"
        "func with_task(f: func() int, h: Holder) &[int] { return h.xs; }\n"
        "func from_tuple(p: Tuple<&[int], int>) &[int] { return p.0; }\n"
        "func items(xs: &[int]) &[int] { return xs; }\n"
        "func items_too(ys: &[int]) &[int] { return ys; }\n");
    ASSERT_TRUE(module->errors.empty()) << module->errors[0].message;
    struct Case {
        const char* owner;  // null for a top-level function
        const char* name;
        const char* info;
    };
    const Case cases[] = {
        // A struct holding only a span holds a borrow.
        {nullptr, "get", "(function) get: func(h: Holder) &'h [int]"},
        // The same signature text, a lifetime of its own.
        {nullptr, "get_too", "(function) get_too: func(g: Holder) &'g [int]"},
        {nullptr, "items_too", "(function) items_too: func(ys: &'ys [int]) &'ys [int]"},
        // A function parameter and a struct: the result lives no longer
        // than either.
        {nullptr, "with_task", "(function) with_task: func(f: Lambda<func() int>, h: Holder) &'fn [int]"},
        {nullptr, "from_tuple", "(function) from_tuple: func(p: Tuple<&[int], int>) &'p [int]"},
        // Holder is laid out after Early: its methods are settled later,
        // the parameter and the struct both candidates.
        {"Early", "late", "(method) late: func(h: Holder) &'fn [int]"},
        {"Early", "make", "(method) make: func(h: Holder) &'h [int]"},
        {"Early", "count", "(method) count: func(h: Holder) int"},
        // Laid out after Holder: decided with the signature.
        {"Other", "pick", "(method) pick: func(h: Holder) &'fn [int]"},
    };
    for (const Case& c : cases) {
        ast::Node* decl = c.owner ? method(c.owner, c.name) : top(c.name);
        ASSERT_NE(decl, nullptr) << c.name;
        EXPECT_EQ(hover(decl), c.info) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(BothRevisions, SignatureLifetimeText, ::testing::Values(Revision::Earlier, Revision::Later),
                         [](const ::testing::TestParamInfo<Revision>& info) {
                             return info.param == Revision::Earlier ? std::string("earlier") : std::string("later");
                         });

}  // namespace
}  // namespace zk
