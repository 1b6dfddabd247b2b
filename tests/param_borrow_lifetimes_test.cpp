// Parameters of by-value types that hold a borrow (a struct with a
// reference field, a function, a lambda, a type parameter bound to a
// lifetime) carry the lifetime of that borrow: a result that borrows is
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

}  // namespace
}  // namespace zk
