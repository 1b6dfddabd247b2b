/*
 * Builds small generic programs by hand, drives the resolver over them and checks the instances,
 * records and diagnostics that come back. A test sets up a generic struct or function, asks for an
 * instance through get_subtype or get_fn_variant, and for structs then resolves it into a final
 * struct. The instance lists, the record maps and the pending pass live in the shared
 * ResolveContext, so the order of requests inside a test matters. Errors go to a handler that
 * collects them, which lets a test carry on after a diagnostic and count how many were raised.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "resolver_fixture.h"

namespace zk::testing {
namespace {

// Shared end of the depth message for struct and function instances. It starts with the closing
// quote, so a test supplies "generic type '" and the displayed name in front of it.
const char* const DEPTH_MESSAGE_TAIL =
    "' exceeds maximum nesting depth (99); this likely indicates infinite type expansion";

// Googletest makes a new fixture object for each TEST_F, so instance lists, records and collected
// errors start out empty in each test. The resolver base comes first in the base list and is
// therefore constructed before the test base.
class GenericsTest : public ResolverFixture, public ::testing::Test {
protected:
    // The primitives must be set up before system_types is read, because int_ and bool_ are copied
    // here as plain pointers. The module must exist before any helper that declares something in
    // it.
    void SetUp() override {
        resolver.context_init_primitives();
        int_ = rctx.system_types.int_;
        bool_ = rctx.system_types.bool_;
        mod = module("app", "main");
        // Collecting instead of throwing lets resolution continue past an error, which the tests
        // that count diagnostics rely on. The lambda captures this, so it shares the fixture's
        // lifetime. A test may replace the handler afterwards.
        rctx.error_handler = [this](Error error) { errors.add(std::move(error)); };
    }

    // A node whose main token sits on `line`, for checking where a
    // diagnostic goes.
    ast::Node* at(int32_t line, ast::NodeType kind = ast::NodeType::Identifier) {
        ast::Node* node = ctx.create_node(kind);
        Token* token = ctx.create_token();
        token->type = TokenType::IDEN;
        token->str = "x";
        token->pos = Pos{line, 1, line * 10};
        node->token = token;
        node->module = mod;
        return node;
    }

    // A generic struct "app.main.{name}" with one type parameter per name,
    // declared by a StructDecl whose TypeParam nodes carry no defaults.
    ZelType* generic_struct(const std::string& name, const std::vector<std::string>& params) {
        // The declaration node is made first because the struct and its placeholders all point
        // back to it. A placeholder is tied to its declaration and index, so two generics that
        // both name a parameter T still have different parameters.
        ast::Node* node = decl(ast::NodeType::StructDecl, name, mod);
        ZelType* type = struct_type(false, node);
        ZelTypeStruct* record = type->data.struct_;
        type->name = name;
        type->global_id = "app.main." + name;
        record->global_id = type->global_id;
        record->display_name = name;
        record->type = type;
        // The node resolves to a type symbol wrapping the struct, not to the struct itself, so a
        // use that copies this resolved type has to be unwrapped before the generic is reached.
        node->resolved_type = resolver.create_type_symbol(name, type);
        for (size_t i = 0; i < params.size(); i++) {
            // The same position is written to the placeholder and to the TypeParam node. The two
            // lists must stay parallel, since a default is stored on the node while substitution
            // works on the placeholder.
            record->type_params.add(placeholder(static_cast<int64_t>(i), node, params[i]));
            ast::Node* param = decl(ast::NodeType::TypeParam, params[i], mod);
            param->data.type_param->index = static_cast<int64_t>(i);
            node->data.struct_decl->type_params.add(param);
        }
        return type;
    }

    // A plain struct "app.main.{name}".
    ZelType* plain_struct(const std::string& name) {
        // Each call makes a new struct object, even for a repeated name. Two calls with "Point"
        // give two addresses with one global id, which the lookup test uses to separate identity
        // from equality.
        ZelType* type = struct_type(false, decl(ast::NodeType::StructDecl, name, mod));
        type->name = name;
        type->global_id = "app.main." + name;
        type->data.struct_->global_id = type->global_id;
        type->data.struct_->type = type;
        return type;
    }

    static ZelType* param(ZelType* generic, size_t i) { return generic->data.struct_->type_params[i]; }

    // The last argument of add_member marks a layout field, which is counted in the struct's
    // fields list. Methods and promoted members pass false there.
    ZelStructMember* field(ZelType* owner, const std::string& name, ZelType* type) {
        ast::Node* node = decl(ast::NodeType::VarDecl, name, mod);
        node->resolved_type = type;
        return owner->data.struct_->add_member(&ctx, name, node, type, true);
    }

    // A hand-built, never interned function type.
    ZelType* fn(ZelType* ret, TypeList params, ZelType* container = nullptr, TypeList type_params = {}) {
        // Making a new object per call lets tests compare signatures by structure instead of by
        // address. The container, if given, is stored as a reference to it. The placeholder flag
        // is computed last because it depends on the finished signature.
        ZelType* f = ctx.create_type(TypeKind::Fn);
        f->data.fn->return_type = ret;
        f->data.fn->params = std::move(params);
        f->data.fn->type_params = std::move(type_params);
        f->data.fn->container_ref = container ? resolver.get_pointer_type(container, TypeKind::Reference) : nullptr;
        f->is_placeholder = resolver.fn_type_has_placeholder(f);
        return f;
    }

    // A function definition with a prototype of one parameter per name.
    ast::Node* fn_def(const std::string& name, ZelType* type, const std::vector<std::string>& params = {},
                      bool is_static = false) {
        // The type may be null when it cannot exist yet: a function's own type parameters need
        // this node as their source, so the caller creates the node, then the placeholders, then
        // assigns the resolved type. Definition and prototype point at each other, and copies made
        // by the resolver are checked for the same link.
        ast::Node* node = decl(ast::NodeType::FnDef, name, mod);
        ast::Node* proto = decl(ast::NodeType::FnProto, name, mod);
        node->data.fn_def->fn_proto = proto;
        proto->data.fn_proto->fn_def_node = node;
        for (const std::string& p : params) proto->data.fn_proto->params.add(decl(ast::NodeType::ParamDecl, p, mod));
        // The declaration specifier is created for static functions alone, so for the others it
        // stays as create_node left it.
        if (is_static) {
            node->data.fn_def->decl_spec = ctx.create_decl_spec();
            node->data.fn_def->decl_spec->flags = ast::DECL_STATIC;
        }
        node->resolved_type = type;
        proto->resolved_type = type;
        return node;
    }

    // The definition gets no ParamDecl nodes, even when the type has parameters; tests that look
    // at parameter nodes call fn_def with names instead. Whether the method is static is told to
    // add_member through the flag on the node, as no argument says so.
    ZelStructMember* method(ZelType* owner, const std::string& name, ZelType* type, bool is_static = false) {
        return owner->data.struct_->add_member(&ctx, name, fn_def(name, type, {}, is_static), type, false);
    }

    // Finds or creates an instance without building its struct. Most tests depend on this being a
    // separate step from build, for instance to inspect an instance while its final_type is still
    // null.
    ZelType* sub(ZelType* generic, TypeList args) { return resolver.get_subtype(generic, args); }
    // Resolves with no origin node, so a diagnostic has to take its position from the instance or
    // the declaration. Tests that care about the position call resolve_subtype directly with a
    // node from at.
    ZelType* build(ZelType* instance) { return resolver.resolve_subtype(instance, nullptr); }

    // An interface with one abstract method "show".
    ZelType* trait(const std::string& name) {
        ZelType* type = struct_type(true);
        type->name = name;
        type->global_id = "app.main." + name;
        type->data.struct_->type = type;
        // The node and the member receive two separate function types with the same signature, so
        // the method is matched by structure rather than by a shared pointer.
        type->data.struct_->add_member(&ctx, "show", fn_def("show", fn(rctx.system_types.void_, {})),
                                       fn(rctx.system_types.void_, {}), false);
        return type;
    }

    // param_index is the position in the struct's type_params, counted from zero, not the
    // parameter's name. For Box<T>, where(0, show) reads as "T implements Show".
    WhereCondition* where(int64_t param_index, ZelType* bound) {
        WhereCondition* condition = ctx.create_where_condition();
        condition->bounds.add(WhereBound{param_index, bound});
        return condition;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Error& e : errors) out.push_back(e.message);
        return out;
    }

    ZelType* int_ = nullptr;
    ZelType* bool_ = nullptr;
    ast::Module* mod = nullptr;
    // Filled by the handler from SetUp in the order the diagnostics are raised, so errors[0] is
    // the earliest one.
    array<Error> errors;
};

// ---- Identity of struct instances ----------------------------------------------

TEST_F(GenericsTest, EqualArgumentsGiveOneInstanceAndOneFinalStruct) {
    // One field of type T is enough to show substitution: the generic keeps the placeholder while
    // the final struct for Box<int> must show int.
    ZelType* box = generic_struct("Box", {"T"});
    field(box, "value", param(box, 0));

    ZelType* a = sub(box, {int_});
    ASSERT_EQ(a->kind, TypeKind::Subtype);
    EXPECT_EQ(a->global_id, "app.main.Box<int>");
    EXPECT_EQ(a->data.subtype->generic, box);
    EXPECT_EQ(a->data.subtype->root_node, box->data.struct_->node);
    EXPECT_FALSE(a->is_placeholder);
    // Checked before the equal requests below, so a later match is known to be with this one
    // instance. Asking with bool is what adds a second.
    ASSERT_EQ(box->data.struct_->subtypes.size(), 1u);

    // Equal by is_same_type: a type symbol of int, a bound inference variable.
    ZelType* bound = ctx.create_type(TypeKind::Infer);
    // The variable is bound to int but its is_placeholder flag is left unset, so the request
    // counts as concrete. The next tests set the flag on a similar variable and get different
    // lookup rules.
    bound->data.infer = {param(box, 0), int_};
    EXPECT_EQ(sub(box, {resolver.create_type_symbol("I", int_)}), a);
    EXPECT_EQ(sub(box, {bound}), a);
    EXPECT_EQ(sub(box, {int_}), a);
    EXPECT_NE(sub(box, {bool_}), a);

    // The instance and its final struct are two types: the Subtype holds the arguments, the Struct
    // holds the substituted members. final_type caches the result, so building again, or building
    // an equal request, returns the same pointer.
    ZelType* final_type = build(a);
    ASSERT_EQ(final_type->kind, TypeKind::Struct);
    EXPECT_EQ(a->data.subtype->final_type, final_type);
    EXPECT_EQ(build(a), final_type);
    EXPECT_EQ(build(sub(box, {int_})), final_type);
    EXPECT_EQ(final_type->name, a->global_id);
    EXPECT_EQ(final_type->global_id, a->global_id);
    EXPECT_EQ(final_type->data.struct_->display_name, a->global_id);
    EXPECT_EQ(final_type->data.struct_->node, box->data.struct_->node);
    // With int in place of T nothing generic is left, so the final struct has no type parameters.
    // An instance over a placeholder does keep some, as a later test shows.
    EXPECT_TRUE(final_type->data.struct_->type_params.empty());
    ZelStructMember* value = final_type->data.struct_->find_member("value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->resolved_type, int_);
    EXPECT_EQ(final_type->data.struct_->fields.size(), 1u);

    // The record maps the final struct back to its instance.
    const TypeEnvEntry* entry = rctx.generics.struct_envs.get("app.main.Box<int>");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "app.main.Box<int>");
    EXPECT_EQ(entry->subtype, a);
    EXPECT_EQ(entry->generic_type, box);
    EXPECT_EQ(entry->node, box->data.struct_->node);
    ASSERT_EQ(entry->subs.size(), 1u);
    // The substitution map is keyed by the placeholder object of the generic, so it is looked up
    // with the same pointer that param returns.
    EXPECT_EQ(*entry->subs.get(param(box, 0)), int_);
    EXPECT_FALSE(entry->from_method_sig);
    EXPECT_TRUE(errors.empty());
}

// The id is the generic's global id followed by the argument ids in angle brackets, joined by
// commas without spaces. An argument that is itself an instance contributes its whole id, which
// gives the nested form checked for outer.
TEST_F(GenericsTest, InstanceIdJoinsArgumentIdsInOrder) {
    ZelType* pair = generic_struct("Pair", {"A", "B"});
    ZelType* inner = sub(pair, {int_, bool_});
    ZelType* outer = sub(pair, {inner, resolver.get_array_type(int_)});
    EXPECT_EQ(inner->global_id, "app.main.Pair<int,bool>");
    EXPECT_EQ(outer->global_id, "app.main.Pair<app.main.Pair<int,bool>,runtime.Array<int>>");
    // Argument order is part of the identity: Pair<bool,int> holds the same two types as
    // Pair<int,bool> but is a different instance.
    EXPECT_NE(sub(pair, {bool_, int_}), inner);
    EXPECT_EQ(sub(pair, {int_, bool_}), inner);
}

TEST_F(GenericsTest, PlaceholderInstancesAreUnrecordedAndSkippedByConcreteLookups) {
    ZelType* box = generic_struct("Box", {"T"});
    field(box, "value", param(box, 0));

    // The generic's own parameter as argument: a placeholder instance.
    ZelType* own = sub(box, {param(box, 0)});
    EXPECT_TRUE(own->is_placeholder);
    EXPECT_EQ(sub(box, {param(box, 0)}), own);
    // Unlike a concrete instance, which is recorded as soon as it is requested, a placeholder
    // instance gets no entry, since it stands for no single concrete struct.
    EXPECT_FALSE(rctx.generics.struct_envs.has_key(own->global_id));

    // A placeholder instance whose argument compares equal to int...
    ZelType* infer = ctx.create_type(TypeKind::Infer);
    infer->data.infer = {param(box, 0), int_};
    infer->is_placeholder = true;
    // This request does not match the instance over T made above, because its argument compares
    // equal to int and not to the bare parameter. The flag on the argument carries over to the new
    // instance.
    ZelType* speculative = sub(box, {infer});
    EXPECT_TRUE(speculative->is_placeholder);
    EXPECT_TRUE(rctx.generics.struct_envs.empty());
    // ...is passed over by a concrete request, which makes its own instance;
    ZelType* concrete = sub(box, {int_});
    EXPECT_NE(concrete, speculative);
    EXPECT_FALSE(concrete->is_placeholder);
    EXPECT_TRUE(rctx.generics.struct_envs.has_key(concrete->global_id));
    // while a request with placeholder arguments takes the first equal one.
    ZelType* infer2 = ctx.create_type(TypeKind::Infer);
    infer2->data.infer = {param(box, 0), int_};
    infer2->is_placeholder = true;
    // infer2 is a fresh object, so the match comes from type equality and not from the pointer.
    // Both speculative and concrete would compare equal here; speculative is returned because it
    // was created earlier.
    EXPECT_EQ(sub(box, {infer2}), speculative);

    // A placeholder instance still gets a final struct, generic over its
    // placeholder arguments, and stays unrecorded.
    ZelType* final_type = build(own);
    ASSERT_EQ(final_type->kind, TypeKind::Struct);
    EXPECT_EQ(final_type->data.struct_->type_params, TypeList{param(box, 0)});
    EXPECT_EQ(final_type->data.struct_->find_member("value")->resolved_type, param(box, 0));
    // The single record belongs to the concrete Box<int>. Building the instance over T has added
    // nothing to it.
    EXPECT_EQ(rctx.generics.struct_envs.size(), 1u);
}

// The reverse order of the test above. A concrete request skips placeholder instances, but a
// placeholder request does not skip concrete ones, so the rule is one-sided and the earlier
// Box<int> is returned.
TEST_F(GenericsTest, PlaceholderRequestMayReturnAConcreteInstance) {
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* concrete = sub(box, {int_});
    ZelType* infer = ctx.create_type(TypeKind::Infer);
    infer->data.infer = {param(box, 0), int_};
    infer->is_placeholder = true;
    EXPECT_EQ(sub(box, {infer}), concrete);
}

// ---- The lookup index agrees with is_same_type ------------------------------------

TEST_F(GenericsTest, LookupFindsEveryArgumentThatIsSameTypeCalls) {
    // Instances are looked up through an index, yet equality is defined by is_same_type. The index
    // must not separate two arguments which that function calls equal, or the program would get
    // two structs for one type. Each case pairs two such arguments held in different objects.
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* point = plain_struct("Point");
    ZelType* point_copy = plain_struct("Point");  // another object, same global id
    ZelType* void_ = rctx.system_types.void_;

    auto loose_fn = [&](ZelType* ret, TypeList params) { return fn(ret, std::move(params)); };
    ZelType* fixed = resolver.get_fixed_array_type(int_, 4);
    ZelType* fixed_copy = ctx.create_type(TypeKind::FixedArray);
    // Cloning gives a second object with the same contents that did not come from
    // get_fixed_array_type, so comparing addresses would miss the match.
    fixed->clone(fixed_copy);

    struct Case {
        const char* what;
        ZelType* first;
        ZelType* second;
    };
    std::vector<Case> equal = {
        {"same global id", point, point_copy},
        {"type symbol", point, resolver.create_type_symbol("P", point)},
        {"pointers to void, two objects", rctx.system_types.void_ptr, resolver.get_pointer_type(void_, TypeKind::Pointer)},
        {"uninterned pointer", resolver.create_pointer_type(int_, TypeKind::Reference),
         resolver.get_pointer_type(int_, TypeKind::Reference)},
        {"function types by structure", loose_fn(int_, {bool_}), loose_fn(int_, {bool_})},
        {"tuples by structure", resolver.get_tuple_type({int_, point}), resolver.get_tuple_type({int_, point_copy})},
        {"fixed array copy", fixed, fixed_copy},
        {"optional of equal structs", resolver.get_pointer_type(point, TypeKind::Optional),
         resolver.create_pointer_type(point_copy, TypeKind::Optional)},
    };
    // The assertion on is_same_type states the premise first, so a failure shows whether equality
    // or the lookup changed. The first argument makes or finds the instance and the second must
    // land on the same one. The shared Box also means instances from earlier cases are present in
    // the list.
    for (const Case& c : equal) {
        ASSERT_TRUE(resolver.is_same_type(c.first, c.second)) << c.what;
        ZelType* made = sub(box, {c.first});
        EXPECT_EQ(sub(box, {c.second}), made) << c.what;
    }

    // The opposite direction: types that look alike must not be merged. Two structs without a
    // global id are two types, since a missing id is no evidence that they are equal, and a
    // reference to int differs from a pointer to int in the kind alone.
    std::vector<Case> unequal = {
        {"function types differing in a parameter", loose_fn(int_, {int_}), loose_fn(int_, {bool_})},
        {"struct without global id", struct_type(false), struct_type(false)},
        {"reference and pointer", resolver.get_pointer_type(int_, TypeKind::Reference),
         resolver.get_pointer_type(int_, TypeKind::Pointer)},
    };
    for (const Case& c : unequal) {
        ASSERT_FALSE(resolver.is_same_type(c.first, c.second)) << c.what;
        EXPECT_NE(sub(box, {c.first}), sub(box, {c.second})) << c.what;
    }
}

TEST_F(GenericsTest, LookupReturnsTheFirstEqualInstanceInCreationOrder) {
    // A function type with a global id has no hash; one without has. Both
    // equal a third function type with the same signature.
    ZelType* tagged = fn(int_, {bool_});
    tagged->global_id = "__lambda_bound_fn_1";
    ZelType* untagged = fn(int_, {bool_});
    ZelType* request = fn(int_, {bool_});

    for (bool tagged_first : {true, false}) {
        // Each round needs a new generic, as its instance list must hold exactly the two entries
        // in the order under test.
        ZelType* box = generic_struct("Box", {"T"});
        TypeList& list = box->data.struct_->subtypes;
        // The instances are appended by hand because get_subtype would return the first one when
        // asked for the second, and two equal instances could not come to exist in one list.
        // add_instance then enters each into the lookup index, just after it joins the list.
        auto append = [&](ZelType* arg) {
            ZelType* instance = ctx.create_type(TypeKind::Subtype);
            instance->data.subtype->generic = box;
            instance->data.subtype->args = {arg};
            list.add(instance);
            resolver.add_instance(box, instance, box->data.struct_->type_params);
            return instance;
        };
        // With tagged_first the unhashed entry is created first, otherwise the hashed one. Finding
        // by hash alone would prefer the hashed entry in both rounds, so the first round fails
        // unless creation order decides.
        ZelType* first = append(tagged_first ? tagged : untagged);
        append(tagged_first ? untagged : tagged);
        EXPECT_EQ(resolver.find_instance(box, {request}, true), first) << tagged_first;
    }
}

// Adds an instance to the list without calling add_instance. The lookup has to notice that the
// list holds more than the index knows, or Box<bool> would be made a second time. The instance
// that was already indexed must still be found afterwards.
TEST_F(GenericsTest, InstancesAppendedWithoutTheIndexAreStillFound) {
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* made = sub(box, {int_});
    ZelType* manual = ctx.create_type(TypeKind::Subtype);
    manual->data.subtype->generic = box;
    manual->data.subtype->args = {bool_};
    box->data.struct_->subtypes.add(manual);
    EXPECT_EQ(sub(box, {bool_}), manual);
    EXPECT_EQ(sub(box, {int_}), made);
}

// Equality between types can change during a run: the built-in string starts to equal the runtime
// struct when rt_string_type is set. An index entry made before that point has to be found under
// both spellings afterwards, or Box<string> would split in two.
TEST_F(GenericsTest, StringArgumentsMeetTheRuntimeStringOnceItIsKnown) {
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* early = sub(box, {rctx.system_types.string});
    ZelType* runtime_string = plain_struct("__ZkString");
    rctx.rt_string_type = runtime_string;
    // `string` now compares equal to the runtime struct: both find the
    // instance made before the runtime declared it.
    EXPECT_EQ(sub(box, {runtime_string}), early);
    EXPECT_EQ(sub(box, {rctx.system_types.string}), early);
}

// ---- Nesting limit -----------------------------------------------------------------

TEST_F(GenericsTest, DepthNinetyNineIsBuiltAndDepthOneHundredIsReportedAtEachAttempt) {
    // int has depth zero and each sub adds one, so the first round gives Box<int> at depth 1 and
    // the ninety-ninth gives depth 99, the deepest level that is still built. One further wrap
    // crosses the limit.
    ZelType* box = generic_struct("Box", {"T"});
    field(box, "value", param(box, 0));
    ZelType* nested = int_;
    for (int i = 0; i < 99; i++) nested = sub(box, {nested});
    ASSERT_EQ(nested->subtype_depth(), 99);
    ZelType* built = build(nested);
    EXPECT_EQ(built->kind, TypeKind::Struct);
    EXPECT_TRUE(errors.empty());

    ZelType* too_deep = sub(box, {nested});
    ASSERT_EQ(too_deep->subtype_depth(), 100);
    ast::Node* origin = at(7);
    // Past the limit the instance itself is returned in place of a struct, and final_type stays
    // null. With no cached result, the second call runs the check again and raises the same error
    // again, hence two errors.
    EXPECT_EQ(resolver.resolve_subtype(too_deep, origin), too_deep);
    EXPECT_EQ(resolver.resolve_subtype(too_deep, origin), too_deep);
    EXPECT_EQ(too_deep->data.subtype->final_type, nullptr);
    ASSERT_EQ(errors.size(), 2u);
    const std::string expected = "generic type '" + resolver.format_type_display(too_deep) + DEPTH_MESSAGE_TAIL;
    EXPECT_EQ(errors[0].message, expected);
    EXPECT_EQ(errors[1].message, expected);
    EXPECT_EQ(errors[0].pos.line, 7);
    // The instance took its first origin.
    EXPECT_EQ(too_deep->data.subtype->origin_node, origin);

    // Recorded, but the pending pass leaves it alone without a word, and
    // builds every shallower instance.
    EXPECT_TRUE(rctx.generics.struct_envs.has_key(too_deep->global_id));
    // The pending pass visits the recorded instances, and this one is recorded without a final
    // struct. It must be skipped silently, otherwise the user would see the depth error once more
    // for each pass.
    rctx.generics.resolve_pending(&resolver);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(too_deep->data.subtype->final_type, nullptr);
    EXPECT_NE(box->data.struct_->subtypes[0]->data.subtype->final_type, nullptr);
}

// ---- Runaway instantiation ---------------------------------------------------------

TEST_F(GenericsTest, AnInstanceThatWrapsItsArgumentEndsWithOneDiagnosticAtItsUse) {
    // struct S<T> { next: ?&S<Array<T>>; }: the generic depth of every
    // instance is one, the wrappers grow by one per instance.
    ZelType* s = generic_struct("S", {"T"});
    // The field type refers to S over an array of its own parameter, so building S<int> asks for
    // S<Array<int>>, that asks for S<Array<Array<int>>>, and so on. The subtype depth limit does
    // not see this growth, so a limit on total nesting has to end it.
    ZelType* grown = sub(s, {resolver.get_array_type(param(s, 0))});
    ZelType* next = resolver.get_pointer_type(resolver.get_pointer_type(grown, TypeKind::Reference), TypeKind::Optional);
    field(s, "next", next);

    resolver.resolve_subtype(sub(s, {int_}), at(4));
    rctx.generics.resolve_pending(&resolver);
    // The second pass shows that the stop is lasting: it neither resumes the chain nor reports it
    // again.
    rctx.generics.resolve_pending(&resolver);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "generic instantiation of 'S' nests too deeply");
    // The instance that hits the bound is made far from the source, inside the resolver. The
    // diagnostic still carries the line of the first use, the place where a user can act on it.
    EXPECT_EQ(errors[0].pos.line, 4);
    // One instance per Array added, up to the bound.
    EXPECT_LE(s->data.struct_->subtypes.size(), 200u);
}

TEST_F(GenericsTest, InstancesThatMultiplyStopAtTheBudgetWithOneDiagnostic) {
    // Each instance makes two larger ones: the count, not the depth, ends it.
    ZelType* s = generic_struct("S", {"T"});
    ZelType* t = param(s, 0);
    // From S<int> this field leads to S<Array<int>> and the next one to S<?int>. Each of those
    // leads to two more, so the number doubles per level: 1, 2, 4, 8. A budget on the count is
    // reached long before the nesting limit would be.
    field(s, "a", resolver.get_pointer_type(sub(s, {resolver.get_array_type(t)}), TypeKind::Optional));
    field(s, "b", resolver.get_pointer_type(sub(s, {resolver.get_pointer_type(t, TypeKind::Optional)}), TypeKind::Optional));

    resolver.resolve_subtype(sub(s, {int_}), at(6));
    rctx.generics.resolve_pending(&resolver);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "generic instantiation of 'S' makes too many instances");
    EXPECT_EQ(errors[0].pos.line, 6);
    // instances_made is compared with MAX_INSTANCES plus a small margin, so the run must stop
    // close to the budget and not finish the whole level it is on.
    EXPECT_LE(rctx.generics.instances_made, MAX_INSTANCES + 3);
}

TEST_F(GenericsTest, InstancesThatShareTheirPartsKeepShortIdsAndCutText) {
    // P<T, T> over P<T, T> forty deep: a million paths, forty instances.
    ZelType* pair = generic_struct("P", {"A", "B"});
    // Each level uses the one below it twice, as both arguments, yet adds a single instance.
    // Written out in full, the fortieth level would repeat int 2^40 times, so ids, display text,
    // depth and equality must all be worked out without walking every path.
    ZelType* nested = int_;
    for (int i = 0; i < 40; i++) nested = sub(pair, {nested, nested});
    EXPECT_EQ(nested->subtype_depth(), 40);
    EXPECT_EQ(nested->nesting_depth(), 40);
    EXPECT_LE(nested->global_id.size(), Resolver::MAX_GLOBAL_ID_LENGTH);

    const std::string text = resolver.format_type_display(nested);
    // The displayed text is cut at the maximum length and three dots are added, so its size is
    // exactly the maximum plus three. The start is kept, which leaves the outermost names
    // readable.
    EXPECT_EQ(text.size(), TypeFormatter::MAX_DISPLAY_LENGTH + 3);
    EXPECT_EQ(text.rfind("P<P<P<", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");

    // The same arguments find the same instances, level by level, and
    // types built over equal ids stay equal.
    ZelType* again = int_;
    for (int i = 0; i < 40; i++) again = sub(pair, {again, again});
    // Each round must find the instance of the same level made before. If one level were missed,
    // all levels above it would be new instances too, so comparing the last one checks the whole
    // chain.
    EXPECT_EQ(again, nested);
    ZelType* array = resolver.get_array_type(nested);
    EXPECT_TRUE(resolver.is_same_type(array, resolver.get_array_type(again)));
    // The other instance differs in its second argument alone, so shortening the ids must not make
    // the two compare equal.
    EXPECT_FALSE(resolver.is_same_type(array, resolver.get_array_type(sub(pair, {nested, int_}))));
}

// Covers the two fallbacks for the error position; a node passed straight to resolve_subtype is
// covered by the depth test above. Both builds here pass no origin.
TEST_F(GenericsTest, DepthErrorGoesToTheOriginElseTheInstanceOriginElseTheDeclaration) {
    ZelType* box = generic_struct("Box", {"T"});
    box->data.struct_->node->token = at(3)->token;
    ZelType* nested = int_;
    for (int i = 0; i < 100; i++) nested = sub(box, {nested});

    build(nested);  // no origin anywhere: the declaration
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pos.line, 3);

    ZelType* deeper = sub(box, {nested});
    deeper->data.subtype->origin_node = at(5);
    build(deeper);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].pos.line, 5);
}

// ---- The final struct ------------------------------------------------------------------

TEST_F(GenericsTest, MethodsTakeTheFinalStructAsContainerAndMembersAreLinked) {
    // The struct has one field, one instance method and one static method, and each takes another
    // route into the final struct. The generic members are kept in variables to check that they
    // are linked to their copies and not changed.
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* t = param(box, 0);
    ZelStructMember* value = field(box, "value", t);
    ZelStructMember* get = method(box, "get", fn(t, {}, box));
    get->symbol = IntrinsicSymbol::Sized;
    ZelStructMember* make = method(box, "make", fn(t, {t}, box), true);
    ASSERT_EQ(box->data.struct_->static_members.size(), 1u);

    ZelType* instance = sub(box, {int_});
    ZelType* final_type = build(instance);
    ZelTypeStruct* record = final_type->data.struct_;
    // Reference types from get_pointer_type are shared, so the container of a copied method can be
    // compared by address with this one.
    ZelType* final_ref = resolver.get_pointer_type(final_type, TypeKind::Reference);

    ZelStructMember* get_copy = record->find_member("get");
    ASSERT_NE(get_copy, nullptr);
    ZelType* get_type = get_copy->resolved_type;
    ASSERT_EQ(get_type->kind, TypeKind::Fn);
    EXPECT_EQ(get_type->data.fn->container_ref, final_ref);
    EXPECT_EQ(get_type->data.fn->return_type, int_);
    // The method comes after a field in the generic but still has index 0, so methods are numbered
    // apart from fields.
    EXPECT_EQ(get_copy->method_index, 0);
    // The generic member is untouched.
    EXPECT_EQ(get->resolved_type->data.fn->return_type, t);
    EXPECT_EQ(get->resolved_type->data.fn->container_ref, resolver.get_pointer_type(box, TypeKind::Reference));

    ast::Node* node = get_copy->node;
    // The method needs its own definition and prototype nodes because both store a resolved type.
    // If Box<int> and Box<bool> shared them, the instance built last would overwrite the signature
    // of the other. root_node keeps the way back to the generic definition.
    ASSERT_NE(node, get->node);
    EXPECT_EQ(node->type, ast::NodeType::FnDef);
    EXPECT_EQ(node->name, "get");
    EXPECT_EQ(node->module, mod);
    EXPECT_EQ(node->resolved_type, get_type);
    EXPECT_EQ(node->root_node, get->node);
    EXPECT_TRUE(node->data.fn_def->is_generated);
    ast::Node* proto = node->data.fn_def->fn_proto;
    ASSERT_NE(proto, get->node->data.fn_def->fn_proto);
    EXPECT_EQ(proto->data.fn_proto->fn_def_node, node);
    EXPECT_EQ(proto->resolved_type, get_type);

    // Links both ways, and the intrinsic symbol.
    EXPECT_EQ(*get->variants.get(instance->id), get_copy);
    EXPECT_EQ(get_copy->root_variant, get);
    EXPECT_EQ(get_copy->symbol, IntrinsicSymbol::Sized);
    EXPECT_EQ(*record->member_intrinsics.get(IntrinsicSymbol::Sized), get_copy);
    ZelStructMember* value_copy = record->find_member("value");
    EXPECT_EQ(*value->variants.get(instance->id), value_copy);
    EXPECT_TRUE(value_copy->is_field());

    // Statics: their own list, the final container, marked static.
    ZelStructMember* make_copy = record->find_static_member("make");
    ASSERT_NE(make_copy, nullptr);
    EXPECT_EQ(record->static_members.size(), 1u);
    EXPECT_EQ(make_copy->resolved_type->data.fn->container_ref, final_ref);
    // The generic's type was made without setting is_static on it, so this mark comes from copying
    // the member as a static one.
    EXPECT_TRUE(make_copy->resolved_type->data.fn->is_static);
    EXPECT_EQ(make_copy->resolved_type->data.fn->params, TypeList{int_});
    EXPECT_EQ(*make->variants.get(instance->id), make_copy);
    EXPECT_EQ(make_copy->root_variant, make);

    // A second instance copies from the generic members, not from the first copies.
    ZelType* other = build(sub(box, {bool_}));
    // root_variant has to name the member of the generic, not the copy in Box<int>. Variants are
    // keyed by the instance id, so after int and bool the generic member holds two entries.
    EXPECT_EQ(other->data.struct_->find_member("get")->root_variant, get);
    EXPECT_EQ(get->variants.size(), 2u);
}

TEST_F(GenericsTest, InstanceMethodsDoNotInheritTheGenericMethodsVariants) {
    ZelType* box = generic_struct("Box", {"T"});
    // The copied definition starts with an empty variant list. If it took over the generic's list,
    // a lookup on the Box<int> method could return a function specialised for other container
    // arguments.
    ZelStructMember* get = method(box, "get", fn(param(box, 0), {}, box));
    ast::Node* generic_variant = ctx.create_node(ast::NodeType::GeneratedFn);
    get->node->data.fn_def->variants.add(generic_variant);

    ZelType* final_type = build(sub(box, {int_}));
    EXPECT_TRUE(final_type->data.struct_->find_member("get")->node->data.fn_def->variants.empty());
    EXPECT_EQ(get->node->data.fn_def->variants.size(), 1u);
}

TEST_F(GenericsTest, PromotedMembersFollowTheirEmbeddingField) {
    ZelType* inner = generic_struct("Inner", {"U"});
    field(inner, "x", param(inner, 0));
    ZelType* outer = generic_struct("Outer", {"T"});
    ZelType* t = param(outer, 0);
    ZelType* inner_t = sub(inner, {t});
    // Outer<T> embeds Inner<T>, and x is reachable on Outer through base. Both members are set up
    // as they stand in the generic, so the build has to translate the type, the link to the
    // embedding field and the original parent together.
    ZelStructMember* base = field(outer, "base", inner_t);
    // "x" promoted from the embedded field: not a layout field of Outer.
    ZelStructMember* x = outer->data.struct_->add_member(&ctx, "x", decl(ast::NodeType::VarDecl, "x", mod), t, false);
    x->parent_member = base;
    x->field_index = 0;
    x->orig_parent = inner_t;

    ZelType* instance = sub(outer, {int_});
    ZelTypeStruct* record = build(instance)->data.struct_;
    ZelStructMember* base_copy = record->find_member("base");
    ZelStructMember* x_copy = record->find_member("x");
    ASSERT_NE(x_copy, nullptr);
    // The link must lead to the copied base in the same final struct. Pointing at the generic's
    // base would describe a field of type Inner<T> where Inner<int> is needed.
    EXPECT_EQ(x_copy->parent_member, base_copy);
    EXPECT_EQ(x_copy->field_index, 0);
    EXPECT_EQ(x_copy->resolved_type, int_);
    // The original parent is substituted as well: Inner<T> becomes Inner<int>, the same instance
    // that a direct request finds. x adds no storage, so base stays the one layout field.
    EXPECT_EQ(x_copy->orig_parent, sub(inner, {int_}));
    EXPECT_EQ(record->fields.size(), 1u);
    EXPECT_EQ(base_copy->resolved_type, sub(inner, {int_}));
}

TEST_F(GenericsTest, PromotedMethodIsDroppedWhenTheEmbeddedInstanceLacksIt) {
    ZelType* inner = generic_struct("Inner", {"U"});
    ZelType* outer = generic_struct("Outer", {"T"});
    // Inner declares no run yet, while Outer carries a promoted one that claims to come from it.
    // Whether the copy is kept is decided by asking the embedded instance for a method of that
    // name.
    ZelType* inner_t = sub(inner, {param(outer, 0)});
    ZelStructMember* base = field(outer, "base", inner_t);
    ZelStructMember* run = method(outer, "run", fn(rctx.system_types.void_, {}, outer));
    run->orig_parent = inner_t;
    run->parent_member = base;

    // The embedded instance has no "run": the promoted method goes.
    EXPECT_EQ(build(sub(outer, {int_}))->data.struct_->find_member("run"), nullptr);

    // With "run" on the embedded struct, it stays.
    method(inner, "run", fn(rctx.system_types.void_, {}, inner));
    // Uses bool because Outer<int> already has its final struct, which would be returned
    // unchanged. A new instance is needed to see the method that was added to Inner in the
    // meantime.
    ZelStructMember* kept = build(sub(outer, {bool_}))->data.struct_->find_member("run");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->parent_member->root_variant, base);
}

TEST_F(GenericsTest, AMemberLeadingBackToTheInstanceBeingBuiltEnds) {
    // A promoted method whose embedded type is the instance itself: asking
    // for that struct while it is built must not build it again.
    ZelType* node_type = generic_struct("Node", {"T"});
    // Node<T> refers to itself, so building Node<int> meets Node<int> again while its members are
    // being copied. The pointer field merely names the instance, but the promoted method asks for
    // its struct.
    ZelType* self = sub(node_type, {param(node_type, 0)});
    ZelStructMember* next = field(node_type, "next", resolver.get_pointer_type(self, TypeKind::Pointer));
    ZelStructMember* walk = method(node_type, "walk", fn(rctx.system_types.void_, {}, node_type));
    walk->orig_parent = self;
    walk->parent_member = next;

    ZelType* instance = sub(node_type, {int_});
    ZelType* final_type = build(instance);
    ASSERT_EQ(final_type->kind, TypeKind::Struct);
    EXPECT_EQ(instance->data.subtype->final_type, final_type);
    // The set of instances under construction must be empty again at the end, since an entry left
    // behind would make a later request treat the instance as still unfinished.
    EXPECT_TRUE(rctx.generics.building.empty());
    // The struct in the making had no "walk" yet when it was asked.
    EXPECT_EQ(final_type->data.struct_->find_member("walk"), nullptr);
    EXPECT_NE(final_type->data.struct_->find_member("next"), nullptr);
}

TEST_F(GenericsTest, WhereConditionsDecideMembersAndImplementations) {
    // The same condition is put on a method and on an interface implementation, and both must give
    // the same answer for each argument. The unconditional field shows that a failed condition
    // removes just what it guards and not the struct.
    ZelType* show = trait("Show");
    ZelType* good = plain_struct("Good");
    good->data.struct_->add_interface(&ctx, show, good);
    ZelType* bad = plain_struct("Bad");

    ZelType* box = generic_struct("Box", {"T"});
    field(box, "always", param(box, 0));
    ZelStructMember* print = method(box, "print", fn(rctx.system_types.void_, {}, box));
    print->where_condition = where(0, show);
    InterfaceImpl* impl = box->data.struct_->add_interface(&ctx, show, box);
    impl->where_condition = where(0, show);

    // This parameter belongs to an unrelated function, although its index is 0 like that of Box's
    // T. Its real type is not known yet, so the bound cannot be refuted and the guarded members
    // stay.
    ZelType* other_decl_param = placeholder(0, decl(ast::NodeType::FnDef, "f", mod), "V");
    struct Case {
        const char* what;
        ZelType* arg;
        bool has_print;
    };
    std::vector<Case> cases = {
        {"argument meets the bound", good, true},
        {"argument misses the bound", bad, false},
        {"placeholder argument passes any bound", other_decl_param, true},
    };
    for (const Case& c : cases) {
        ZelTypeStruct* record = build(sub(box, {c.arg}))->data.struct_;
        EXPECT_NE(record->find_member("always"), nullptr) << c.what;
        EXPECT_EQ(record->find_member("print") != nullptr, c.has_print) << c.what;
        EXPECT_EQ(record->interface_table.has_key(show), c.has_print) << c.what;
        EXPECT_EQ(record->interfaces.size(), c.has_print ? 1u : 0u) << c.what;
        // The final struct refers to the same implementation object as the generic; it is shared
        // between instances and not copied.
        if (c.has_print) {
            EXPECT_EQ(record->interfaces[0], impl) << c.what;
        }
    }
}

TEST_F(GenericsTest, ImplementationOfAGenericInterfaceIsKeyedByItsInstance) {
    // The helper builds an ordinary struct, and changing the kind afterwards turns it into a
    // generic interface. Box<T> then implements Into<T>, and the table of Box<int> must be keyed
    // by Into<int>, or a search for the concrete interface would miss it.
    ZelType* iface = generic_struct("Into", {"X"});
    iface->data.struct_->kind = ContainerKind::Interface;
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* into_t = sub(iface, {param(box, 0)});
    InterfaceImpl* impl = box->data.struct_->add_interface(&ctx, into_t, box);

    ZelTypeStruct* record = build(sub(box, {int_}))->data.struct_;
    InterfaceImpl** found = record->interface_table.get(sub(iface, {int_}));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*found, impl);
}

// ---- Recording and pending work ---------------------------------------------------------

TEST_F(GenericsTest, RecordsKeepTheFirstEntry) {
    // A second entry under the same key is refused with false and leaves the first as it was,
    // including its from_method_sig flag. The declaration node is taken from the generic type and
    // not passed in. Functions follow the same rule in a map of their own.
    GenericResolver& g = rctx.generics;
    ZelType* box = generic_struct("Box", {"T"});
    EXPECT_TRUE(g.record_struct("k", "first", box, nullptr, {}, false));
    EXPECT_FALSE(g.record_struct("k", "second", nullptr, nullptr, {}, true));
    EXPECT_EQ(g.struct_envs.get("k")->name, "first");
    EXPECT_EQ(g.struct_envs.get("k")->node, box->data.struct_->node);
    EXPECT_FALSE(g.struct_envs.get("k")->from_method_sig);

    EXPECT_TRUE(g.record_fn("f", "one", nullptr, nullptr, {}));
    EXPECT_FALSE(g.record_fn("f", "two", nullptr, nullptr, {}));
    EXPECT_EQ(g.fn_envs.get("f")->name, "one");
}

TEST_F(GenericsTest, PendingPassResolvesInstancesMadeDuringItsOwnSweeps) {
    // Building Outer<int> substitutes its field type and thereby creates Inner<int>, after the
    // pass has begun. A single walk over the instances known at the start would leave that one
    // without a struct, so the pass has to pick up new arrivals.
    ZelType* inner = generic_struct("Inner", {"U"});
    field(inner, "u", param(inner, 0));
    ZelType* outer = generic_struct("Outer", {"T"});
    field(outer, "inner", sub(inner, {param(outer, 0)}));

    ZelType* instance = sub(outer, {int_});
    EXPECT_EQ(inner->data.struct_->subtypes.size(), 1u);  // only the placeholder one
    rctx.generics.resolve_pending(&resolver);

    ASSERT_NE(instance->data.subtype->final_type, nullptr);
    ZelType* inner_int = sub(inner, {int_});
    ASSERT_NE(inner_int->data.subtype->final_type, nullptr);
    EXPECT_EQ(inner_int->data.subtype->final_type->data.struct_->find_member("u")->resolved_type, int_);
    // Placeholder instances are never pending work.
    EXPECT_EQ(inner->data.struct_->subtypes[0]->data.subtype->final_type, nullptr);
}

TEST_F(GenericsTest, InstancesMadeByADeeperSelfReferenceWaitForADirectResolution) {
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* t = param(box, 0);
    // The field is a pointer to Box<Box<T>>, so building Box<int> brings Box<Box<int>> into being,
    // which in turn would need Box<Box<Box<int>>>. If the pending pass followed this, it would
    // continue up to the depth limit.
    field(box, "deeper", resolver.get_pointer_type(sub(box, {sub(box, {t})}), TypeKind::Pointer));

    ZelType* instance = sub(box, {int_});
    rctx.generics.resolve_pending(&resolver);
    ASSERT_NE(instance->data.subtype->final_type, nullptr);

    // This request finds the instance made while Box<int> was built. Its record carries
    // from_method_sig, and that flag is what makes the pending pass leave it alone.
    ZelType* deeper = sub(box, {instance});
    const TypeEnvEntry* entry = rctx.generics.struct_envs.get(deeper->global_id);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->from_method_sig);
    EXPECT_EQ(deeper->data.subtype->final_type, nullptr);  // left by the pending pass

    // A direct resolution shows that the instance is really wanted, so it builds the struct and
    // clears the flag. The pass afterwards must again stop at the next deeper instance, which the
    // empty error list confirms.
    build(deeper);
    EXPECT_FALSE(entry->from_method_sig);
    EXPECT_NE(deeper->data.subtype->final_type, nullptr);
    rctx.generics.resolve_pending(&resolver);
    EXPECT_TRUE(errors.empty());
}

TEST_F(GenericsTest, ResolvingRecordsAnUnrecordedConcreteInstance) {
    // The instance is made without get_subtype, so it is in neither the generic's list nor the
    // records. resolve_subtype must add the missing record itself, with the substitution worked
    // out from the generic's parameters and the instance's arguments.
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* manual = ctx.create_type(TypeKind::Subtype);
    manual->data.subtype->generic = box;
    manual->data.subtype->args = {int_};
    manual->global_id = "app.main.Box<int>";
    build(manual);
    const TypeEnvEntry* entry = rctx.generics.struct_envs.get("app.main.Box<int>");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->subtype, manual);
    EXPECT_EQ(*entry->subs.get(param(box, 0)), int_);
}

TEST_F(GenericsTest, InstantiationStateIsRestoredWhenAnErrorEscapes) {
    ZelType* box = generic_struct("Box", {"T"});
    ZelType* nested = int_;
    for (int i = 0; i < 100; i++) nested = sub(box, {nested});
    rctx.error_handler = [](Error) { throw std::runtime_error("stop"); };

    // Made from within a failed resolution, an instance takes no stale origin.
    EXPECT_THROW(resolver.resolve_subtype(nested, at(4)), std::runtime_error);
    ZelType* later = sub(box, {bool_});
    EXPECT_EQ(later->data.subtype->origin_node, nullptr);
    EXPECT_TRUE(rctx.generics.building.empty());
}

// ---- Function instances --------------------------------------------------------------------

class FnVariantTest : public GenericsTest {
protected:
    // The base setup runs first because fn_def needs the module. The function node is then made
    // without a type: T names it as its source, and the signature id<T>(x: T) -> T needs T, so the
    // type can be attached last.
    void SetUp() override {
        GenericsTest::SetUp();
        fn_node = fn_def("id", nullptr, {"x"});
        t = placeholder(0, fn_node, "T");
        generic = fn(t, {t}, nullptr, {t});
        fn_node->resolved_type = generic;
    }

    ast::Node* fn_node = nullptr;
    ZelType* t = nullptr;
    // The signature with T in place. The tests pass it together with fn_node, which is where the
    // finished variants are kept.
    ZelType* generic = nullptr;
};

TEST_F(FnVariantTest, EqualArgumentsGiveTheSameGeneratedFunction) {
    // The first request creates the function and stores it on the definition. Later ones are
    // matched by type equality, so a type symbol of int finds the same node, while bool adds the
    // second entry.
    ast::Node* variant = resolver.get_fn_variant(generic, {int_}, fn_node);
    ASSERT_EQ(variant->type, ast::NodeType::GeneratedFn);
    EXPECT_EQ(resolver.get_fn_variant(generic, {int_}, fn_node), variant);
    EXPECT_EQ(resolver.get_fn_variant(generic, {resolver.create_type_symbol("I", int_)}, fn_node), variant);
    EXPECT_NE(resolver.get_fn_variant(generic, {bool_}, fn_node), variant);
    EXPECT_EQ(fn_node->data.fn_def->variants.size(), 2u);

    ast::GeneratedFn* data = variant->data.generated_fn;
    EXPECT_EQ(data->original_fn, fn_node);
    EXPECT_EQ(variant->module, mod);
    EXPECT_EQ(variant->root_node, fn_node);
    // The specialised signature is the shared function type for (int) -> int, so it can be
    // compared by address, and the instance stores the same type as its final_type.
    ZelType* expected = resolver.get_fn_type(int_, {int_}, false, nullptr, false, nullptr);
    EXPECT_EQ(variant->resolved_type, expected);
    EXPECT_EQ(data->fn_subtype->data.subtype->final_type, expected);
    EXPECT_EQ(data->fn_subtype->data.subtype->generated_fn, variant);
    ast::Node* proto = data->fn_proto;
    EXPECT_EQ(proto->data.fn_proto->fn_def_node, variant);
    ASSERT_EQ(proto->data.fn_proto->params.size(), 1u);
    ast::Node* x = proto->data.fn_proto->params[0];
    // The parameter node is a copy because it holds the resolved type int. Writing that to the
    // original would give the generic's x a concrete type and affect the variants made after it.
    EXPECT_NE(x, fn_node->data.fn_def->fn_proto->data.fn_proto->params[0]);
    EXPECT_EQ(x->name, "x");
    EXPECT_EQ(x->resolved_type, int_);

    ASSERT_EQ(rctx.generics.fn_envs.size(), 2u);
    // The record is keyed by the variant's own global id, while its node and generic_type lead
    // back to the generic function. The name is the short display form, id<int>.
    const TypeEnvEntry* entry = rctx.generics.fn_envs.get(resolver.resolve_global_id(variant));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "id<int>");
    EXPECT_EQ(entry->node, fn_node);
    EXPECT_EQ(entry->generic_type, generic);
    EXPECT_EQ(*entry->subs.get(t), int_);
}

TEST_F(FnVariantTest, PlaceholderVariantsAreMadeButNotRecorded) {
    // The argument is a parameter of another function, as happens when a generic body calls id
    // with its own U. Such a variant is reused for equal requests like any other but is left out
    // of the records, as it is not concrete code.
    ZelType* other = placeholder(0, decl(ast::NodeType::FnDef, "outer", mod), "U");
    ast::Node* variant = resolver.get_fn_variant(generic, {other}, fn_node);
    EXPECT_TRUE(variant->data.generated_fn->fn_subtype->is_placeholder);
    EXPECT_EQ(resolver.get_fn_variant(generic, {other}, fn_node), variant);
    EXPECT_TRUE(rctx.generics.fn_envs.empty());
}

TEST_F(FnVariantTest, DepthOneHundredGivesTheFirstVariantOrAStub) {
    ZelType* box = generic_struct("Box", {"B"});
    ZelType* nested = int_;
    // The argument alone is already at depth 100, so the request is refused before a variant is
    // made. The caller still gets a node to continue with instead of null.
    for (int i = 0; i < 100; i++) nested = sub(box, {nested});

    // No variant yet: a stub, kept nowhere.
    ast::Node* stub = resolver.get_fn_variant(generic, {nested}, fn_node);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "generic type 'id<" + resolver.format_type_list({nested}, false) + ">" + DEPTH_MESSAGE_TAIL);
    ASSERT_EQ(stub->type, ast::NodeType::GeneratedFn);
    // A stub stored among the variants would be found by later requests and taken for a finished
    // function, although it has no prototype and still has the generic signature.
    EXPECT_TRUE(fn_node->data.fn_def->variants.empty());
    EXPECT_EQ(stub->data.generated_fn->original_fn, fn_node);
    EXPECT_EQ(stub->data.generated_fn->fn_proto, nullptr);
    EXPECT_EQ(stub->resolved_type, generic);
    EXPECT_TRUE(stub->data.generated_fn->fn_subtype->is_placeholder);
    EXPECT_EQ(stub->data.generated_fn->fn_subtype->data.subtype->generic, generic);

    // Once a real variant exists it is returned in place of a stub, even though id<bool> does not
    // match the requested argument. The request still counts as an error, which is why the total
    // rises to two.
    ast::Node* first = resolver.get_fn_variant(generic, {bool_}, fn_node);
    EXPECT_EQ(resolver.get_fn_variant(generic, {nested}, fn_node), first);
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(fn_node->data.fn_def->variants.size(), 1u);
}

TEST_F(GenericsTest, MethodVariantOfAnInstanceRecordsTheContainerArguments) {
    ZelType* box = generic_struct("Box", {"T"});
    // map<U>(u: U) -> T, a generic method of Box.
    ast::Node* map_node = fn_def("map", nullptr, {"u"});
    ZelType* u = placeholder(0, map_node, "U");
    ZelType* map_type = fn(param(box, 0), {u}, box, {u});
    map_node->resolved_type = map_type;
    box->data.struct_->add_member(&ctx, "map", map_node, map_type, false);

    // Building Box<int> settles T but leaves the method generic over U, so its copied type reads
    // map<U>(u: U) -> int. The variant is then requested from that copy and not from the generic
    // method.
    ZelType* final_type = build(sub(box, {int_}));
    ZelStructMember* copy = final_type->data.struct_->find_member("map");
    ZelType* copy_type = copy->resolved_type;
    ASSERT_EQ(copy_type->data.fn->return_type, int_);

    ast::Node* variant = resolver.get_fn_variant(copy_type, {bool_}, copy->node);
    ZelType* specialised = variant->resolved_type;
    EXPECT_EQ(specialised->data.fn->params, TypeList{bool_});
    EXPECT_EQ(specialised->data.fn->container_ref, resolver.get_pointer_type(final_type, TypeKind::Reference));
    const TypeEnvEntry* entry = rctx.generics.fn_envs.get(resolver.resolve_global_id(variant));
    ASSERT_NE(entry, nullptr);
    // The request names bool alone, but the record must bind T as well, because the body found
    // through the generic definition may mention both. T comes from the arguments of the container
    // Box<int>.
    EXPECT_EQ(*entry->subs.get(param(box, 0)), int_);
    EXPECT_EQ(*entry->subs.get(u), bool_);
    EXPECT_EQ(entry->name, "map<bool>");
}

TEST_F(GenericsTest, SpecialisedMethodOfAnEnumInstanceRecordsItsPairing) {
    ast::Node* root = fn_def("get", nullptr);
    ZelType* t = placeholder(0, root, "T");
    ZelType* u = placeholder(1, root, "U");
    ZelType* box = generic_struct("Box", {"B"});
    // The generic signature is (&U, Box<T>) -> T, and the copy below is (&bool, Box<int>) -> int.
    // No argument list is given, so the bindings are found by walking the two signatures side by
    // side, through the reference and into the instance's arguments.
    root->resolved_type = fn(t, {resolver.get_pointer_type(u, TypeKind::Reference), sub(box, {t})});

    ast::Node* copy = fn_def("get", fn(int_, {resolver.get_pointer_type(bool_, TypeKind::Reference), sub(box, {int_})}));
    copy->root_node = root;

    map<ZelType*, ZelType*> base;
    // The signatures alone would pair T with int. Starting with float makes the two sources
    // disagree, so the result shows which one is kept, while U is absent here and must come from
    // the pairing.
    base[t] = rctx.system_types.float_;  // an earlier binding wins
    resolver.record_specialized_fn_env(copy, &base);
    const TypeEnvEntry* entry = rctx.generics.fn_envs.get(resolver.resolve_global_id(copy));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->node, root);
    EXPECT_EQ(entry->generic_type, root->resolved_type);
    EXPECT_EQ(*entry->subs.get(t), rctx.system_types.float_);
    EXPECT_EQ(*entry->subs.get(u), bool_);

    // Nothing to bind: nothing recorded.
    ast::Node* plain = fn_def("plain", fn(int_, {}));
    resolver.record_specialized_fn_env(plain, nullptr);
    EXPECT_EQ(rctx.generics.fn_envs.size(), 1u);
}

// ---- Default instances and where-conditions ------------------------------------------------

TEST_F(GenericsTest, BareGenericBecomesItsDefaultInstance) {
    ZelType* map_type = generic_struct("Map", {"K", "V"});
    array<ast::Node*>& params = map_type->data.struct_->node->data.struct_decl->type_params;
    // Default types are given as nodes that already have a resolved type. One holds int directly
    // and the other holds bool behind a type symbol, and both must end up as the plain argument
    // type.
    ast::Node* int_node = at(1);
    int_node->resolved_type = int_;
    ast::Node* bool_node = at(1);
    bool_node->resolved_type = resolver.create_type_symbol("bool", bool_);
    params[0]->data.type_param->default_type = int_node;
    params[1]->data.type_param->default_type = bool_node;

    ast::Node* use = at(2);
    // The use takes the resolved type of the declaration, a type symbol, as a bare mention of Map
    // would. The resolver unwraps it, sees a generic without arguments and fills both from the
    // defaults, giving Map<int,bool>.
    use->resolved_type = map_type->data.struct_->node->resolved_type;
    ResolveScope scope;
    ZelType* result = resolver.resolve_value(use, scope);
    EXPECT_EQ(result, sub(map_type, {int_, bool_}));
    EXPECT_TRUE(errors.empty());

    // Not generic, or not a struct: unchanged, through the type symbol.
    ast::Node* plain = at(3);
    plain->resolved_type = resolver.create_type_symbol("int", int_);
    EXPECT_EQ(resolver.resolve_value(plain, scope), int_);
}

TEST_F(GenericsTest, MissingDefaultIsReportedAndTheGenericKept) {
    ZelType* map_type = generic_struct("Map", {"K", "V"});
    ast::Node* int_node = at(1);
    int_node->resolved_type = int_;
    // K has a default and V has none. All parameters need one, so the whole defaulting fails: the
    // generic is returned unchanged and no partly filled instance remains in its list.
    map_type->data.struct_->node->data.struct_decl->type_params[0]->data.type_param->default_type = int_node;

    ast::Node* use = at(6);
    use->resolved_type = map_type;
    ResolveScope scope;
    EXPECT_EQ(resolver.resolve_value(use, scope), map_type);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "type arguments are required for generic type '" +
                                     resolver.format_type_display(map_type) + "'");
    EXPECT_EQ(errors[0].pos.line, 6);
    EXPECT_TRUE(map_type->data.struct_->subtypes.empty());
}

TEST_F(GenericsTest, DefaultLeadingBackToItsOwnStructEnds) {
    ZelType* list = generic_struct("List", {"T"});
    ast::Node* self_default = at(4);
    self_default->resolved_type = list;
    list->data.struct_->node->data.struct_decl->type_params[0]->data.type_param->default_type = self_default;

    ast::Node* use = at(5);
    use->resolved_type = list;
    ResolveScope scope;
    ZelType* result = resolver.resolve_value(use, scope);
    // The inner use cannot be defaulted: reported there; the outer one is
    // the instance over the generic itself.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].pos.line, 4);
    EXPECT_EQ(result, sub(list, {list}));
    // The marker for structs being defaulted must be removed on this path too, or later bare uses
    // of List would be refused as if still nested.
    EXPECT_TRUE(rctx.generics.defaulting.empty());
}

TEST_F(GenericsTest, WhereClausesBecomeBoundsAndUnknownNamesAreReported) {
    ZelType* box = generic_struct("Box", {"T", "U"});
    ZelType* show = trait("Show");
    ZelType* eq = trait("Eq");
    // The line is given to the bound's node, while the name token gets no position. The error for
    // an unknown parameter is expected on that line, so it is reported at the bound and not at the
    // name.
    auto clause = [&](const std::string& name, ZelType* bound, int32_t line) {
        Token* token = ctx.create_token();
        token->type = TokenType::IDEN;
        token->str = name;
        ast::Node* bound_node = at(line);
        bound_node->resolved_type = bound;
        return ast::WhereClause{token, bound_node};
    };
    ast::ImplementBlockData impl;
    ResolveScope scope;
    // Without clauses the result is null and not an empty condition, so a null condition means
    // that nothing restricts the implementation.
    EXPECT_EQ(resolver.build_where_condition(&impl, box->data.struct_, scope), nullptr);

    // The clauses are in a different order from the parameters T, U. Bounds follow clause order
    // and hold the parameter's position: U gives index 1, T gives index 0. The unknown Z is
    // reported and dropped without stopping the clause after it.
    impl.where_clauses = {clause("U", show, 1), clause("Z", show, 2), clause("T", eq, 3)};
    WhereCondition* condition = resolver.build_where_condition(&impl, box->data.struct_, scope);
    ASSERT_NE(condition, nullptr);
    ASSERT_EQ(condition->bounds.size(), 2u);
    EXPECT_EQ(condition->bounds[0].param_index, 1);
    EXPECT_EQ(condition->bounds[0].trait, show);
    EXPECT_EQ(condition->bounds[1].param_index, 0);
    EXPECT_EQ(condition->bounds[1].trait, eq);
    ASSERT_EQ(messages(), std::vector<std::string>{"unknown type parameter 'Z'"});
    EXPECT_EQ(errors[0].pos.line, 2);

    // No type parameters at all: every clause is unknown.
    errors.clear();
    // The earlier diagnostic is cleared first so that the message list below holds the result of
    // this call alone. The struct has no parameters, so T cannot be matched. A condition object is
    // still returned, with no bounds in it, unlike the null for an absent where clause.
    impl.where_clauses = {clause("T", show, 1)};
    condition = resolver.build_where_condition(&impl, plain_struct("P")->data.struct_, scope);
    ASSERT_NE(condition, nullptr);
    EXPECT_TRUE(condition->bounds.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{"unknown type parameter 'T'"});
}

}  // namespace
}  // namespace zk::testing
