/*
 * Checks which types may be assigned to which others, with and without a cast. The fixture builds
 * the types directly, without parsing any source, and `check` runs tables of source and target
 * pairs through `Resolver::can_assign`, once as an implicit and once as an explicit conversion.
 * Tests whose outcome depends on the order of calls, above all those that bind an infer type, call
 * the resolver step by step instead. The primitives must be registered before any type is taken
 * from the context, which `SetUp` does for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resolver_fixture.h"

namespace zk::testing {
namespace {

// The context, the resolver and the basic builders come from `ResolverFixture`; this class adds
// short names for types, so that a table row reads like the conversion it describes.
class AssignabilityTest : public ResolverFixture, public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come first: the fields below copy pointers out of `system_types`, which this call
        // fills.
        resolver.context_init_primitives();
        const SystemTypes& t = rctx.system_types;
        int32 = t.int32;
        int64 = t.int64;
        uint32 = t.uint32;
        int8 = resolver.create_int_type(8, false);
        float32 = t.float_;
        float64 = t.float64;
        byte_ = t.byte_;
        rune = t.rune_;
        bool_ = t.bool_;
        void_ = t.void_;
        string = t.string;
        null_ = t.null_;
        // Needed before the first `named_struct`, which places its declaration in this module.
        app = module("app", "main");
        a = named_struct("A", false);
        b = named_struct("B", false);
        iface = named_struct("I", true);
        // An interface with a method, so that not every struct meets it.
        ZelStructMember* run = iface->data.struct_->add_member(&ctx, "run", nullptr, nullptr, false);
        // The method takes the next free slot and the table grows by one: with a size of n it gets
        // index n, and the size becomes n + 1.
        run->method_index = iface->data.struct_->vtable_size++;
        satisfier = named_struct("S", false);
        satisfier->data.struct_->add_interface(&ctx, iface, satisfier);
    }

    // Makes a new type at each call, with a declaration in `app` and a link from the struct data
    // back to the type. Two structs made here are unrelated even though both are empty.
    ZelType* named_struct(const std::string& name, bool interface) {
        ZelType* type = struct_type(interface, decl(ast::NodeType::StructDecl, name, app));
        type->name = name;
        type->data.struct_->type = type;
        return type;
    }
    // Pointers, the three reference kinds and optionals are one family to the resolver: an element
    // type together with a kind.
    ZelType* ptr(ZelType* elem, TypeKind kind = TypeKind::Pointer) { return resolver.get_pointer_type(elem, kind); }
    ZelType* ref(ZelType* elem) { return ptr(elem, TypeKind::Reference); }
    ZelType* mut(ZelType* elem) { return ptr(elem, TypeKind::MutRef); }
    ZelType* move(ZelType* elem) { return ptr(elem, TypeKind::MoveRef); }
    ZelType* opt(ZelType* elem) { return ptr(elem, TypeKind::Optional); }
    ZelType* span(ZelType* elem, bool is_mut) { return resolver.get_span_type(elem, is_mut, nullptr); }
    // Built directly in the context, so two calls with the same element give two distinct objects.
    // Rows on arrays therefore test the comparison of elements, not of addresses.
    ZelType* array_of(ZelType* elem) {
        ZelType* type = ctx.create_type(TypeKind::Array);
        type->data.array = {elem, nullptr};
        return type;
    }
    // Also a new object at each call: `fn(void_)` on both sides of a row is two types that must be
    // compared by result, parameters and variadic flag.
    ZelType* fn(ZelType* ret, const TypeList& params = {}, bool variadic = false) {
        ZelType* type = ctx.create_type(TypeKind::Fn);
        type->data.fn->return_type = ret;
        type->data.fn->params = params;
        type->data.fn->is_variadic = variadic;
        return type;
    }
    // A null `fn_type` is allowed and gives the lambda without a function that one row needs.
    ZelType* lambda(ZelType* fn_type) {
        ZelType* type = ctx.create_type(TypeKind::FnLambda);
        type->data.fn_lambda->fn = fn_type;
        return type;
    }
    // A plain enum is one whose values carry no payload; the flag decides whether casts between
    // its values and integers are possible.
    ZelType* enum_type(bool is_plain) {
        ZelType* type = ctx.create_type(TypeKind::Enum);
        type->data.enum_->is_plain = is_plain;
        return type;
    }
    // `of` may be null, which gives a value that belongs to no enum.
    ZelType* enum_value(ZelType* of) {
        ZelType* type = ctx.create_type(TypeKind::EnumValue);
        type->data.enum_value->enum_type = of;
        return type;
    }
    // Without a `final_type` two instances can be told apart by generic and arguments alone. With
    // one, the resolver can see the concrete type behind the instance.
    ZelType* instance(ZelType* generic, const TypeList& args, ZelType* final_type = nullptr) {
        ZelType* type = ctx.create_type(TypeKind::Subtype);
        type->data.subtype->generic = generic;
        type->data.subtype->args = args;
        type->data.subtype->final_type = final_type;
        return type;
    }

    // The two flags are the expected answers without and with a cast. A conversion allowed
    // implicitly is also allowed explicitly in every row of this file.
    struct Case {
        const char* label;
        ZelType* from;
        ZelType* to;
        bool implicit;
        bool explicit_;
    };
    // A failing row does not stop the others, and its label says which one it was. The implicit
    // question is asked first, so an unbound infer type has no place in a table: the first answer
    // could bind it and change the second.
    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(resolver.can_assign(c.from, c.to, false), c.implicit) << c.label << " (implicit)";
            EXPECT_EQ(resolver.can_assign(c.from, c.to, true), c.explicit_) << c.label << " (explicit)";
        }
    }

    ast::Module* app = nullptr;
    // These have no initialisers and hold nothing usable until `SetUp` has run.
    ZelType *int32, *int64, *uint32, *int8, *float32, *float64, *byte_, *rune, *bool_, *void_, *string, *null_;
    ZelType *a, *b, *iface, *satisfier;
};

TEST_F(AssignabilityTest, NumbersAndBooleans) {
    ZelType* plain = enum_value(enum_type(true));
    ZelType* tagged = enum_value(enum_type(false));
    // Between int32, int64 and uint32 the width decides and the sign does not: int32 and uint32
    // convert both ways, while int64 to int32 needs a cast. A cast does not open everything: a
    // rune never becomes an int8, and a float becomes neither a byte, a rune nor a bool. Enum
    // values turn into integers by a cast, provided that the enum is plain.
    check({
        {"int32 to int64", int32, int64, true, true},
        {"int64 to int32", int64, int32, false, true},
        {"uint32 to int32", uint32, int32, true, true},
        {"int32 to uint32", int32, uint32, true, true},
        {"bool to int8", bool_, int8, true, true},
        {"byte to int8", byte_, int8, true, true},
        {"rune to int8, even in a cast", rune, int8, false, false},
        {"rune to int64", rune, int64, true, true},
        {"float to int", float32, int32, false, true},
        {"pointer to int", ptr(int32), int32, false, true},
        {"plain enum value to int", plain, int32, false, true},
        {"enum value with payloads to int", tagged, int32, false, false},
        {"string to int", string, int32, false, false},

        {"byte to rune", byte_, rune, true, true},
        {"rune to byte", rune, byte_, false, true},
        {"int32 to rune", int32, rune, true, true},
        {"int64 to rune", int64, rune, false, true},
        {"bool to rune", bool_, rune, true, true},
        {"float to rune", float32, rune, false, false},

        {"int to byte", int32, byte_, false, true},
        {"bool to byte", bool_, byte_, false, true},
        {"float to byte", float32, byte_, false, false},

        {"float to float64", float32, float64, true, true},
        {"float64 to float", float64, float32, false, true},
        {"int64 to float", int64, float32, true, true},
        {"byte to float", byte_, float32, true, true},
        {"rune to float", rune, float32, true, true},
        {"bool to float", bool_, float32, true, true},
        {"string to float", string, float32, false, false},

        {"int to bool", int64, bool_, true, true},
        {"byte to bool", byte_, bool_, true, true},
        {"rune to bool", rune, bool_, true, true},
        {"pointer to bool", ptr(int32), bool_, true, true},
        {"optional to bool", opt(int32), bool_, true, true},
        {"float to bool", float32, bool_, false, false},
        {"reference to bool", ref(int32), bool_, false, false},
    });
}

TEST_F(AssignabilityTest, PointerKinds) {
    // The kind rule, with the same element on both sides.
    const TypeKind kinds[] = {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef};
    // [from][to]: 'y' always, 'e' only when explicit, 'n' never.
    const char* matrix[] = {
        "yeee",  // *T
        "yynn",  // &T
        "yyyn",  // &mut T
        "yeey",  // &move T
    };
    // For example, row 1, column 0 is 'y', so `&T` becomes `*T` freely, while row 0, column 1 is
    // 'e', so the way back needs a cast. Row 1, column 2 is 'n': not even a cast makes a shared
    // reference mutable.
    for (size_t from = 0; from < 4; ++from) {
        for (size_t to = 0; to < 4; ++to) {
            const char rule = matrix[from][to];
            SCOPED_TRACE(PRINT_ENUM(kinds[from]) + " to " + PRINT_ENUM(kinds[to]));
            EXPECT_EQ(resolver.can_assign(ptr(int32, kinds[from]), ptr(int32, kinds[to]), false), rule == 'y');
            // Both 'y' and 'e' allow the cast, so 'n' is the one letter that expects a refusal
            // here.
            EXPECT_EQ(resolver.can_assign(ptr(int32, kinds[from]), ptr(int32, kinds[to]), true), rule != 'n');
        }
    }

    ZelType* generic_satisfier = instance(named_struct("G", false), {int32}, satisfier);
    // A cast joins pointers to unrelated types but not references to them. An interface the
    // element meets is reached implicitly from a reference, and from a plain pointer only by a
    // cast. Mutability may be given up on the way to an interface, but not gained.
    check({
        {"null to pointer", null_, ptr(int32), true, true},
        {"null to optional", null_, opt(int32), true, true},
        {"null to reference", null_, ref(int32), false, false},
        {"pointer to void pointer", ptr(int32), ptr(void_), true, true},
        {"void pointer to pointer", ptr(void_), ptr(int32), true, true},
        {"reference to void pointer", ref(int32), ptr(void_), true, true},
        {"pointers to unrelated types", ptr(a), ptr(b), false, true},
        {"pointer to an interface its element meets", ptr(satisfier), ptr(iface), false, true},
        {"reference to a pointer to an interface it meets", ref(satisfier), ptr(iface), true, true},
        {"reference to an interface reference", ref(satisfier), ref(iface), true, true},
        {"mutable reference to an interface reference", mut(satisfier), ref(iface), true, true},
        {"reference to a mutable interface reference", ref(satisfier), mut(iface), false, false},
        {"instance reference to an interface reference", ref(generic_satisfier), ref(iface), true, true},
        {"reference to an interface it does not meet", ref(a), ref(iface), false, false},
        {"references to unrelated types", ref(a), ref(b), false, false},
        {"int to pointer", int32, ptr(int32), false, true},
        {"byte to reference", byte_, ref(int32), false, true},
        {"rune to pointer", rune, ptr(int32), false, true},
        {"bool to pointer", bool_, ptr(int32), false, false},
    });
}

TEST_F(AssignabilityTest, ContainersAndOptionals) {
    // Box and Bag serve merely as two different generics; their instances below have no final
    // type.
    ZelType* generic = named_struct("Box", false);
    ZelType* other_generic = named_struct("Bag", false);
    // Arrays and instances convert part by part under the rule for their elements, so int32 to
    // int64 is free and the reverse needs a cast. Optionals and tuples do not: an int32 fits into
    // an optional int64, but an optional int32 does not. A null type on either side is answered
    // with false.
    check({
        {"array of int32 to array of int64", array_of(int32), array_of(int64), true, true},
        {"array of int64 to array of int32", array_of(int64), array_of(int32), false, true},
        {"span to mutable span", span(int32, false), span(int32, true), false, false},
        {"mutable span to span", span(int32, true), span(int32, false), true, true},
        {"array to span", array_of(int32), span(int32, false), false, false},
        {"value to its optional", int64, opt(int64), true, true},
        {"narrower value to an optional", int32, opt(int64), true, true},
        {"optional to a wider optional", opt(int32), opt(int64), false, false},
        {"instance args widen", instance(generic, {int32}), instance(generic, {int64}), true, true},
        {"instance args narrow", instance(generic, {int64}), instance(generic, {int32}), false, true},
        {"instances of different generics", instance(generic, {int32}), instance(other_generic, {int32}), false,
         false},
        {"different argument counts", instance(generic, {int32}), instance(generic, {int32, int32}), false, false},
        {"same struct", a, a, true, true},
        {"different structs", a, b, false, false},
        {"string literal to string", rctx.system_types.str_lit, string, true, true},
        {"int to string", int32, string, false, false},
        {"anything to any", array_of(int32), rctx.system_types.any, true, true},
        {"never to int", rctx.system_types.never_, int32, true, true},
        {"int to void", int32, void_, false, false},
        {"tuples are only the same type", resolver.get_tuple_type({int32}), resolver.get_tuple_type({int64}), false,
         false},
        {"missing source", nullptr, int32, false, false},
        {"missing target", int32, nullptr, false, false},
    });
}

TEST_F(AssignabilityTest, EnumValues) {
    ZelType* plain = enum_type(true);
    // Just as plain as the first enum, so a refusal between the two rests on their identity and
    // not on their shape.
    ZelType* other = enum_type(true);
    ZelType* tagged = enum_type(false);
    // Two instances of one generic enum share their root.
    ZelType* generic = enum_type(false);
    // `first` and `second` are separate enums that name the same generic. A value of `second` is
    // accepted where the instance ending in `first` is wanted, because that shared root is what is
    // compared.
    ZelType* first = enum_type(false);
    first->data.enum_->resolved_generic = generic;
    ZelType* second = enum_type(false);
    second->data.enum_->resolved_generic = generic;
    ZelType* target_instance = instance(generic, {int32}, first);
    // An instance whose final type is a struct, so the target side of the last row leads to no
    // enum.
    ZelType* struct_instance = instance(a, {int32}, a);
    check({
        {"value of the same enum", enum_value(plain), enum_value(plain), true, true},
        {"value of another enum", enum_value(other), enum_value(plain), false, false},
        {"int to a plain enum value", int32, enum_value(plain), false, true},
        {"int to an enum value with payloads", int32, enum_value(tagged), false, false},
        {"value of another instance of the generic enum", enum_value(second), target_instance, true, true},
        {"value of an unrelated enum to an instance", enum_value(plain), target_instance, false, false},
        {"no enum on either side", enum_value(nullptr), struct_instance, true, true},
    });
}

TEST_F(AssignabilityTest, Functions) {
    ZelType* unit = rctx.system_types.unit;
    // Results follow the direction of the assignment: an int32 result serves where int64 is
    // expected. Parameters go the other way: a function taking `&int32` can stand in for one that
    // is passed `&mut int32`, while the reverse would hand a shared reference to code that wants a
    // mutable one. Lambdas are compared by the function inside them, whichever side they are on.
    check({
        {"void result where unit is expected", fn(void_), fn(unit), true, true},
        {"unit result where void is expected", fn(unit), fn(void_), false, false},
        {"result widens", fn(int32), fn(int64), true, true},
        {"shared parameter where mutable is passed", fn(void_, {ref(int32)}), fn(void_, {mut(int32)}), true, true},
        {"mutable parameter where shared is passed", fn(void_, {mut(int32)}), fn(void_, {ref(int32)}), false, false},
        {"parameter counts differ", fn(void_, {int32}), fn(void_, {int32, int32}), false, false},
        {"variadic against fixed", fn(void_, {int32}, true), fn(void_, {int64}), false, false},
        {"lambda to function", lambda(fn(void_)), fn(unit), true, true},
        {"function to lambda", fn(void_), lambda(fn(unit)), true, true},
        {"lambda to lambda", lambda(fn(int32)), lambda(fn(int64)), true, true},
        {"lambda without function", lambda(nullptr), fn(void_), false, false},
        {"int to function", int32, fn(int32), false, false},
    });
    // Called directly, the function rule must itself answer false for a side that is no function
    // or is null, also when a cast is asked for.
    EXPECT_FALSE(resolver.can_assign_fn(int32, fn(void_), false));
    EXPECT_FALSE(resolver.can_assign_fn(fn(void_), nullptr, true));
}

TEST_F(AssignabilityTest, ThisAndInferStandForTheirTypes) {
    ZelType* this_int = ctx.create_type(TypeKind::This);
    // `This` keeps the type it stands for in the element slot of the pointer data.
    this_int->data.pointer->elem = int32;
    ZelType* bound = ctx.create_type(TypeKind::Infer);
    bound->data.infer.inferred_type = int32;
    check({
        {"This of int32 to int64", this_int, int64, true, true},
        {"int64 to This of int32", int64, this_int, false, true},
        {"bound infer to int64", bound, int64, true, true},
        {"int64 to bound infer", int64, bound, false, true},
    });
}

TEST_F(AssignabilityTest, UnboundInferTakesTheFirstConcreteSource) {
    ZelType* infer = ctx.create_type(TypeKind::Infer);
    // Set by hand, so that the test can see the binding clear it.
    infer->is_placeholder = true;
    ZelType* placeholder = ctx.create_type(TypeKind::Placeholder);
    ZelType* other_infer = ctx.create_type(TypeKind::Infer);

    // Neither source is concrete, so both are refused and must leave the target unbound; otherwise
    // the int32 below would come too late.
    EXPECT_FALSE(resolver.can_assign(placeholder, infer, false));
    EXPECT_FALSE(resolver.can_assign(other_infer, infer, false));
    EXPECT_EQ(infer->data.infer.inferred_type, nullptr);

    // This question has a side effect: the answer is yes because the infer type takes int32 as its
    // binding. The order of the calls in this test matters for that reason.
    EXPECT_TRUE(resolver.can_assign(int32, infer, false));
    EXPECT_EQ(infer->data.infer.inferred_type, int32);
    EXPECT_FALSE(infer->is_placeholder);
    // From now on the binding decides.
    EXPECT_TRUE(resolver.can_assign(bool_, infer, false));
    // These answers are those for int32 as the target: a bool fits, a string does not, and an
    // int64 would need a cast.
    EXPECT_FALSE(resolver.can_assign(string, infer, false));
    EXPECT_FALSE(resolver.can_assign(int64, infer, false));
    // The bool was accepted above without replacing the binding.
    EXPECT_EQ(infer->data.infer.inferred_type, int32);
}

TEST_F(AssignabilityTest, InferBoundInACircleIsRefused) {
    ZelType* first = ctx.create_type(TypeKind::Infer);
    ZelType* second = ctx.create_type(TypeKind::Infer);
    // Each type now names the other, so following the bindings never arrives at a concrete type.
    // The resolver has to notice this and answer no instead of going round forever, with the
    // circle as target and as source.
    first->data.infer.inferred_type = second;
    second->data.infer.inferred_type = first;
    EXPECT_FALSE(resolver.can_assign(int32, first, false));
    EXPECT_FALSE(resolver.can_assign(first, int32, true));
}

}  // namespace
}  // namespace zk::testing
