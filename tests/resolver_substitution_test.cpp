/*
 * Exercises the resolver's type substitution: replacing placeholders with an instance's arguments,
 * wrapping them in Infer types, replacing This, and finalising fn types. The tests share the types
 * that SetUp prepares, build inputs by hand and compare results mostly by pointer. That works for
 * pointers, arrays, tuples and spans without lifetimes, because these are interned and equal parts
 * give the same object. Fn, lambda and placeholder struct types come back as new objects, so their
 * contents are compared instead. A test that expects the input itself back is checking that no
 * rebuild took place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "resolver_fixture.h"

namespace zk::testing {
namespace {

// GoogleTest constructs a new fixture for each TEST_F and calls SetUp before the body, so the
// pointers below are filled afresh and no test depends on types made by another.
class SubstitutionTest : public ResolverFixture, public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the system types are read: int_ and bool_ are plain pointer copies,
        // so primitives set up later would not reach them.
        resolver.context_init_primitives();
        int_ = rctx.system_types.int_;
        bool_ = rctx.system_types.bool_;
        owner = decl(ast::NodeType::StructDecl, "Box");
        // The first argument is the index used to pick from subs->args. The owner matters only to
        // the selective calls, which compare it with the declaration they are given.
        T = placeholder(0, owner, "T");
        U = placeholder(1, owner, "U");
        instance = ctx.create_type(TypeKind::Subtype);
        subs = instance->data.subtype;
        // The order fixes the expected values in the whole suite: T has index 0 and becomes int, U
        // has index 1 and becomes bool. Index 2 and above has no argument.
        subs->args = {int_, bool_};
    }

    // A hand-built fn type, never interned.
    ZelType* fn(ZelType* ret, TypeList params, TypeList type_params = {}) {
        ZelType* f = ctx.create_type(TypeKind::Fn);
        f->data.fn->return_type = ret;
        f->data.fn->params = std::move(params);
        f->data.fn->type_params = std::move(type_params);
        // Computed last because it reads the parts assigned above. A test that changes a part
        // afterwards, such as container_ref, does not get the flag updated.
        f->is_placeholder = resolver.fn_type_has_placeholder(f);
        return f;
    }

    // Returns the interned pointer type, so two calls with the same element and kind give the same
    // object. The EXPECT_EQ checks on pointer types rely on this.
    ZelType* ptr(ZelType* elem, TypeKind kind = TypeKind::Pointer) { return resolver.get_pointer_type(elem, kind); }

    // The status is the parameter because it decides whether a rebuilt lambda type may take this
    // struct as its internal type: None is too early, MemberTypesKnown is enough.
    ZelType* lambda_struct(ResolveStatus status) {
        ZelType* s = struct_type(false);
        s->name = "Lambda";
        s->data.struct_->resolve_status = status;
        return s;
    }

    ZelType* int_ = nullptr;
    ZelType* bool_ = nullptr;
    ast::Node* owner = nullptr;
    ZelType* T = nullptr;
    ZelType* U = nullptr;
    ZelType* instance = nullptr;
    // The same object as instance->data.subtype, not a copy, so a change to its args is a change
    // to instance.
    ZelTypeSubtype* subs = nullptr;
};

// ---- Kinds that are never rebuilt ------------------------------------------

TEST_F(SubstitutionTest, KindsNeverRebuiltComeBackAsTheSameObject) {
    ZelType* fixed = ctx.create_type(TypeKind::FixedArray);
    // T is placed inside on purpose, here and in the next few types. If the walk went into these
    // kinds, T would turn into int and the result could not be the same object.
    fixed->data.fixed_array = {T, 4};
    ZelType* promise = ctx.create_type(TypeKind::Promise);
    promise->data.promise.value = T;
    ZelType* this_type = ctx.create_type(TypeKind::This);
    this_type->data.pointer->elem = T;
    ZelType* symbol = resolver.create_type_symbol("S", T);
    ZelType* plain_struct = struct_type(false);
    ZelType* plain_enum = ctx.create_type(TypeKind::Enum);
    ZelType* bare_infer = ctx.create_type(TypeKind::Infer);

    struct Case {
        const char* what;
        ZelType* type;
    };
    // Two reasons for coming back unchanged are mixed here: kinds that are not entered even though
    // they hold T, and types with nothing inside to replace, such as primitives or an array kind
    // without an element.
    std::vector<Case> cases = {
        {"int", int_},
        {"bool", bool_},
        {"void", rctx.system_types.void_},
        {"string", rctx.system_types.string},
        {"unit", rctx.system_types.unit},
        {"any", rctx.system_types.any},
        {"never", rctx.system_types.never_},
        {"null", rctx.system_types.null_},
        {"fixed array of T", fixed},
        {"promise of T", promise},
        {"This over T", this_type},
        {"type symbol of T", symbol},
        {"concrete struct", plain_struct},
        {"enum without type parameters", plain_enum},
        {"infer without placeholder", bare_infer},
        {"array kind without element", rctx.system_types.array},
        {"span kind without element", rctx.system_types.span},
        {"optional kind without element", rctx.system_types.optional},
    };
    ZelType* replacement = struct_type(false);
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.type_placeholders_sub(c.type, subs), c.type) << c.what;
        EXPECT_EQ(resolver.wrap_placeholders_with_infer(c.type), c.type) << c.what;
        // This is the one exception, and only for substitute_this_type: that call returns the
        // replacement for the "This over T" case, while the two calls above still return the type
        // itself.
        ZelType* expected = c.type->kind == TypeKind::This ? replacement : c.type;
        EXPECT_EQ(resolver.substitute_this_type(c.type, replacement), expected) << c.what;
    }
    EXPECT_EQ(resolver.type_placeholders_sub(nullptr, subs), nullptr);
}

// ---- Placeholders ------------------------------------------------------------

TEST_F(SubstitutionTest, PlaceholderTakesTheArgumentAtItsIndex) {
    // With two arguments the valid indexes are 0 and 1, so 5 and -1 test both ends of the range
    // check. In both cases the placeholder itself is returned, not null.
    ZelType* far = placeholder(5, owner, "V");
    ZelType* negative = placeholder(-1, owner, "W");
    struct Case {
        const char* what;
        ZelType* type;
        ZelTypeSubtype* subs;
        ZelType* expected;
    };
    std::vector<Case> cases = {
        {"index 0", T, subs, int_},
        {"index 1", U, subs, bool_},
        {"index past the arguments", far, subs, far},
        {"negative index", negative, subs, negative},
        {"no instance", T, nullptr, T},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.type_placeholders_sub(c.type, c.subs), c.expected) << c.what;

    // Out of range inside a composite: the rest is still replaced.
    ZelType* pair = resolver.get_tuple_type({far, T});
    EXPECT_EQ(resolver.type_placeholders_sub(pair, subs), resolver.get_tuple_type({far, int_}));
}

TEST_F(SubstitutionTest, InferTypesGiveTheirBindingOrTheirPlaceholder) {
    ZelType* bound = ctx.create_type(TypeKind::Infer);
    // The first value is the placeholder, the second the inferred type. The binding wins: the walk
    // goes on to T and gives int, where following the placeholder U would have given bool.
    bound->data.infer = {U, T};  // bound to T, which is itself replaced
    ZelType* unbound = ctx.create_type(TypeKind::Infer);
    // With no inferred type the walk falls back to the placeholder U, whose index 1 picks bool.
    unbound->data.infer = {U, nullptr};
    EXPECT_EQ(resolver.type_placeholders_sub(bound, subs), int_);
    EXPECT_EQ(resolver.type_placeholders_sub(unbound, subs), bool_);
    // The other rules see the bare placeholder: no rule here replaces it.
    EXPECT_EQ(resolver.substitute_this_type(unbound, int_), U);
}

// ---- Interned composites -----------------------------------------------------

TEST_F(SubstitutionTest, PointerKindsAreReinternedWithoutLifetimes) {
    ZelLifetime* lt = ctx.create_lifetime("a", LifetimeKind::Param, nullptr, nullptr);
    for (TypeKind kind : {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef,
                          TypeKind::Optional}) {
        ZelType* over_t = resolver.create_pointer_type(T, kind);
        over_t->data.pointer->lifetimes = {lt};
        ZelType* result = resolver.type_placeholders_sub(over_t, subs);
        // Being equal to ptr(int_, kind) shows that the result is the interned pointer and that
        // the kind was kept. The lifetime set on the input has not led to a separate type.
        EXPECT_EQ(result, ptr(int_, kind)) << PRINT_ENUM(kind);
        EXPECT_TRUE(result->data.pointer->lifetimes.empty()) << PRINT_ENUM(kind);
        EXPECT_FALSE(result->is_placeholder) << PRINT_ENUM(kind);
        // Nothing to replace: the interned type itself.
        EXPECT_EQ(resolver.type_placeholders_sub(ptr(int_, kind), subs), ptr(int_, kind)) << PRINT_ENUM(kind);
    }
}

TEST_F(SubstitutionTest, ArraysSpansAndTuplesAreReinterned) {
    ZelLifetime* a = ctx.create_lifetime("a", LifetimeKind::Param, nullptr, nullptr);
    ZelLifetime* b = ctx.create_lifetime("b", LifetimeKind::Param, nullptr, nullptr);

    EXPECT_EQ(resolver.type_placeholders_sub(resolver.get_array_type(T), subs), resolver.get_array_type(int_));
    // The span is mutable on both sides, so losing is_mut in the rebuild would give a different
    // interned span and fail here.
    EXPECT_EQ(resolver.type_placeholders_sub(resolver.get_span_type(T, true, nullptr), subs),
              resolver.get_span_type(int_, true, nullptr));
    EXPECT_EQ(resolver.type_placeholders_sub(resolver.get_tuple_type({T, U}), subs),
              resolver.get_tuple_type({int_, bool_}));

    // A span keeps its first lifetime only, and is then a new span.
    ZelType* span = resolver.get_span_type(T, false, a);
    span->data.span->lifetimes.add(b);
    ZelType* result = resolver.type_placeholders_sub(span, subs);
    // Checked field by field, since a span that carries a lifetime cannot be compared with an
    // interned one. The count of 1 below shows that b was dropped and a kept.
    ASSERT_EQ(result->kind, TypeKind::Span);
    EXPECT_EQ(result->data.span->elem, int_);
    EXPECT_FALSE(result->data.span->is_mut);
    ASSERT_EQ(result->data.span->lifetimes.size(), 1u);
    EXPECT_EQ(result->data.span->lifetimes[0], a);

    // Nested composites are rebuilt inside out.
    ZelType* nested = resolver.get_array_type(ptr(resolver.get_tuple_type({T, ptr(U, TypeKind::Optional)})));
    // From the inside: U becomes bool, then optional bool, then the tuple of int and that
    // optional, then the pointer, then the array. Each level is interned, so one pointer
    // comparison at the top covers them all.
    EXPECT_EQ(resolver.type_placeholders_sub(nested, subs),
              resolver.get_array_type(ptr(resolver.get_tuple_type({int_, ptr(bool_, TypeKind::Optional)}))));
}

// ---- Rebuilt kinds -------------------------------------------------------------

TEST_F(SubstitutionTest, FnTypesAreRebuiltAsNewObjects) {
    ZelType* container = ptr(struct_type(false), TypeKind::Reference);
    ZelType* f = fn(T, {T, ptr(U)}, {T, U});
    // The flags are all set to true so that a rebuild which forgot to copy one would show up as
    // false.
    f->data.fn->is_variadic = true;
    f->data.fn->is_extern = true;
    f->data.fn->is_static = true;
    f->data.fn->container_ref = container;
    f->data.fn->lifetime_params = {ctx.create_lifetime("a", LifetimeKind::Param, nullptr, nullptr)};
    f->name = "f";
    f->global_id = "m.f";

    ZelType* result = resolver.type_placeholders_sub(f, subs);
    ASSERT_NE(result, f);
    ASSERT_EQ(result->kind, TypeKind::Fn);
    ZelTypeFn* r = result->data.fn;
    EXPECT_EQ(r->return_type, int_);
    EXPECT_EQ(r->params, (TypeList{int_, ptr(bool_)}));
    EXPECT_EQ(r->type_params, (TypeList{T, U}));  // the same objects, not replaced
    EXPECT_TRUE(r->is_variadic);
    EXPECT_TRUE(r->is_extern);
    EXPECT_TRUE(r->is_static);
    EXPECT_EQ(r->container_ref, container);
    EXPECT_TRUE(r->lifetime_params.empty());
    // The name and global id belong to the original and are not carried over, so the rebuilt type
    // cannot be found or told apart by them. It has its own id instead.
    EXPECT_FALSE(result->name.has_value());
    EXPECT_TRUE(result->global_id.empty());
    EXPECT_TRUE(result->is_placeholder);  // its type parameters still are
    EXPECT_NE(result->id, f->id);

    // Without any placeholder: still a new object, equal contents, each call.
    ZelType* concrete = fn(int_, {bool_});
    // Gives the concrete type lifetime parameters too, so the check below covers dropping them
    // even when no placeholder is replaced.
    concrete->data.fn->lifetime_params = f->data.fn->lifetime_params;
    ZelType* first = resolver.type_placeholders_sub(concrete, subs);
    ZelType* second = resolver.type_placeholders_sub(concrete, subs);
    EXPECT_NE(first, concrete);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->data.fn->params, concrete->data.fn->params);
    EXPECT_EQ(first->data.fn->return_type, int_);
    EXPECT_TRUE(first->data.fn->lifetime_params.empty());
    EXPECT_FALSE(first->is_placeholder);
}

TEST_F(SubstitutionTest, LambdaTypesAreRebuiltAndGetTheRuntimeLambdaOnceKnown) {
    ZelType* lambda = ctx.create_type(TypeKind::FnLambda);
    lambda->data.fn_lambda->fn = fn(rctx.system_types.void_, {T});
    lambda->data.fn_lambda->captures = {int_};
    // Set by hand, because this lambda does not go through the fn helper, which works out the flag
    // from the parts.
    lambda->is_placeholder = true;

    struct Case {
        const char* what;
        ZelType* runtime_lambda;
        bool gets_internal;
    };
    ZelType* started = lambda_struct(ResolveStatus::MemberTypesKnown);
    // A symbol with no type behind it. Unwrapping it yields nothing, so it must count as having no
    // runtime lambda.
    ZelType* empty_name = ctx.create_type(TypeKind::TypeSymbol);  // a runtime that declares no Lambda type
    std::vector<Case> cases = {
        {"no runtime lambda", nullptr, false},
        {"runtime lambda not started", lambda_struct(ResolveStatus::None), false},
        {"runtime lambda started", started, true},
        {"runtime lambda behind its name", resolver.create_type_symbol("Lambda", started), true},
        {"name without a type", empty_name, false},
    };
    for (const Case& c : cases) {
        // Set before every call because the substitution looks at the current value. The input
        // lambda stays the same, so differences between cases come from this field alone.
        rctx.rt_lambda_type = c.runtime_lambda;
        ZelType* result = resolver.type_placeholders_sub(lambda, subs);
        ASSERT_EQ(result->kind, TypeKind::FnLambda) << c.what;
        ASSERT_NE(result, lambda) << c.what;
        ZelTypeFnLambda* r = result->data.fn_lambda;
        ASSERT_NE(r->fn, nullptr) << c.what;
        EXPECT_EQ(r->fn->data.fn->params, TypeList{int_}) << c.what;
        EXPECT_TRUE(r->captures.empty()) << c.what;
        // The case behind a name also expects started, so the symbol is unwrapped and the struct
        // itself is stored, not the symbol.
        EXPECT_EQ(r->internal, c.gets_internal ? started : nullptr) << c.what;
        // The rebuilt fn type is concrete by now, with T replaced by int, yet the lambda still
        // counts as a placeholder until its internal struct is set.
        EXPECT_EQ(result->is_placeholder, !c.gets_internal) << c.what;
    }

    // A lambda over a generic fn type stays a placeholder, internal or not.
    rctx.rt_lambda_type = started;
    ZelType* generic = ctx.create_type(TypeKind::FnLambda);
    generic->data.fn_lambda->fn = fn(T, {T}, {T});
    // The type parameter T stays in the rebuilt fn type, so that type remains a placeholder and
    // the lambda over it does too, although the runtime lambda is available.
    EXPECT_TRUE(resolver.type_placeholders_sub(generic, subs)->is_placeholder);
}

TEST_F(SubstitutionTest, PlaceholderStructIsRebuiltFromItsLayoutFields) {
    ZelType* s = struct_type(false);
    s->display_name = "struct { a: T, b: *T }";
    s->global_id = "m.anon";
    // The flag is what gets the struct rebuilt. A struct without it, and without a declaration to
    // instantiate, comes back as the same object.
    s->is_placeholder = true;
    ZelTypeStruct* record = s->data.struct_;
    record->add_member(&ctx, "a", decl(ast::NodeType::VarDecl, "a"), T, true);
    record->add_member(&ctx, "b", decl(ast::NodeType::VarDecl, "b"), ptr(T), true);
    // The last argument is false, which makes this a member but not a field. The rebuild goes
    // through the fields, so this entry is absent from the result.
    record->add_member(&ctx, "get", decl(ast::NodeType::FnDef, "get"), fn(T, {}), false);

    ZelType* result = resolver.type_placeholders_sub(s, subs);
    ASSERT_NE(result, s);
    ASSERT_EQ(result->kind, TypeKind::Struct);
    ZelTypeStruct* r = result->data.struct_;
    // The display name is copied as text and still mentions T, although the fields now have the
    // types int and pointer to int. Use the fields, not this name, to learn the types.
    EXPECT_EQ(result->display_name, s->display_name);
    EXPECT_TRUE(result->global_id.empty());
    EXPECT_FALSE(result->is_placeholder);
    EXPECT_EQ(r->node, nullptr);
    ASSERT_EQ(r->members.size(), 2u);  // the method is gone
    ASSERT_EQ(r->fields.size(), 2u);
    const char* names[] = {"a", "b"};
    ZelType* types[] = {int_, ptr(int_)};
    for (size_t i = 0; i < 2; i++) {
        ZelStructMember* field = r->fields[i];
        // Lookup still works by the original name, while the new declaration node is named by
        // position: member "a" has the node "field_0".
        EXPECT_EQ(r->find_member(names[i]), field);
        EXPECT_EQ(field->node->name, "field_" + std::to_string(i));
        EXPECT_EQ(field->node->type, ast::NodeType::VarDecl);
        EXPECT_EQ(field->resolved_type, types[i]);
        EXPECT_EQ(field->field_index, static_cast<int64_t>(i));
    }
    EXPECT_EQ(r->find_member("get"), nullptr);

    // A field still holding a placeholder keeps the struct a placeholder.
    ZelType* far = placeholder(7, owner, "V");
    ZelType* partial = struct_type(false);
    partial->is_placeholder = true;
    // Index 7 has no argument, so the field keeps its placeholder after the substitution.
    partial->data.struct_->add_member(&ctx, "v", decl(ast::NodeType::VarDecl, "v"), far, true);
    EXPECT_TRUE(resolver.type_placeholders_sub(partial, subs)->is_placeholder);
}

TEST_F(SubstitutionTest, StructReferringToItselfEndsAtTheNewStruct) {
    // struct { value: T, next: *Self, pair: (*Self, T) }
    ZelType* s = struct_type(false);
    s->is_placeholder = true;
    ZelTypeStruct* record = s->data.struct_;
    record->add_member(&ctx, "value", decl(ast::NodeType::VarDecl, "value"), T, true);
    // This closes a cycle: the struct holds a pointer to itself. A walk that did not remember
    // structs already begun would never end.
    record->add_member(&ctx, "next", decl(ast::NodeType::VarDecl, "next"), ptr(s), true);
    record->add_member(&ctx, "pair", decl(ast::NodeType::VarDecl, "pair"),
                       resolver.get_tuple_type({ptr(s), T}), true);

    ZelType* result = resolver.type_placeholders_sub(s, subs);
    ASSERT_EQ(result->kind, TypeKind::Struct);
    ASSERT_NE(result, s);
    ZelTypeStruct* r = result->data.struct_;
    ASSERT_EQ(r->fields.size(), 3u);
    EXPECT_EQ(r->fields[0]->resolved_type, int_);
    // The pointer leads to the new struct, not to s, so the new struct must already be on record
    // while its own fields are being substituted.
    EXPECT_EQ(r->fields[1]->resolved_type, ptr(result));
    // The same holds one level deeper: inside the tuple the self pointer leads to the new struct,
    // and T beside it becomes int.
    EXPECT_EQ(r->fields[2]->resolved_type, resolver.get_tuple_type({ptr(result), int_}));

    // The This-rule walks it the same way.
    EXPECT_EQ(resolver.substitute_this_type(s, bool_)->data.struct_->fields[0]->resolved_type, T);
}

TEST_F(SubstitutionTest, GenericStructOrEnumWhoseParametersStayIsNotInstantiated) {
    // Replacing only another declaration's placeholders leaves the type
    // parameters as they are, so no instance is asked for.
    ast::Node* other = decl(ast::NodeType::FnDef, "other");
    ZelType* generic_struct = struct_type(false, owner);
    generic_struct->data.struct_->type_params = {T};
    ZelType* generic_enum = ctx.create_type(TypeKind::Enum);
    // The enum's parameter is a symbol wrapping T, where the struct above lists T directly, so
    // both ways of storing a type parameter are covered.
    generic_enum->data.enum_->type_params = {resolver.create_type_symbol("T", T)};
    EXPECT_EQ(resolver.type_placeholders_sub_selective(generic_struct, subs, other), generic_struct);
    EXPECT_EQ(resolver.type_placeholders_sub_selective(generic_enum, subs, other), generic_enum);
    EXPECT_EQ(resolver.substitute_this_type(generic_enum, int_), generic_enum);

    // Changed parameters but no declaration to instantiate: the arguments
    // are dropped and a non-placeholder struct stays as it is.
    ZelType* anonymous = struct_type(false);
    anonymous->data.struct_->type_params = {T};
    EXPECT_EQ(resolver.type_placeholders_sub(anonymous, subs), anonymous);
}

// ---- The operations --------------------------------------------------------

TEST_F(SubstitutionTest, SelectiveFormReplacesOnlyTheChosenDeclarationsPlaceholders) {
    ast::Node* method = decl(ast::NodeType::FnDef, "map");
    ZelType* M = placeholder(0, method, "M");  // the method's own, same index as T
    ZelType* member = fn(M, {T, ptr(M)}, {M});

    // The index cannot tell T from M, as both would pick args[0]. Passing owner limits the
    // replacement to its placeholders: T becomes int, and M stays although int is available for
    // it.
    ZelType* result = resolver.type_placeholders_sub_selective(member, subs, owner);
    EXPECT_EQ(result->data.fn->return_type, M);
    EXPECT_EQ(result->data.fn->params, (TypeList{int_, ptr(M)}));
    EXPECT_TRUE(result->is_placeholder);

    // Starts with one entry to show that results are appended in list order and what the caller
    // already had is kept.
    TypeList output = {bool_};
    TypeList list = {T, M, ptr(U)};
    resolver.type_placeholders_sub_each_selective(&list, subs, &output, owner);
    EXPECT_EQ(output, (TypeList{bool_, int_, M, ptr(bool_)}));

    TypeList all;
    resolver.type_placeholders_sub_each(&list, subs, &all);
    EXPECT_EQ(all, (TypeList{int_, int_, ptr(bool_)}));  // M has index 0 too
}

TEST_F(SubstitutionTest, WrappingInInferSharesOneInferPerPlaceholderAndCall) {
    ZelType* f = fn(T, {T, T}, {T});
    ZelType* first = resolver.wrap_placeholders_with_infer(f);
    ZelTypeFn* r = first->data.fn;
    ZelType* infer = r->return_type;
    ASSERT_EQ(infer->kind, TypeKind::Infer);
    EXPECT_EQ(infer->data.infer.placeholder, T);
    EXPECT_EQ(infer->data.infer.inferred_type, nullptr);
    EXPECT_TRUE(infer->is_placeholder);
    // Both parameters and the return type hold the same Infer object, so a binding found through
    // one use of T is seen at the others.
    EXPECT_EQ(r->params, (TypeList{infer, infer}));

    ZelType* second = resolver.wrap_placeholders_with_infer(f);
    // Without a map from the caller, each call makes its own Infer types, so inference on one
    // result does not affect another.
    EXPECT_NE(second->data.fn->return_type, infer);

    // A shared map keeps one Infer per placeholder across calls.
    map<ZelType*, ZelType*> infer_map;
    ZelType* a = resolver.wrap_placeholders_with_infer(ptr(T), infer_map);
    ZelType* b = resolver.wrap_placeholders_with_infer(resolver.get_tuple_type({U, T}), infer_map);
    // T occurs in both calls but is counted once: the first call adds T, the second adds U and
    // finds T already there.
    ASSERT_EQ(infer_map.size(), 2u);
    EXPECT_EQ(a, ptr(infer_map[T]));
    EXPECT_EQ(b, resolver.get_tuple_type({infer_map[U], infer_map[T]}));
    // An unbound Infer is wrapped again through its placeholder.
    EXPECT_EQ(resolver.wrap_placeholders_with_infer(infer_map[T], infer_map), infer_map[T]);
}

TEST_F(SubstitutionTest, MapSubstitutionFallsBackToTheGlobalId) {
    T->global_id = "m.Box.T";
    // A different object for the same parameter. It is not a key in the map, so it can only be
    // matched through the global id it shares with T.
    ZelType* copy_of_t = placeholder(0, owner, "T");
    copy_of_t->global_id = "m.Box.T";
    // Its index of 3 plays no part, as this form looks up keys and not positions. With no match it
    // is returned as it is.
    ZelType* anonymous = placeholder(3, owner, "A");

    map<ZelType*, ZelType*> bindings{{T, int_}, {U, bool_}};
    struct Case {
        const char* what;
        ZelType* type;
        ZelType* expected;
    };
    std::vector<Case> cases = {
        {"key", U, bool_},
        {"same global id", copy_of_t, int_},
        {"no key, no global id", anonymous, anonymous},
        {"inside a pointer", ptr(copy_of_t), ptr(int_)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.type_placeholders_sub_map(c.type, &bindings), c.expected) << c.what;
    }
    // Without a map there is nothing to look up, and the type comes back unchanged.
    EXPECT_EQ(resolver.type_placeholders_sub_map(T, nullptr), T);
}

TEST_F(SubstitutionTest, ThisIsReplacedWhereverItIs) {
    ZelType* self = struct_type(false);
    ZelType* this_type = ctx.create_type(TypeKind::This);
    // A second kind that stands for the enclosing type. Both kinds must be replaced, or a method
    // that uses one in its return type and the other in a parameter would be only half converted.
    ZelType* this_kind = ctx.create_type(TypeKind::ThisType);

    EXPECT_EQ(resolver.substitute_this_type(this_type, self), self);
    EXPECT_EQ(resolver.substitute_this_type(this_kind, self), self);
    EXPECT_EQ(resolver.substitute_this_type(ptr(this_type, TypeKind::MutRef), self), ptr(self, TypeKind::MutRef));
    EXPECT_EQ(resolver.substitute_this_type(nullptr, self), nullptr);

    ZelType* method = fn(this_kind, {ptr(this_type, TypeKind::Reference), T});
    ZelType* result = resolver.substitute_this_type(method, self);
    EXPECT_EQ(result->data.fn->return_type, self);
    EXPECT_EQ(result->data.fn->params, (TypeList{ptr(self, TypeKind::Reference), T}));  // placeholders stay
}

TEST_F(SubstitutionTest, ConcreteResolutionAndFinalisingLeaveResolvedTypesAlone) {
    ZelType* concrete = fn(int_, {ptr(bool_)});
    // Unlike type_placeholders_sub, which builds a new fn type on each call, this returns the same
    // object when there is nothing to resolve, so callers may compare pointers to detect a change.
    EXPECT_EQ(resolver.resolve_concrete_subtypes(concrete, nullptr), concrete);
    EXPECT_EQ(resolver.resolve_concrete_subtypes(nullptr, nullptr), nullptr);
    EXPECT_EQ(resolver.finalize_fn_type(concrete, nullptr), concrete);
    EXPECT_EQ(resolver.finalize_fn_type(int_, nullptr), int_);

    // A placeholder fn type is not finalised even with an unresolved instance.
    ZelType* pending = ctx.create_type(TypeKind::Subtype);
    // T sets the placeholder flag, while pending is an instance that finalising could otherwise
    // try to resolve. The flag has to win.
    ZelType* generic_fn = fn(pending, {T}, {T});
    EXPECT_EQ(resolver.finalize_fn_type(generic_fn, nullptr), generic_fn);

    // Declarations and members: null without a type, unchanged otherwise.
    EXPECT_EQ(resolver.finalize_fn_decl_type(nullptr, nullptr), nullptr);
    ast::Node* def = decl(ast::NodeType::FnDef, "f");
    // The declaration exists but has no resolved type yet, which gives null just as a null
    // declaration does.
    EXPECT_EQ(resolver.finalize_fn_decl_type(def, nullptr), nullptr);
    def->resolved_type = concrete;
    EXPECT_EQ(resolver.finalize_fn_decl_type(def, nullptr), concrete);
    // The declaration's own slot is checked as well as the return value, so a finaliser that
    // stored some other type there would be caught.
    EXPECT_EQ(def->resolved_type, concrete);

    EXPECT_EQ(resolver.finalize_member_fn_type(nullptr, nullptr), nullptr);
    ZelType* s = struct_type(false);
    ZelStructMember* member = s->data.struct_->add_member(&ctx, "f", def, concrete, false);
    EXPECT_EQ(resolver.finalize_member_fn_type(member, nullptr), concrete);
    EXPECT_EQ(member->resolved_type, concrete);
}

TEST_F(SubstitutionTest, FnTypeHasPlaceholderLooksAtEveryPart) {
    ZelType* generic_ref = ptr(T, TypeKind::Reference);
    ZelType* with_container = fn(int_, {});
    // Set after fn has computed is_placeholder, so the flag on this type is still false. The
    // function must look at the container itself to return true.
    with_container->data.fn->container_ref = generic_ref;
    struct Case {
        const char* what;
        ZelType* type;
        bool expected;
    };
    // T is a placeholder but not a fn type, so the answer is false. The last case puts null in
    // each list and in the return type: null parts are skipped and do not count as placeholders.
    std::vector<Case> cases = {
        {"null", nullptr, false},
        {"not a fn", T, false},
        {"concrete", fn(int_, {bool_}), false},
        {"parameter", fn(int_, {bool_, ptr(T)}), true},
        {"type parameter only", fn(int_, {}, {T}), true},
        {"return type", fn(T, {}), true},
        {"container", with_container, true},
        {"null parts", fn(nullptr, {nullptr}, {nullptr}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.fn_type_has_placeholder(c.type), c.expected) << c.what;
}

// ---- Shared subtrees ---------------------------------------------------------

TEST_F(SubstitutionTest, SharedSubtreesAreRebuiltOncePerSubstitution) {
    // Level i is fn(level i-1, level i-1): 2^60 paths, 60 distinct types.
    ZelType* level = fn(T, {T});
    // Each level refers to the one below three times, as return type and as both parameters. A
    // walk that did not remember finished types would triple its work at every level.
    for (int i = 0; i < 60; i++) level = fn(level, {level, level});

    auto start = std::chrono::steady_clock::now();
    ZelType* result = resolver.type_placeholders_sub(level, subs);
    // The limit is deliberately loose. A walk that handles each distinct type once has only 61 fn
    // types to rebuild, so a slow machine should still pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    ZelType* walk = result;
    for (int i = 0; i < 60; i++) {
        ASSERT_EQ(walk->kind, TypeKind::Fn);
        // Sharing must survive in the result: both parameters and the return type are one object,
        // as in the input. Separate copies would make the output grow out of control.
        EXPECT_EQ(walk->data.fn->params[0], walk->data.fn->params[1]);
        EXPECT_EQ(walk->data.fn->return_type, walk->data.fn->params[0]);
        walk = walk->data.fn->return_type;
    }
    // After 60 steps down, walk is at the innermost type, which was fn(T, {T}) and is now int in
    // both places.
    EXPECT_EQ(walk->data.fn->return_type, int_);
    EXPECT_EQ(walk->data.fn->params, TypeList{int_});

    // A new call gives new fn objects.
    EXPECT_NE(resolver.type_placeholders_sub(level, subs), result);
}

}  // namespace
}  // namespace zk::testing
