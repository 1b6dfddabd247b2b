/*
 * Checks how the resolver makes and compares types: which constructor calls return a shared
 * object, what global ids and table keys the results carry, when two types count as the same, and
 * which struct stands behind a type. Inputs are made by the fixture's helpers, some interned
 * through the resolver's get_ functions and some as separate objects with equal content, because
 * the difference between one object and an equal one is what many cases turn on. Runtime types
 * such as Promise, Result or Lambda are absent until a test assigns them on rctx, so the order of
 * assignment and construction matters. The tests run for both revisions, which differ mainly in
 * how references and pointers enter a key.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "param_names.h"
#include "resolver_fixture.h"
#include "sema/lifetime.h"

namespace {

using zk::ContainerKind;
using zk::ResolveStatus;
using zk::Revision;
using zk::TypeKind;
using zk::TypeList;
using zk::ZelLifetime;
using zk::ZelType;
using zk::ast::Node;
using zk::ast::NodeType;

// The revision reaches the resolver through the fixture's constructor, and a new fixture object
// per test means that the interning tables filled by one test are not seen by another. A shared
// object in a test therefore comes from that test's own calls.
class TypesTest : public ::testing::TestWithParam<Revision>, protected zk::testing::ResolverFixture {
protected:
    TypesTest() : ResolverFixture(GetParam()) {}
    // The primitives must exist before a test body runs, since the accessors below read them from
    // rctx.system_types.
    void SetUp() override { resolver.context_init_primitives(); }

    ZelType* int_() { return rctx.system_types.int_; }
    ZelType* bool_() { return rctx.system_types.bool_; }
    ZelType* void_() { return rctx.system_types.void_; }

    // A type of `kind` without global id, distinct from every other.
    ZelType* fresh(TypeKind kind) { return ctx.create_type(kind); }

    // Sets the flag as well as the kind. Wrapping constructors pass the flag on to their result,
    // and get_fn_type looks at it when deciding whether to share a function type.
    ZelType* placeholder(const std::string& name) {
        ZelType* type = fresh(TypeKind::Placeholder);
        type->name = name;
        type->is_placeholder = true;
        return type;
    }

    // A declared struct "S" of module "pkg.m" with a field "x".
    ZelType* declared_struct(const std::string& name = "S") {
        // Calling this twice with one name gives two struct objects with the same global id. Tests
        // use such a pair to tell lookups by object from lookups by id text.
        Node* node = decl(NodeType::StructDecl, name, module("pkg", "m"));
        ZelType* type = struct_type(false, node);
        type->global_id = "pkg.m." + name;
        // Links the struct payload back to its type, so code that holds just the payload can get
        // to the type again.
        type->data.struct_->type = type;
        type->data.struct_->add_member(&ctx, "x", decl(NodeType::VarDecl, "x"), int_(), true);
        return type;
    }

    // Makes a new lifetime on each call, even for a name used before, so two results are different
    // lifetimes whatever they are called.
    ZelLifetime* lifetime(const std::string& name) {
        return ctx.create_lifetime(name, zk::LifetimeKind::Param, nullptr, nullptr);
    }

    // Goes through the interning constructor. The container is given as the struct itself, and the
    // resolver stores a reference to it as container_ref. A null type_params means a function
    // without type parameters.
    ZelType* fn(ZelType* ret, TypeList params, bool variadic = false, ZelType* container = nullptr,
                bool is_extern = false, const TypeList* type_params = nullptr) {
        return resolver.get_fn_type(ret, params, variadic, container, is_extern, type_params);
    }
};

INSTANTIATE_TEST_SUITE_P(Revisions, TypesTest, ::testing::Values(Revision::Earlier, Revision::Later),
                         zk::test::RevisionName());

// ---- Interning --------------------------------------------------------------

struct InternCase {
    // One row of the sharing table. The pair is made inside a function so that it is built under
    // the row's trace, and same_object speaks of pointer identity, not of type equality.
    const char* name;
    std::function<std::pair<ZelType*, ZelType*>()> make;
    bool same_object;
};

// Two lookup rules meet here. Pointers, arrays and spans are found by the element object, so s and
// s_copy give two arrays. Fixed arrays, tuples and functions are found by key text, so the same
// two structs, both "pkg.m.S", give one fixed array.
TEST_P(TypesTest, ConstructorsShareObjectsForEqualInputsOnly) {
    ZelType* s = declared_struct();
    ZelType* other_int = fresh(TypeKind::Int);  // equal to int but a different object without global id
    ZelType* s_copy = declared_struct();        // another object with the same global id
    ZelType* t = placeholder("T");
    // These lists live outside the lambdas that capture them by reference, so they must outlast
    // the loop that calls make().
    TypeList tp_t{t};
    TypeList tp_u{placeholder("U")};
    auto& r = resolver;
    // Some rows mark exceptions to sharing. A span with a lifetime is new on each call, even for
    // the same lifetime. A placeholder as return type keeps a function out of the table, while a
    // placeholder that is just a parameter does not. Elements without a global id are keyed by
    // their own object, so two such Ints give two fixed arrays.
    std::vector<InternCase> cases = {
        {"pointer, same element and kind", [&] { return std::pair{r.get_pointer_type(s, TypeKind::Pointer), r.get_pointer_type(s, TypeKind::Pointer)}; }, true},
        {"optional, same element", [&] { return std::pair{r.get_pointer_type(s, TypeKind::Optional), r.get_pointer_type(s, TypeKind::Optional)}; }, true},
        {"pointer vs reference", [&] { return std::pair{r.get_pointer_type(s, TypeKind::Pointer), r.get_pointer_type(s, TypeKind::Reference)}; }, false},
        {"mutref vs moveref", [&] { return std::pair{r.get_pointer_type(s, TypeKind::MutRef), r.get_pointer_type(s, TypeKind::MoveRef)}; }, false},
        {"pointer, equal but distinct elements", [&] { return std::pair{r.get_pointer_type(int_(), TypeKind::Pointer), r.get_pointer_type(other_int, TypeKind::Pointer)}; }, false},
        {"array, same element", [&] { return std::pair{r.get_array_type(int_()), r.get_array_type(int_())}; }, true},
        {"array, distinct elements with one global id", [&] { return std::pair{r.get_array_type(s), r.get_array_type(s_copy)}; }, false},
        {"span, same element", [&] { return std::pair{r.get_span_type(int_(), false, nullptr), r.get_span_type(int_(), false, nullptr)}; }, true},
        {"mutable span, same element", [&] { return std::pair{r.get_span_type(int_(), true, nullptr), r.get_span_type(int_(), true, nullptr)}; }, true},
        {"span vs mutable span", [&] { return std::pair{r.get_span_type(int_(), false, nullptr), r.get_span_type(int_(), true, nullptr)}; }, false},
        {"span with a lifetime, twice", [&] { ZelLifetime* a = lifetime("a"); return std::pair{r.get_span_type(int_(), false, a), r.get_span_type(int_(), false, a)}; }, false},
        {"fixed array, same element and size", [&] { return std::pair{r.get_fixed_array_type(int_(), 3), r.get_fixed_array_type(int_(), 3)}; }, true},
        {"fixed array, distinct elements with one global id", [&] { return std::pair{r.get_fixed_array_type(s, 3), r.get_fixed_array_type(s_copy, 3)}; }, true},
        {"fixed array, sizes differ", [&] { return std::pair{r.get_fixed_array_type(int_(), 3), r.get_fixed_array_type(int_(), 4)}; }, false},
        {"fixed array, equal elements without global id", [&] { return std::pair{r.get_fixed_array_type(other_int, 3), r.get_fixed_array_type(fresh(TypeKind::Int), 3)}; }, false},
        {"tuple, same elements", [&] { return std::pair{r.get_tuple_type({int_(), bool_()}), r.get_tuple_type({int_(), bool_()})}; }, true},
        {"tuple, order differs", [&] { return std::pair{r.get_tuple_type({int_(), bool_()}), r.get_tuple_type({bool_(), int_()})}; }, false},
        {"empty tuple, twice", [&] { return std::pair{r.get_tuple_type({}), r.get_tuple_type({})}; }, true},
        {"tuple of one vs its element", [&] { return std::pair{r.get_tuple_type({int_()}), r.get_tuple_type({int_(), int_()})}; }, false},
        {"fn, same signature", [&] { return std::pair{fn(int_(), {int_(), bool_()}), fn(int_(), {int_(), bool_()})}; }, true},
        {"fn, return differs", [&] { return std::pair{fn(int_(), {int_()}), fn(bool_(), {int_()})}; }, false},
        {"fn, variadic differs", [&] { return std::pair{fn(int_(), {int_()}), fn(int_(), {int_()}, true)}; }, false},
        {"fn, extern differs", [&] { return std::pair{fn(int_(), {int_()}), fn(int_(), {int_()}, false, nullptr, true)}; }, false},
        {"fn, container differs", [&] { return std::pair{fn(int_(), {int_()}), fn(int_(), {int_()}, false, s)}; }, false},
        {"fn, same container", [&] { return std::pair{fn(int_(), {int_()}, false, s), fn(int_(), {int_()}, false, s)}; }, true},
        {"fn, placeholder return", [&] { return std::pair{fn(t, {int_()}), fn(t, {int_()})}; }, false},
        {"fn, placeholder parameter only", [&] { return std::pair{fn(int_(), {t}), fn(int_(), {t})}; }, true},
        {"fn, same type parameters", [&] { return std::pair{fn(int_(), {int_()}, false, nullptr, false, &tp_t), fn(int_(), {int_()}, false, nullptr, false, &tp_t)}; }, true},
        {"fn, type parameters differ", [&] { return std::pair{fn(int_(), {int_()}, false, nullptr, false, &tp_t), fn(int_(), {int_()}, false, nullptr, false, &tp_u)}; }, false},
    };
    for (const InternCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto [a, b] = c.make();
        // Checked before the comparison because two nulls are equal and would let a row that
        // expects one shared object pass.
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(a == b, c.same_object);
    }
}

TEST_P(TypesTest, InternedTypesCarryTheirElementsAndGlobalIds) {
    ZelType* s = declared_struct();
    ZelType* ptr = resolver.get_pointer_type(int_(), TypeKind::Pointer);  // no global id
    // The pointer has no global id, so its key form follows the revision: with id 7 it would be
    // "Type:7:*int" in the earlier one and "*int" in the later. The ids and keys below embed this
    // text.
    std::string ptr_key = GetParam() == Revision::Earlier ? "Type:" + std::to_string(ptr->id) + ":*int" : "*int";

    ZelType* array = resolver.get_array_type(s);
    EXPECT_EQ(array->kind, TypeKind::Array);
    EXPECT_EQ(array->data.array.elem, s);
    EXPECT_EQ(array->data.array.internal, nullptr);  // no runtime Array yet
    EXPECT_EQ(array->global_id, "runtime.Array<pkg.m.S>");
    EXPECT_EQ(resolver.get_array_type(ptr)->global_id, "runtime.Array<" + ptr_key + ">");

    ZelLifetime* a = lifetime("a");
    // Three spans that differ in mutability or lifetime get one global id. The id therefore cannot
    // tell them apart; code that cares has to read is_mut and lifetimes.
    for (ZelType* span : {resolver.get_span_type(int_(), false, nullptr), resolver.get_span_type(int_(), true, nullptr),
                          resolver.get_span_type(int_(), true, a)}) {
        EXPECT_EQ(span->kind, TypeKind::Span);
        EXPECT_EQ(span->data.span->elem, int_());
        EXPECT_EQ(span->global_id, "runtime.__ZkSpan<int>");  // mutability and lifetime are not in the id
    }
    EXPECT_TRUE(resolver.get_span_type(int_(), true, nullptr)->data.span->is_mut);
    ZelType* with_lifetime = resolver.get_span_type(int_(), false, a);
    // Asserted, not just expected, because the next line indexes the list.
    ASSERT_EQ(with_lifetime->data.span->lifetimes.size(), 1u);
    EXPECT_EQ(with_lifetime->data.span->lifetimes[0], a);
    // Making the span with a lifetime must not touch the shared one: asking for the plain span
    // again still gives an empty list.
    EXPECT_TRUE(resolver.get_span_type(int_(), false, nullptr)->data.span->lifetimes.empty());

    ZelType* fixed = resolver.get_fixed_array_type(ptr, 4);
    EXPECT_EQ(fixed->global_id, "[4]" + ptr_key);
    EXPECT_EQ(fixed->data.fixed_array.size, 4u);
    // The global id doubles as the key of the fixed array table, for instance "[4]*int" in the
    // later revision.
    EXPECT_EQ(rctx.fixed_array_of.get(fixed->global_id) != nullptr, true);

    ZelType* tuple = resolver.get_tuple_type({int_(), ptr});
    // Tuples are shared through a table but get no global id, so in the id form they are still
    // keyed by their object.
    EXPECT_TRUE(tuple->global_id.empty());
    EXPECT_EQ(tuple->data.tuple->elements, (TypeList{int_(), ptr}));
    // The table key joins elements with "," and no space, unlike the display text "Tuple<int,
    // *int>". A lookup with the display text would miss.
    EXPECT_NE(rctx.tuple_types.get("Tuple<int," + ptr_key + ">"), nullptr);

    // Plain function keys are the function text in key form.
    ZelType* method = fn(int_(), {int_(), bool_()}, true, s, true);
    ZelType* container_ref = resolver.get_pointer_type(s, TypeKind::Reference);
    // The struct passed as container has been turned into the interned reference to it, so both
    // sides are one object.
    EXPECT_EQ(method->data.fn->container_ref, container_ref);
    std::string container_key =
        GetParam() == Revision::Earlier ? "Type:" + std::to_string(container_ref->id) + ":&S" : "&pkg.m.S";
    // The container is part of the key, in parentheses and in id form. This is why a method and a
    // free function with the same signature are kept as two types.
    EXPECT_NE(rctx.composite_types.get("extern (" + container_key + ") func(int,...bool) int"), nullptr);
    EXPECT_FALSE(method->data.fn->is_static);
    EXPECT_TRUE(method->data.fn->is_variadic);
    EXPECT_TRUE(method->data.fn->is_extern);
}

// The flag tells that a type still depends on an open type parameter, so wrappers have to take it
// over from their element.
TEST_P(TypesTest, PlaceholderFlagFollowsTheElement) {
    ZelType* t = placeholder("T");
    EXPECT_TRUE(resolver.get_pointer_type(t, TypeKind::MutRef)->is_placeholder);
    EXPECT_TRUE(resolver.get_array_type(t)->is_placeholder);
    EXPECT_TRUE(resolver.get_span_type(t, false, nullptr)->is_placeholder);
    EXPECT_TRUE(resolver.get_span_type(t, false, lifetime("a"))->is_placeholder);
    EXPECT_TRUE(resolver.get_fixed_array_type(t, 2)->is_placeholder);
    // Tuples are the exception here: a tuple that holds a placeholder is not flagged itself, so
    // the flag alone does not show that its elements are open.
    EXPECT_FALSE(resolver.get_tuple_type({t})->is_placeholder);
    // One flagged parameter is enough, even though the return type is a plain int.
    EXPECT_TRUE(fn(int_(), {t})->is_placeholder);
    EXPECT_FALSE(fn(int_(), {int_()})->is_placeholder);
    EXPECT_FALSE(resolver.get_array_type(int_())->is_placeholder);
}

TEST_P(TypesTest, GenericAndPlainFunctionsWithOneSignatureStayApart) {
    // f<T>(int) int resolved first, then a plain g(int) int: g must not
    // become generic by sharing f's object, and f keeps its parameters.
    TypeList f_params{placeholder("T")};
    ZelType* f = fn(int_(), {int_()}, false, nullptr, false, &f_params);
    ZelType* g = fn(int_(), {int_()});
    EXPECT_NE(f, g);
    EXPECT_EQ(f->data.fn->type_params, f_params);
    EXPECT_TRUE(g->data.fn->type_params.empty());
    // Asked again after both exist, in the other order, to show that the lookup does not depend on
    // which one came first.
    EXPECT_EQ(fn(int_(), {int_()}), g);
    EXPECT_EQ(fn(int_(), {int_()}, false, nullptr, false, &f_params), f);
    // An empty list is no type parameters at all.
    TypeList none;
    EXPECT_EQ(fn(int_(), {int_()}, false, nullptr, false, &none), g);

    // The same for lifetime parameters.
    zk::array<ZelLifetime*> lifetimes{lifetime("a")};
    // The last argument carries the lifetime parameters. The function is otherwise identical to k
    // below, so the list alone must keep them apart.
    ZelType* h = resolver.get_fn_type(bool_(), {int_()}, false, nullptr, false, nullptr, &lifetimes);
    ZelType* k = resolver.get_fn_type(bool_(), {int_()}, false, nullptr, false, nullptr);
    EXPECT_NE(h, k);
    EXPECT_EQ(h->data.fn->lifetime_params, lifetimes);
    EXPECT_TRUE(k->data.fn->lifetime_params.empty());
    EXPECT_EQ(resolver.get_fn_type(bool_(), {int_()}, false, nullptr, false, nullptr, &lifetimes), h);

    // Both still compare equal as types.
    EXPECT_TRUE(resolver.is_same_type(f, g));
}

TEST_P(TypesTest, ReferenceKeysFollowTheRevision) {
    ZelType* s = declared_struct();
    // Sets up four references to one struct: the interned one, an equal separate object, and two
    // new objects that differ in their lifetime.
    ZelType* ref = resolver.get_pointer_type(s, TypeKind::Reference);
    ZelType* other_ref = resolver.create_pointer_type(s, TypeKind::Reference);  // equal, not interned
    ZelType* with_a = resolver.with_first_ref_lifetime(ref, lifetime("a"));
    ZelType* with_b = resolver.with_first_ref_lifetime(ref, lifetime("b"));
    bool later = GetParam() == Revision::Later;

    // Arrays, fixed arrays and tuples: the later revision keys references by
    // structure (lifetimes off); the earlier by the reference object.
    EXPECT_EQ(resolver.get_fixed_array_type(ref, 2) == resolver.get_fixed_array_type(other_ref, 2), later);
    // Comparing the result with later checks both directions: the tuples must be one object in the
    // later revision and two in the earlier. The later key is "Tuple<&pkg.m.S>" for both, while
    // the earlier one holds the two references' different object ids.
    EXPECT_EQ(resolver.get_tuple_type({ref}) == resolver.get_tuple_type({other_ref}), later);
    EXPECT_EQ(resolver.get_tuple_type({with_a}) == resolver.get_tuple_type({with_b}), later);
    // Arrays are found by element object, so these are two arrays in either revision. The rule
    // shows in their global ids, which is why the ids are compared and not the objects.
    EXPECT_EQ(resolver.get_array_type(ref)->global_id == resolver.get_array_type(other_ref)->global_id, later);

    // Function keys: the later revision writes the lifetime ids of references.
    EXPECT_EQ(fn(int_(), {ref}) == fn(int_(), {other_ref}), later);
    // Different in both revisions, for different reasons: the later key holds the two lifetime
    // ids, the earlier one the two reference objects.
    EXPECT_NE(fn(int_(), {with_a}), fn(int_(), {with_b}));
    EXPECT_NE(fn(int_(), {with_a}), fn(int_(), {ref}));
    // A separate reference that carries the very same lifetime. The later key is then identical
    // and the function type is shared; the earlier key still sees another object.
    ZelType* with_a_again = resolver.create_pointer_type(s, TypeKind::Reference);
    with_a_again->data.pointer->lifetimes = with_a->data.pointer->lifetimes;
    EXPECT_EQ(fn(int_(), {with_a}) == fn(int_(), {with_a_again}), later);
}

TEST_P(TypesTest, WrappedTypeDispatchesByKind) {
    ZelType* s = declared_struct();
    // These kinds have one constructor that takes the kind, so the dispatcher must hand the kind
    // on unchanged and return the same interned object.
    for (TypeKind kind : {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef, TypeKind::Optional}) {
        EXPECT_EQ(resolver.get_wrapped_type(s, kind), resolver.get_pointer_type(s, kind)) << PRINT_ENUM(kind);
    }
    EXPECT_EQ(resolver.get_wrapped_type(s, TypeKind::Array), resolver.get_array_type(s));
    // Wrapping as a span has no way to ask for mutability or a lifetime, so it gives the shared
    // immutable span.
    EXPECT_EQ(resolver.get_wrapped_type(s, TypeKind::Span), resolver.get_span_type(s, false, nullptr));
    EXPECT_EQ(resolver.get_wrapped_type(s, TypeKind::Promise), nullptr);  // no runtime Promise
    // A tuple does not wrap a single element, so this kind breaks the precondition and ends the
    // process. Promise on the line above is a valid kind and just gives null while its runtime
    // type is unset.
    EXPECT_DEATH(resolver.get_wrapped_type(s, TypeKind::Tuple), "");
}

// ---- Runtime types missing ------------------------------------------------

TEST_P(TypesTest, MissingRuntimeTypesGiveNoType) {
    // Arrays and spans can be made without their runtime structs. What they lack is a struct form,
    // so the struct and member queries below give null for them.
    ZelType* array = resolver.get_array_type(int_());
    ZelType* span = resolver.get_span_type(int_(), false, nullptr);
    EXPECT_EQ(resolver.get_promise_type(int_()), nullptr);
    EXPECT_EQ(resolver.get_shared_type(int_()), nullptr);
    EXPECT_EQ(resolver.get_result_type(int_(), int_()), nullptr);
    EXPECT_EQ(resolver.get_result_type(void_(), int_()), nullptr);
    // The instance has no generic and no runtime Result is set. Two absent values must not be
    // taken for a match, so the answer is false here and null for the promise on the next line.
    EXPECT_FALSE(resolver.is_result_type(fresh(TypeKind::Subtype)));
    EXPECT_EQ(resolver.get_promise_subtype(fresh(TypeKind::Subtype)), nullptr);
    EXPECT_FALSE(resolver.is_promise_type(declared_struct()));
    EXPECT_EQ(resolver.eval_struct_type(array, nullptr), nullptr);
    EXPECT_EQ(resolver.eval_struct_type(span, nullptr), nullptr);
    EXPECT_EQ(resolver.eval_struct_type(rctx.system_types.string, nullptr), nullptr);
    EXPECT_EQ(resolver.get_struct_member(array, "len"), nullptr);
    EXPECT_FALSE(resolver.is_struct_type(array));
    // A result for void without a runtime Unit gives no type either.
    rctx.rt_result_type = declared_struct("Result");
    // With Result assigned, void as the value type still needs Unit to stand in for it. Clearing
    // Unit leaves that as the one reason for the null below.
    rctx.rt_unit_type = nullptr;
    EXPECT_EQ(resolver.get_result_type(void_(), int_()), nullptr);
    // A lambda made without the runtime Lambda struct waits to be finished.
    ZelType* lambda = resolver.get_lambda_for_fn(fn(int_(), {int_()}));
    EXPECT_EQ(lambda->data.fn_lambda->internal, nullptr);
    // The flag here marks the lambda as unfinished. It does not come from the function, whose
    // parameter and return type are plain ints.
    EXPECT_TRUE(lambda->is_placeholder);
}

// ---- Lambdas ----------------------------------------------------------------

TEST_P(TypesTest, LambdaTypesAndBindStructs) {
    ZelType* s = declared_struct();
    // Two functions with the same parameter and return type, one free and one a variadic method of
    // S. The two groups of checks below show how the container changes the bind struct and the
    // bound function.
    ZelType* free_fn = fn(int_(), {bool_()});
    ZelType* method = fn(int_(), {bool_()}, true, s);

    ZelType* first = resolver.get_lambda_for_fn(free_fn);
    ZelType* second = resolver.get_lambda_for_fn(free_fn);
    // Lambda types are not shared: two requests for one function give two objects, both pointing
    // to that function.
    EXPECT_NE(first, second);
    for (ZelType* lambda : {first, second}) {
        EXPECT_EQ(lambda->kind, TypeKind::FnLambda);
        EXPECT_EQ(lambda->data.fn_lambda->fn, free_fn);
        EXPECT_TRUE(lambda->data.fn_lambda->captures.empty());
        ZelType* bind = lambda->data.fn_lambda->bind_struct;
        // Lambdas of free functions capture nothing here, so they use one common empty bind struct
        // kept on rctx. It already has its members known, since there are none to resolve.
        EXPECT_EQ(bind, rctx.rt_empty_bind_type);
        EXPECT_EQ(bind->global_id, "EmptyLambdaBind");
        EXPECT_EQ(bind->name, "EmptyLambdaBind");
        EXPECT_EQ(bind->data.struct_->resolve_status, ResolveStatus::MemberTypesKnown);
        ZelType* bound = lambda->data.fn_lambda->bound_fn;
        // The bound function takes an untyped reference before the original parameters, so (bool)
        // becomes (void_ref, bool). The return type is kept.
        EXPECT_EQ(bound->data.fn->params, (TypeList{rctx.system_types.void_ref, bool_()}));
        EXPECT_EQ(bound->data.fn->return_type, int_());
        // The global id contains the type's own id, which makes it unique. Equality goes by global
        // ids when both types have one, and that is why the two bound functions compared after the
        // loop are not the same type.
        EXPECT_EQ(bound->global_id, "__lambda_bound_fn_" + std::to_string(bound->id));
    }
    // Bound function types of free functions are equal only to themselves.
    EXPECT_FALSE(resolver.is_same_type(first->data.fn_lambda->bound_fn, second->data.fn_lambda->bound_fn));

    ZelType* m1 = resolver.get_lambda_for_fn(method);
    ZelType* m2 = resolver.get_lambda_for_fn(method);
    ZelType* bind = m1->data.fn_lambda->bind_struct;
    // Unlike the empty bind struct, the one for a method is made anew for each lambda, and it has
    // a name but no global id.
    EXPECT_NE(bind, m2->data.fn_lambda->bind_struct);
    EXPECT_EQ(bind->name, "MethodLambdaBind");
    EXPECT_TRUE(bind->global_id.empty());
    EXPECT_EQ(bind->data.struct_->kind, ContainerKind::Struct);
    ZelType* bound = m1->data.fn_lambda->bound_fn;
    EXPECT_EQ(bound->data.fn->params, (TypeList{rctx.system_types.void_ref, bool_()}));
    EXPECT_EQ(bound->data.fn->container_ref, method->data.fn->container_ref);
    EXPECT_TRUE(bound->data.fn->is_variadic);
    EXPECT_TRUE(bound->global_id.empty());
    // Without global ids the two bound functions are compared by their signatures, so here they
    // are the same type, in contrast to those of free functions.
    EXPECT_TRUE(resolver.is_same_type(bound, m2->data.fn_lambda->bound_fn));

    // The runtime Lambda struct: not used while its members are unknown.
    ZelType* runtime = declared_struct("__ZkLambda");
    // The runtime type is registered as a type symbol that names the struct, not as the struct
    // itself. The checks below expect the struct in internal, so the symbol has to be seen
    // through.
    rctx.rt_lambda_type = resolver.create_type_symbol("__ZkLambda", runtime);
    EXPECT_EQ(resolver.get_lambda_for_fn(free_fn)->data.fn_lambda->internal, nullptr);
    // The status is read when a lambda is made, so this has to come before the next request. The
    // lambda made after it gets its runtime struct and is no longer marked as a placeholder.
    runtime->data.struct_->resolve_status = ResolveStatus::MemberTypesKnown;
    ZelType* ready = resolver.get_lambda_for_fn(free_fn);
    EXPECT_EQ(ready->data.fn_lambda->internal, runtime);
    EXPECT_FALSE(ready->is_placeholder);
    EXPECT_EQ(resolver.eval_struct_type(ready, nullptr), runtime);
}

// ---- Lifetimes on references ------------------------------------------------

TEST_P(TypesTest, FirstReferenceLifetime) {
    ZelType* s = declared_struct();
    ZelLifetime* a = lifetime("a");
    ZelType* ref = resolver.get_pointer_type(s, TypeKind::MutRef);
    // This writes to the interned reference itself, so later requests for a mutable reference to s
    // return an object that carries this lifetime.
    ref->data.pointer->lifetimes.add(lifetime("old"));  // not carried over

    // These calls have nothing to change and must give back their input: null, no lifetime, and
    // types that are not references. For an array the search does not go into the element, even
    // when that is a reference.
    EXPECT_EQ(resolver.with_first_ref_lifetime(nullptr, a), nullptr);
    EXPECT_EQ(resolver.with_first_ref_lifetime(ref, nullptr), ref);
    EXPECT_EQ(resolver.with_first_ref_lifetime(int_(), a), int_());
    EXPECT_EQ(resolver.with_first_ref_lifetime(resolver.get_array_type(ref), a), resolver.get_array_type(ref));

    ZelType* with = resolver.with_first_ref_lifetime(ref, a);
    EXPECT_NE(with, ref);
    EXPECT_EQ(with->kind, TypeKind::MutRef);
    EXPECT_EQ(with->data.pointer->elem, s);
    EXPECT_EQ(with->data.pointer->lifetimes, (zk::array<ZelLifetime*>{a}));
    // References with a lifetime are not interned here, so the same request gives another object.
    // Compare such types with is_same_type, not by pointer.
    EXPECT_NE(resolver.with_first_ref_lifetime(ref, a), with);  // new each time

    ZelType* optional = resolver.get_pointer_type(ref, TypeKind::Optional);
    ZelType* opt_with = resolver.with_first_ref_lifetime(optional, a);
    ASSERT_EQ(opt_with->kind, TypeKind::Optional);
    // The optional is rebuilt around the new reference through the interning constructor, so
    // asking for an optional of that element finds the same object.
    EXPECT_EQ(opt_with, resolver.get_pointer_type(opt_with->data.pointer->elem, TypeKind::Optional));
    EXPECT_EQ(opt_with->data.pointer->elem->data.pointer->lifetimes, (zk::array<ZelLifetime*>{a}));
    ZelType* opt_int = resolver.get_pointer_type(int_(), TypeKind::Optional);
    // An optional is entered to look for a reference; when its element is none, the original
    // object comes back.
    EXPECT_EQ(resolver.with_first_ref_lifetime(opt_int, a), opt_int);

    ZelType* span = resolver.get_span_type(int_(), true, nullptr);
    ZelType* span_with = resolver.with_first_ref_lifetime(span, a);
    // A span counts as a reference for this purpose. The result is a new span that keeps is_mut,
    // and the shared one stays as it was.
    EXPECT_NE(span_with, span);
    EXPECT_TRUE(span_with->data.span->is_mut);
    EXPECT_EQ(span_with->data.span->lifetimes, (zk::array<ZelLifetime*>{a}));

    ZelType* instance = fresh(TypeKind::Subtype);
    EXPECT_EQ(resolver.with_first_ref_lifetime(instance, a), instance);
    // An instance is followed to its final type. One that is its own final type has to be returned
    // as it is, since following it would not end.
    instance->data.subtype->final_type = instance;
    EXPECT_EQ(resolver.with_first_ref_lifetime(instance, a), instance);
    instance->data.subtype->final_type = ref;
    // With a reference as final type the result is that reference with the lifetime, not an
    // instance wrapped around it.
    EXPECT_EQ(resolver.with_first_ref_lifetime(instance, a)->data.pointer->lifetimes, (zk::array<ZelLifetime*>{a}));
}

// ---- Equality ---------------------------------------------------------------

TEST_P(TypesTest, SameTypeTruthTable) {
    auto& r = resolver;
    ZelType* s = declared_struct();
    ZelType* s_copy = declared_struct();
    ZelType* other_int = fresh(TypeKind::Int);
    ZelType* other_void = fresh(TypeKind::Void);
    ZelType* infer_int = fresh(TypeKind::Infer);
    infer_int->data.infer.inferred_type = int_();
    // Two unbound Infer types say nothing about what they will become, so they do not count as the
    // same, while infer_int stands for the int it is bound to.
    ZelType* infer_a = fresh(TypeKind::Infer);
    ZelType* infer_b = fresh(TypeKind::Infer);
    ZelType* symbol = r.create_type_symbol("S", s);
    ZelLifetime* a = lifetime("a");
    ZelType* this_s = fresh(TypeKind::This);
    this_s->data.pointer->elem = s;
    ZelType* ptr_s = r.get_pointer_type(s, TypeKind::Pointer);
    // Changes the interned pointer, so a later get_pointer_type for s and Pointer returns one with
    // this id. The rows that need a pointer without an id use create_pointer_type for that reason.
    ptr_s->global_id = "pkg.m.PS";  // a pointer with an id, as an alias would have
    ZelType* alias = fresh(TypeKind::Struct);
    alias->global_id = "pkg.m.PS";
    ZelType* free1 = r.get_lambda_for_fn(fn(int_(), {}));
    ZelType* free2 = r.get_lambda_for_fn(fn(int_(), {}));

    struct Case {
        const char* name;
        ZelType* a;
        ZelType* b;
        bool same;
    };
    // Equal global ids settle a row even when the kinds differ, as for the pointer and the struct
    // with one alias id. Pointer-like types compare kind and element and ignore lifetimes; spans
    // ignore mutability too. Functions compare return type and parameters and ignore variadic,
    // extern and container, so types can be the same here and still be separate objects.
    std::vector<Case> cases = {
        {"one object", s, s, true},
        {"equal global ids", s, s_copy, true},
        {"different global ids", s, int_(), false},
        {"type symbol and its type", symbol, s_copy, true},
        {"bound infer and its type", infer_int, int_(), true},
        {"two unbound infers", infer_a, infer_b, false},
        {"int and an Int without id", int_(), other_int, false},
        {"pointers to distinct voids", r.create_pointer_type(void_(), TypeKind::Pointer), r.create_pointer_type(other_void, TypeKind::Pointer), true},
        {"pointers to equal elements", r.create_pointer_type(s, TypeKind::Pointer), r.create_pointer_type(s_copy, TypeKind::Pointer), true},
        {"pointer and reference", r.get_pointer_type(s, TypeKind::Reference), r.create_pointer_type(s, TypeKind::Pointer), false},
        {"pointer with id and a non-pointer with that id", ptr_s, alias, true},
        {"pointer and a non-pointer without ids", r.create_pointer_type(s, TypeKind::Pointer), s, false},
        {"references to equal elements", r.get_pointer_type(s, TypeKind::Reference), r.get_pointer_type(s_copy, TypeKind::Reference), true},
        {"references with different lifetimes", r.with_first_ref_lifetime(r.get_pointer_type(s, TypeKind::Reference), a), r.get_pointer_type(s, TypeKind::Reference), true},
        {"optionals of equal elements", r.get_pointer_type(s, TypeKind::Optional), r.get_pointer_type(s_copy, TypeKind::Optional), true},
        {"mutref and moveref", r.get_pointer_type(s, TypeKind::MutRef), r.get_pointer_type(s, TypeKind::MoveRef), false},
        {"span and mutable span", r.get_span_type(int_(), false, nullptr), r.get_span_type(int_(), true, nullptr), true},
        {"span and span with a lifetime", r.get_span_type(int_(), false, a), r.get_span_type(int_(), true, nullptr), true},
        {"spans of different elements", r.get_span_type(int_(), false, nullptr), r.get_span_type(bool_(), false, nullptr), false},
        {"arrays of equal elements", r.get_array_type(s), r.get_array_type(s_copy), true},
        {"fixed arrays, sizes differ", r.get_fixed_array_type(int_(), 2), r.get_fixed_array_type(int_(), 3), false},
        {"empty tuples", fresh(TypeKind::Tuple), r.get_tuple_type({}), true},
        {"tuples of equal elements", r.get_tuple_type({s, int_()}), r.get_tuple_type({s_copy, int_()}), true},
        {"tuples of different lengths", r.get_tuple_type({int_()}), r.get_tuple_type({int_(), int_()}), false},
        {"tuples, one element differs", r.get_tuple_type({int_(), s}), r.get_tuple_type({int_(), bool_()}), false},
        {"fns, variadic/extern/container ignored", fn(int_(), {s}, true, s, true), fn(int_(), {s_copy}), true},
        {"fns, return types differ", fn(int_(), {s}), fn(bool_(), {s}), false},
        {"fns, parameter counts differ", fn(int_(), {s}), fn(int_(), {s, s}), false},
        {"fns, a parameter differs", fn(int_(), {s, int_()}), fn(int_(), {s, bool_()}), false},
        {"lambdas compare their functions", free1, r.get_lambda_for_fn(fn(int_(), {})), true},
        {"lambda and fn", free1, fn(int_(), {}), false},
        {"free bound fns", free1->data.fn_lambda->bound_fn, free2->data.fn_lambda->bound_fn, false},
        {"this and its target", this_s, s, false},
        {"string and string", rctx.system_types.string, fresh(TypeKind::String), true},
        {"string and a struct", rctx.system_types.string, s, false},
        {"unknown kinds", fresh(TypeKind::Unknown), fresh(TypeKind::Unknown), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolver.is_same_type(c.a, c.b), c.same);
        // Checked both ways round because the two arguments may be of different kinds, such as a
        // symbol and its struct, and the order must not matter.
        EXPECT_EQ(resolver.is_same_type(c.b, c.a), c.same);
    }

    // Once the runtime string struct is known, string is that struct.
    ZelType* runtime_string = declared_struct("__ZkString");
    // Assigned after the table has run, since its string rows describe the state without a runtime
    // struct.
    rctx.rt_string_type = runtime_string;
    EXPECT_TRUE(resolver.is_same_type(rctx.system_types.string, runtime_string));
    EXPECT_TRUE(resolver.is_same_type(r.get_array_type(rctx.system_types.string), r.get_array_type(rctx.system_types.string)));
    // Having a struct form does not make string equal to other structs: "pkg.m.__ZkString" and
    // "pkg.m.S" are different global ids.
    EXPECT_FALSE(resolver.is_same_type(rctx.system_types.string, s));
}

// ---- Runtime generic queries and the struct form ----------------------------

TEST_P(TypesTest, PromiseAndResultInstancesAreRecognised) {
    ZelType* promise = declared_struct("Promise");
    ZelType* result = declared_struct("Result");
    rctx.rt_promise_type = promise;
    rctx.rt_result_type = result;

    ZelType* instance = fresh(TypeKind::Subtype);
    // Recognition goes by the generic an instance points to, compared with the type registered on
    // rctx, and not by a name in the text.
    instance->data.subtype->generic = promise;
    instance->data.subtype->args = {int_()};
    ZelType* final_struct = declared_struct("Promise<int>");
    final_struct->global_id = "pkg.m.Promise<int>";
    // The final struct holds no link to its generic. This entry, keyed by the struct's global id,
    // leads from it back to the instance.
    rctx.generics.struct_envs["pkg.m.Promise<int>"] =
        zk::TypeEnvEntry{"pkg.m.Promise<int>", {}, nullptr, promise, instance, false};
    // Has no arguments, which shows that the generic alone decides whether an instance is a
    // Result.
    ZelType* result_instance = fresh(TypeKind::Subtype);
    result_instance->data.subtype->generic = result;

    EXPECT_EQ(resolver.get_promise_subtype(instance), instance->data.subtype);
    // The final struct and the instance give the same payload, so callers may hold either of them.
    EXPECT_EQ(resolver.get_promise_subtype(final_struct), instance->data.subtype);
    // The value type is the instance's argument, int, reached from the final struct through the
    // recorded entry.
    EXPECT_EQ(resolver.get_promise_value_type(final_struct), int_());
    EXPECT_TRUE(resolver.is_promise_type(instance));
    EXPECT_FALSE(resolver.is_promise_type(result_instance));
    // The generic declaration is not an instance of itself, so the bare Promise is not a promise
    // type; the same goes for Result below.
    EXPECT_FALSE(resolver.is_promise_type(promise));
    EXPECT_FALSE(resolver.is_promise_type(nullptr));
    EXPECT_TRUE(resolver.is_result_type(result_instance));
    EXPECT_FALSE(resolver.is_result_type(instance));
    EXPECT_FALSE(resolver.is_result_type(result));
}

TEST_P(TypesTest, StructFormOfTypes) {
    ZelType* s = declared_struct();
    ZelType* base = declared_struct("Base");
    ZelType* ref = resolver.get_pointer_type(s, TypeKind::Reference);
    ZelType* this_s = fresh(TypeKind::This);
    // The target of This is a reference here, so two steps lead to s: from This to the reference,
    // and from there to the struct.
    this_s->data.pointer->elem = ref;
    ZelType* empty_this = fresh(TypeKind::This);
    ZelType* enum_type = fresh(TypeKind::Enum);
    // An enum and an enum value lead to their struct through different fields, base_value_type and
    // resolved_struct. Both point to the same struct here.
    enum_type->data.enum_->base_value_type = base;
    ZelType* enum_value = fresh(TypeKind::EnumValue);
    enum_value->data.enum_value->resolved_struct = base;
    ZelType* symbol = resolver.create_type_symbol("S", s);
    ZelType* bare_symbol = fresh(TypeKind::TypeSymbol);
    ZelType* runtime_array = declared_struct("Array<int>");
    ZelType* array = resolver.get_array_type(bool_());
    // Sets by hand the runtime struct that was null when the array was made. The element is bool
    // while the struct is called "Array<int>", so the lookup must return the stored struct without
    // checking it against the element.
    array->data.array.internal = runtime_array;

    struct Case {
        const char* name;
        ZelType* type;
        ZelType* expected;
    };
    // One pointer or reference layer is looked through, so &S gives S but a reference to a
    // reference gives null. An optional is not looked through, because its value may be absent.
    std::vector<Case> cases = {
        {"null", nullptr, nullptr},
        {"struct", s, s},
        {"reference to struct", ref, s},
        {"pointer to struct", resolver.get_pointer_type(s, TypeKind::Pointer), s},
        {"reference to reference", resolver.get_pointer_type(ref, TypeKind::MutRef), nullptr},
        {"optional of struct", resolver.get_pointer_type(s, TypeKind::Optional), nullptr},
        {"this of a reference", this_s, s},
        {"this without target", empty_this, nullptr},
        {"enum", enum_type, base},
        {"enum value", enum_value, base},
        {"type symbol", symbol, s},
        {"type symbol without type", bare_symbol, nullptr},
        {"array with its runtime struct", array, runtime_array},
        {"int", int_(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolver.eval_struct_type(c.type, nullptr), c.expected);
        // The second function gives the payload of the same struct, or null where there is no
        // struct form, so the two must agree on every row.
        EXPECT_EQ(resolver.resolve_struct_type(c.type), c.expected ? c.expected->data.struct_ : nullptr);
    }

    EXPECT_TRUE(resolver.is_struct_type(s));
    // is_struct_type is stricter than having a struct form: references and This are refused
    // although both lead to s above, while an enum is accepted.
    EXPECT_FALSE(resolver.is_struct_type(ref));
    EXPECT_FALSE(resolver.is_struct_type(this_s));
    EXPECT_TRUE(resolver.is_struct_type(enum_type));
    EXPECT_FALSE(resolver.is_struct_type(int_()));
    // Member lookup works on the struct form, so a reference to the struct finds "x" as well. An
    // unknown name, a null type and a type without struct form all give null.
    EXPECT_NE(resolver.get_struct_member(ref, "x"), nullptr);
    EXPECT_EQ(resolver.get_struct_member(ref, "x")->resolved_type, int_());
    EXPECT_EQ(resolver.get_struct_member(ref, "y"), nullptr);
    EXPECT_EQ(resolver.get_struct_member(nullptr, "x"), nullptr);
    EXPECT_EQ(resolver.get_struct_member(int_(), "x"), nullptr);

    // String has no struct form until the runtime struct is registered; the lookup reads it at the
    // time of the call, so the existing string type picks it up.
    rctx.rt_string_type = s;
    EXPECT_EQ(resolver.eval_struct_type(rctx.system_types.string, nullptr), s);
}

}  // namespace
