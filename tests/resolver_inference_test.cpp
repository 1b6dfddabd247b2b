/*
 * Checks how a generic function's type parameters are bound, from argument types or from an
 * expected result, and how lambda types receive the runtime Lambda type. A test builds a parameter
 * type holding the placeholders T or U and an argument type of similar shape; the resolver walks
 * both sides together and writes what it finds to the shared map `bound`. infer starts from an
 * empty map on every call, while infer_from_return_type adds to what the map holds, so tests of
 * the latter clear it by hand. The lambda tests set rctx.rt_lambda_type first and then read
 * `internal` and the placeholder flags.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "resolver_fixture.h"

namespace zk::testing {
namespace {

// T and U are placeholders 0 and 1 of the same declaration. The index selects an entry of the
// called function's type_params, so a test that uses both has to list them as {T, U}.
class InferenceTest : public ResolverFixture, public ::testing::Test {
protected:
    void SetUp() override {
        // Has to run first: the next lines copy pointers out of system_types, and binding results
        // are compared by those pointers.
        resolver.context_init_primitives();
        int_ = rctx.system_types.int_;
        bool_ = rctx.system_types.bool_;
        void_ = rctx.system_types.void_;
        fn_decl = decl(ast::NodeType::FnDef, "generic");
        T = placeholder(0, fn_decl);
        U = placeholder(1, fn_decl);
    }

    // A hand-built fn type, never interned.
    ZelType* fn(ZelType* ret, TypeList params, TypeList type_params = {}) {
        ZelType* f = ctx.create_type(TypeKind::Fn);
        f->data.fn->return_type = ret;
        f->data.fn->params = std::move(params);
        f->data.fn->type_params = std::move(type_params);
        // Computed from the parts stored above, so it has to come after them.
        f->is_placeholder = resolver.fn_type_has_placeholder(f);
        return f;
    }

    ZelType* ptr(ZelType* elem, TypeKind kind = TypeKind::Pointer) { return resolver.get_pointer_type(elem, kind); }

    // Flagged as a placeholder even around a concrete fn type, because `internal` is still null.
    // Finalisation sets `internal` and clears the flag.
    ZelType* lambda(ZelType* fn_type) {
        ZelType* l = ctx.create_type(TypeKind::FnLambda);
        l->data.fn_lambda->fn = fn_type;
        l->is_placeholder = true;
        return l;
    }

    // A struct type at a chosen resolve stage. The stage decides whether finalisation may use it:
    // None changes nothing, while MemberTypesKnown and Done do.
    ZelType* lambda_struct(ResolveStatus status) {
        ZelType* s = struct_type(false);
        s->data.struct_->resolve_status = status;
        return s;
    }

    // The result is true when the arguments match and every listed type parameter ends up bound.
    // The bindings are left in `bound`, also after a failure.
    bool infer(ZelType* generic, TypeList args) { return resolver.infer_type_arguments(generic->data.fn, &args, &bound); }

    ZelType* int_ = nullptr;
    ZelType* bool_ = nullptr;
    ZelType* void_ = nullptr;
    ast::Node* fn_decl = nullptr;
    ZelType* T = nullptr;
    ZelType* U = nullptr;
    map<ZelType*, ZelType*> bound;
};

// ---- From the arguments ----------------------------------------------------

TEST_F(InferenceTest, ArgumentsBindTypeParametersAtTheirPlace) {
    // Both generics have an empty global id, which is enough for two plain structs to compare
    // equal (last row of `whole`). The instance cases still expect a mismatch, so the generics of
    // instances are told apart by object.
    ZelType* generic = ctx.create_type(TypeKind::Struct);  // a generic struct's instances
    ZelType* other_generic = ctx.create_type(TypeKind::Struct);
    auto instance = [&](ZelType* of, TypeList args) {
        ZelType* s = ctx.create_type(TypeKind::Subtype);
        s->data.subtype->generic = of;
        s->data.subtype->args = std::move(args);
        return s;
    };
    ZelType* named_a = ctx.create_type(TypeKind::Struct);
    named_a->global_id = "m.A";
    ZelType* named_a_copy = ctx.create_type(TypeKind::Struct);
    named_a_copy->global_id = "m.A";
    ZelType* named_b = ctx.create_type(TypeKind::Struct);
    named_b->global_id = "m.B";

    struct Case {
        const char* what;
        ZelType* param;
        ZelType* arg;
        bool ok;
        ZelType* t;  // T's binding when ok
    };
    // Wrappers must agree in kind before T is reached, but the differing span flag does not
    // prevent a match. For {bool_, T} against {bool_, int_}, bool_ matches itself and T then binds
    // int_. A fn parameter can take its binding from a lambda, not the other way round. Tuples are
    // not entered, so T stays unbound and the run fails.
    std::vector<Case> cases = {
        {"bare", T, int_, true, int_},
        {"pointer", ptr(T), ptr(int_), true, int_},
        {"reference for pointer", ptr(T), ptr(int_, TypeKind::Reference), false, nullptr},
        {"optional reference", ptr(ptr(T, TypeKind::MutRef), TypeKind::Optional),
         ptr(ptr(bool_, TypeKind::MutRef), TypeKind::Optional), true, bool_},
        {"array", resolver.get_array_type(T), resolver.get_array_type(int_), true, int_},
        {"span", resolver.get_span_type(T, false, nullptr), resolver.get_span_type(int_, true, nullptr), true, int_},
        {"instance", instance(generic, {bool_, T}), instance(generic, {bool_, int_}), true, int_},
        {"instance of another generic", instance(generic, {T}), instance(other_generic, {int_}), false, nullptr},
        {"instance with fewer arguments", instance(generic, {T, T}), instance(generic, {int_}), false, nullptr},
        {"fn", fn(void_, {T}), fn(void_, {int_}), true, int_},
        {"fn parameter kinds differ", fn(T, {bool_}), fn(int_, {void_}), false, nullptr},
        {"fn parameter count", fn(void_, {T}), fn(void_, {int_, int_}), false, nullptr},
        {"fn from a lambda", fn(T, {}), lambda(fn(bool_, {})), true, bool_},
        {"lambda", lambda(fn(void_, {T})), lambda(fn(void_, {int_})), true, int_},
        {"lambda from a fn", lambda(fn(void_, {T})), fn(void_, {int_}), false, nullptr},
        {"tuple never binds", resolver.get_tuple_type({T}), resolver.get_tuple_type({int_}), false, nullptr},
    };
    for (const Case& c : cases) {
        // T is listed as a type parameter, so a row that matched without binding T would still
        // give false.
        ZelType* generic_fn = fn(void_, {c.param}, {T});
        EXPECT_EQ(infer(generic_fn, {c.arg}), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(bound[T], c.t) << c.what;
        }
    }

    // Kinds compared whole: same object, else same kind and global id.
    struct Whole {
        const char* what;
        ZelType* param;
        ZelType* arg;
        bool ok;
    };
    std::vector<Whole> whole = {
        {"same object", named_a, named_a, true},
        {"same global id", named_a, named_a_copy, true},
        {"other global id", named_a, named_b, false},
        {"other kind", named_a, int_, false},
        {"two ids both empty", ctx.create_type(TypeKind::Struct), ctx.create_type(TypeKind::Struct), true},
    };
    for (const Whole& c : whole) {
        // The second parameter binds T to int_ in every row, so the outcome depends on c.param
        // against c.arg alone.
        ZelType* generic_fn = fn(void_, {c.param, T}, {T});
        EXPECT_EQ(infer(generic_fn, {c.arg, int_}), c.ok) << c.what;
    }
}

TEST_F(InferenceTest, BindingsMustAgreeByObject) {
    ZelType* generic_fn = fn(void_, {T, ptr(T)}, {T});
    // The first parameter binds T to int_; ptr(T) then reaches T again with the same object, which
    // is accepted.
    EXPECT_TRUE(infer(generic_fn, {int_, ptr(int_)}));

    // Two int types that print alike are still two types.
    ZelType* other_int = resolver.create_int_type(32, false);
    // Set so that the name cannot be what tells the two types apart; a repeated T compares
    // pointers.
    other_int->global_id = "int";
    EXPECT_FALSE(infer(generic_fn, {int_, ptr(other_int)}));
    EXPECT_FALSE(infer(generic_fn, {int_, ptr(bool_)}));

    // Bindings made before the failure stay.
    EXPECT_EQ(bound.size(), 1u);
    // The last run bound T from its first argument before ptr(bool_) conflicted. A caller must not
    // take the map as empty, or as complete, after false.
    EXPECT_EQ(bound[T], int_);
}

TEST_F(InferenceTest, VoidArgumentBindsUnitOnce) {
    ZelType* one = fn(void_, {T}, {T});
    EXPECT_TRUE(infer(one, {void_}));
    EXPECT_EQ(bound[T], rctx.system_types.unit);

    ZelType* two = fn(void_, {T, T}, {T});
    // T holds unit after the first Void. The second void_ is a different object from unit, so the
    // two uses disagree.
    EXPECT_FALSE(infer(two, {void_, void_}));

    // Also when the two Voids sit in one shared component type.
    ZelType* takes_void = fn(void_, {T});
    ZelType* void_callback = fn(void_, {void_});
    // The pair takes_void and void_callback occurs twice. Skipping the second occurrence as
    // already matched would give true here, although {void_, void_} passed directly fails.
    ZelType* callbacks = fn(void_, {fn(void_, {takes_void, takes_void})}, {T});
    EXPECT_FALSE(infer(callbacks, {fn(void_, {void_callback, void_callback})}));

    // Without the runtime's Unit type a Void argument binds nothing.
    rctx.rt_unit_type = nullptr;
    EXPECT_FALSE(infer(one, {void_}));
    EXPECT_TRUE(bound.empty());
}

TEST_F(InferenceTest, ArgumentCountAndUnboundParameters) {
    ZelType* generic_fn = fn(void_, {T, U}, {T, U});
    // int_ is no type parameter, so this entry could survive only if a run failed to empty the
    // map. Even the run rejected for its argument count has to remove it.
    bound[int_] = int_;  // cleared by every run

    EXPECT_FALSE(infer(fn(void_, {T}, {T}), {int_, int_}));  // more arguments than parameters
    EXPECT_TRUE(bound.empty());

    EXPECT_FALSE(infer(generic_fn, {int_}));  // U not bound
    // U appears in the parameters but not in the type parameter list, and its parameter has no
    // argument, so nothing asks for its binding.
    EXPECT_TRUE(infer(fn(void_, {T, U}, {T}), {int_}));  // fewer arguments, all bound
    EXPECT_FALSE(infer(generic_fn, {int_, nullptr}));  // U not bound either
    EXPECT_TRUE(infer(fn(void_, {T, T}, {T}), {nullptr, bool_}));  // a missing argument type is skipped
    EXPECT_EQ(bound[T], bool_);

    // Type parameter only in the return type.
    ZelType* make = fn(T, {int_}, {T});
    // int_ matches int_, yet no parameter mentions T, so the arguments alone cannot bind it.
    // infer_from_return_type covers that case.
    EXPECT_FALSE(infer(make, {int_}));
}

TEST_F(InferenceTest, PlaceholderArgumentsAndIndices) {
    // The parameter's own placeholder as argument: matched, nothing bound.
    EXPECT_FALSE(infer(fn(void_, {T}, {T}), {T}));
    EXPECT_TRUE(bound.empty());
    // Had the first argument bound T to itself, int_ would now conflict with it.
    EXPECT_TRUE(infer(fn(void_, {T, T}, {T}), {T, int_}));

    // Another function's placeholder at the same index binds the called
    // function's parameter.
    ZelType* foreign = placeholder(0, decl(ast::NodeType::FnDef, "other"));
    // The foreign placeholder has index 0, which selects type_params[0]. The key in the map is
    // therefore T, not `foreign`.
    EXPECT_TRUE(infer(fn(void_, {foreign}, {T}), {int_}));
    EXPECT_EQ(bound[T], int_);

    // An index beyond the called function's type parameters fails.
    ZelType* far = placeholder(4, fn_decl);
    // Index 4 with a single type parameter has to be refused before it is used as a position in
    // the list.
    EXPECT_FALSE(infer(fn(void_, {far}, {T}), {int_}));
}

TEST_F(InferenceTest, InferTypesOnEitherSide) {
    // An Infer type pairs a placeholder with the type found for it so far, null while nothing is
    // found.
    auto make_infer = [&](ZelType* of, ZelType* inferred) {
        ZelType* i = ctx.create_type(TypeKind::Infer);
        i->data.infer = {of, inferred};
        return i;
    };
    struct Case {
        const char* what;
        ZelType* param;
        ZelType* arg;
        bool ok;
        ZelType* t;
    };
    // An Infer argument that has a type counts as that type. An Infer parameter with a type binds
    // its placeholder to it whatever the argument is: T becomes bool_ against int_. Without a
    // placeholder there is nothing to bind, so the row fails even though its inferred type equals
    // the argument.
    std::vector<Case> cases = {
        {"bound infer argument", T, make_infer(U, int_), true, int_},
        {"unbound infer argument", T, make_infer(U, nullptr), true, nullptr},
        {"bound infer parameter ignores the argument", make_infer(T, bool_), int_, true, bool_},
        {"unbound infer parameter", make_infer(T, nullptr), int_, true, int_},
        {"unbound infer parameter, bound infer argument", make_infer(T, nullptr), make_infer(U, int_), true, int_},
        {"infer parameter without placeholder", make_infer(nullptr, int_), int_, false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(infer(fn(void_, {c.param}, {T}), {c.arg}), c.ok) << c.what;
        if (c.ok) {
            // Without a binding in the table, T is bound to the Infer argument itself.
            EXPECT_EQ(bound[T], c.t ? c.t : c.arg) << c.what;
        }
    }
}

TEST_F(InferenceTest, NestingIsLimitedTo32Levels) {
    for (int levels : {31, 32, 33, 40}) {
        ZelType* param = T;
        ZelType* arg = int_;
        // Each round adds one pointer on both sides. With 32 rounds T sits 32 levels down and
        // still binds; with 33 the match is refused although both sides have the same shape.
        for (int i = 0; i < levels; i++) {
            param = ptr(param);
            arg = ptr(arg);
        }
        EXPECT_EQ(infer(fn(void_, {param}, {T}), {arg}), levels <= 32) << levels;
    }
}

TEST_F(InferenceTest, SharedComponentsAreMatchedOnce) {
    // Level i is fn(level i-1, level i-1) on both sides: 2^30 paths.
    ZelType* param = fn(T, {});
    ZelType* arg = fn(int_, {});
    // Each round adds one object per side but refers to the level below three times, as return
    // type and as both parameters. T ends up 31 levels down, inside the limit, so a failure here
    // could not come from depth.
    for (int i = 0; i < 30; i++) {
        param = fn(param, {param, param});
        arg = fn(arg, {arg, arg});
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(infer(fn(void_, {param}, {T}), {arg}));
    // A wide margin: it only has to separate reusing matched pairs from walking every path.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(bound[T], int_);

    // A pair met first near the top is matched again deeper down, where the
    // level limit applies: 31 levels of wrappers around (fn() -> T) fail
    // even though that pair matched at a shallow level before.
    ZelType* leaf_param = fn(T, {});
    ZelType* leaf_arg = fn(int_, {});
    ZelType* deep_param = leaf_param;
    ZelType* deep_arg = leaf_arg;
    // Counted from the parameter, the inner fn is one level, the pointers make 32, and the return
    // type of leaf_param puts T at 33. Through leaf_param directly, T is just two levels down.
    for (int i = 0; i < 31; i++) {
        deep_param = ptr(deep_param);
        deep_arg = ptr(deep_arg);
    }
    ZelType* outer = fn(void_, {fn(void_, {leaf_param, deep_param})}, {T});
    EXPECT_FALSE(infer(outer, {fn(void_, {leaf_arg, deep_arg})}));
}

// ---- From the expected result ----------------------------------------------

TEST_F(InferenceTest, ExpectedResultBindsReturnTypePlaceholders) {
    ZelType* make = fn(ptr(T), {int_}, {T, U});
    ZelTypeFn* f = make->data.fn;

    EXPECT_FALSE(resolver.infer_from_return_type(f, nullptr, &bound));
    // A missing expected type or a missing return type gives false and leaves the map alone.
    EXPECT_FALSE(resolver.infer_from_return_type(fn(nullptr, {}, {T})->data.fn, int_, &bound));

    // Bound: U stays unbound without making it fail.
    EXPECT_TRUE(resolver.infer_from_return_type(f, ptr(bool_), &bound));
    EXPECT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[T], bool_);

    // Added to what the map holds; conflicting with it fails.
    EXPECT_TRUE(resolver.infer_from_return_type(f, ptr(bool_), &bound));
    EXPECT_FALSE(resolver.infer_from_return_type(f, ptr(int_), &bound));
    // Here the pointer kind differs, while the line above fails on the binding: T is bool_ and
    // int_ was offered.
    EXPECT_FALSE(resolver.infer_from_return_type(f, ptr(bool_, TypeKind::Reference), &bound));
    EXPECT_EQ(bound[T], bool_);

    // No self test and no Void mapping here.
    bound.clear();
    EXPECT_TRUE(resolver.infer_from_return_type(fn(T, {}, {T})->data.fn, T, &bound));
    EXPECT_EQ(bound[T], T);
    bound.clear();
    EXPECT_TRUE(resolver.infer_from_return_type(fn(T, {}, {T})->data.fn, void_, &bound));
    EXPECT_EQ(bound[T], void_);
}

// ---- Lambda finalisation -------------------------------------------------------

TEST_F(InferenceTest, LambdasGetTheRuntimeLambdaOnceItResolves) {
    ZelType* callback = lambda(fn(void_, {int_}));
    ZelType* nested = lambda(fn(void_, {}));
    // One lambda is the return type and one a parameter, so both places have to be visited.
    ZelType* outer = fn(nested, {callback});

    // Before the runtime Lambda struct starts resolving: nothing changes.
    for (ZelType* runtime : {static_cast<ZelType*>(nullptr), lambda_struct(ResolveStatus::None),
                             ctx.create_type(TypeKind::TypeSymbol)}) {
        // Three states that cannot be used yet: no type, a struct whose resolving has not begun,
        // and a type symbol with no struct behind it.
        rctx.rt_lambda_type = runtime;
        resolver.finalize_placeholder_lambda_params(outer);
        EXPECT_EQ(callback->data.fn_lambda->internal, nullptr);
        EXPECT_TRUE(callback->is_placeholder);
        EXPECT_TRUE(outer->is_placeholder);
    }

    ZelType* runtime = lambda_struct(ResolveStatus::MemberTypesKnown);
    // Wrapped in a type symbol this time. `internal` must receive the struct itself, not the
    // symbol.
    rctx.rt_lambda_type = resolver.create_type_symbol("Lambda", runtime);
    resolver.finalize_placeholder_lambda_params(outer);
    EXPECT_EQ(callback->data.fn_lambda->internal, runtime);
    EXPECT_FALSE(callback->is_placeholder);
    EXPECT_EQ(nested->data.fn_lambda->internal, runtime);
    EXPECT_FALSE(outer->is_placeholder);  // recomputed

    // Nothing left to change: the flag is not recomputed.
    outer->is_placeholder = true;
    resolver.finalize_placeholder_lambda_params(outer);
    EXPECT_TRUE(outer->is_placeholder);
}

TEST_F(InferenceTest, FinalizingReportsWhetherSomethingChanged) {
    rctx.rt_lambda_type = lambda_struct(ResolveStatus::Done);
    ZelType* with_internal = lambda(fn(void_, {}));
    // Any non-null value shows that a lambda already given its internal type is left alone.
    with_internal->data.fn_lambda->internal = int_;
    ZelType* generic_lambda = lambda(fn(T, {}, {T}));

    EXPECT_FALSE(resolver.finalize_lambda_type_recursive(nullptr));
    EXPECT_FALSE(resolver.finalize_lambda_type_recursive(int_));
    EXPECT_FALSE(resolver.finalize_lambda_type_recursive(ptr(lambda(fn(void_, {})))));  // not looked into
    EXPECT_FALSE(resolver.finalize_lambda_type_recursive(with_internal));
    ZelType* in_return = lambda(fn(void_, {}));
    // The lambda is the return type of a fn that is itself a parameter, so the walk has to descend
    // through nested fn types.
    EXPECT_TRUE(resolver.finalize_lambda_type_recursive(fn(void_, {fn(in_return, {})})));
    EXPECT_EQ(in_return->data.fn_lambda->internal, rctx.rt_lambda_type);

    // The flag of a generic fn type stays set after the recomputation.
    ZelType* generic_fn = fn(void_, {generic_lambda}, {T});
    resolver.finalize_placeholder_lambda_params(generic_fn);
    EXPECT_FALSE(generic_lambda->is_placeholder);
    EXPECT_TRUE(generic_fn->is_placeholder);

    // Null and types other than fn are accepted without effect; these calls only need to return.
    resolver.finalize_placeholder_lambda_params(nullptr);
    resolver.finalize_placeholder_lambda_params(int_);
}

}  // namespace
}  // namespace zk::testing
