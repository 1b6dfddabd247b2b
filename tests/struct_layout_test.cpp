// What a struct declaration records beyond its diagnostics: its lifetime
// parameters with their bounds, and the condition of a conditional
// implementation carried by the members it declares.

#include <gtest/gtest.h>

#include <string>

#include "sema/lifetime.h"
#include "sema/members.h"
#include "checked_document.h"

namespace zk {
namespace {

// Adds to the checked-document fixture a helper that goes from source text to the resolved struct
// type the tests inspect.
class StructLayout : public test_support::CheckedDocument {
protected:
    // Checks `text`, then looks up the top-level declaration `name` and returns its struct data,
    // or null if it has no type. The expectations inside are not fatal, as gtest's fatal ones need
    // a void function, so callers must assert on the result before using it.
    ZelTypeStruct* check_struct(const std::string& text, const std::string& name) {
        check_document(text);
        // The streamed message is evaluated only when the expectation fails, that is when there is
        // at least one error, so index 0 exists.
        EXPECT_TRUE(module->errors.empty()) << module->errors[0].message;
        ZelType* type = Resolver::to_value_type(top(name)->resolved_type);
        EXPECT_TRUE(type && type->kind == TypeKind::Struct);
        return type ? type->data.struct_ : nullptr;
    }
};

TEST_F(StructLayout, LifetimeParametersOutliveTheStructAndTheirBounds) {
    ZelTypeStruct* view = check_struct("struct View<'a, 'b: 'a, 'static> {\n"
                                       "    first: &'a int;\n"
                                       "    second: &'b int;\n"
                                       "}\n",
                                       "View");
    ASSERT_NE(view, nullptr);
    // Fatal, because entries 0 to 2 are read by index below, in the order 'a, 'b, 'static in which
    // the declaration lists them.
    ASSERT_EQ(view->lifetime_params.size(), 3u);
    ZelLifetime* a = view->lifetime_params[0];
    ZelLifetime* b = view->lifetime_params[1];
    ZelLifetime* this_lifetime = view->this_lifetime;
    ASSERT_NE(this_lifetime, nullptr);
    EXPECT_EQ(this_lifetime->kind, LifetimeKind::This);
    EXPECT_EQ(view->lifetime_params[2]->kind, LifetimeKind::Static);

    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->kind, LifetimeKind::Param);
    EXPECT_EQ(a->origin, view->type);
    ASSERT_EQ(a->outlives.size(), 1u);
    // 'a has no written bound, so its single entry is the struct's own lifetime, added by the
    // checker. The comparison is by pointer: it must be the same object as this_lifetime.
    EXPECT_EQ(a->outlives[0], this_lifetime);
    // The bound first, then the struct itself.
    ASSERT_EQ(b->outlives.size(), 2u);
    // The bound 'b: 'a refers to the very object recorded for parameter 'a, not to a second
    // lifetime with the same name.
    EXPECT_EQ(b->outlives[0], a);
    EXPECT_EQ(b->outlives[1], this_lifetime);
    // The static lifetime is shared by every declaration: it gains nothing.
    for (ZelLifetime* bound : view->lifetime_params[2]->outlives) EXPECT_NE(bound, this_lifetime);

    // The fields borrow for the struct's own lifetimes.
    ZelStructMember* first = view->find_member("first");
    ASSERT_TRUE(first && first->resolved_type && first->resolved_type->kind == TypeKind::Reference);
    ASSERT_EQ(first->resolved_type->data.pointer->lifetimes.size(), 1u);
    // `&'a int` in a field resolves to the struct's parameter object itself, so code can compare
    // lifetimes by pointer.
    EXPECT_EQ(first->resolved_type->data.pointer->lifetimes[0], a);
}

// `to_string` sits inside the conditional impl block and `size` outside it, so one struct shows
// both a member with a condition and one without.
TEST_F(StructLayout, ConditionalImplementationCarriesItsConditionToItsMembers) {
    ZelTypeStruct* holder = check_struct("import { Display } from \"std/ops\";\n"
                                         "struct Holder<K, V> {\n"
                                         "    count: int = 0;\n"
                                         "    impl Display where V: Display {\n"
                                         "        func to_string() string { return \"\"; }\n"
                                         "    }\n"
                                         "    func size() int { return this.count; }\n"
                                         "}\n",
                                         "Holder");
    ASSERT_NE(holder, nullptr);
    ZelStructMember* to_string = holder->find_member("to_string");
    ASSERT_TRUE(to_string && to_string->where_condition);
    ASSERT_EQ(to_string->where_condition->bounds.size(), 1u);
    const WhereBound& bound = to_string->where_condition->bounds[0];
    // Parameters are counted from zero: in Holder<K, V>, K is 0 and V is 1, and the condition is
    // on V.
    EXPECT_EQ(bound.param_index, 1);
    ASSERT_NE(bound.trait, nullptr);
    EXPECT_EQ(bound.trait->name, "Display");
    // A member declared directly in the struct has a null condition, so readers of where_condition
    // must allow for null.
    EXPECT_EQ(holder->find_member("size")->where_condition, nullptr);
}

}  // namespace
}  // namespace zk
