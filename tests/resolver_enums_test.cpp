/*
 * Checks how the resolver answers questions about enums and how it turns a generic enum plus
 * arguments into a concrete one. A fixture builds enums by hand, in a fixed order: the enum first,
 * then methods on its base value, then variants, since a variant copies the base members present
 * at that moment. The query tests walk from values, pointers and names back to the enum. The
 * instance tests call get_enum_subtype, which hands back a Subtype whose final_type holds the
 * concrete enum or stays null, and compare that enum with the untouched generic. Most expectations
 * are pointer comparisons, so they rely on equal types being one shared object.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "resolver_fixture.h"

namespace zk::testing {
namespace {

// An enum laid out by hand the way the declaration pass lays one out.
struct HandEnum {
    ast::Node* decl = nullptr;
    ZelType* type = nullptr;    // the Enum
    ZelType* symbol = nullptr;  // what the enum's name denotes
    ZelType* base = nullptr;    // the base value type
    TypeList params;            // one placeholder per type parameter

    // Valid once type is set, and it points into the live type, so changes made through it are
    // seen by the resolver.
    ZelTypeEnum* record() const { return type->data.enum_; }
    // Needs base and its resolved_struct, which make_enum attaches after creating the base value.
    // Methods added here reach the variants built later, not those already there.
    ZelTypeStruct* value_struct() const { return base->data.enum_value->resolved_struct->data.struct_; }
};

using Fields = std::vector<std::pair<std::string, ZelType*>>;

// Joins the resolver test environment with the gtest life cycle, so each test gets a fresh
// context, resolver and module and no instance cached by one test can be found by another.
class EnumFixture : public ResolverFixture, public ::testing::Test {
protected:
    // The primitives must be set up before the handles are read from system_types. Fixtures that
    // override SetUp call this one first, because their enums need uint32 and a module.
    void SetUp() override {
        resolver.context_init_primitives();
        int_ = rctx.system_types.int_;
        bool_ = rctx.system_types.bool_;
        uint32 = rctx.system_types.uint32;
        mod = module("app", "shapes");
    }

    // Builds a struct type whose members are all added as fields. It becomes a placeholder as soon
    // as one field type is flagged as one: {"value", T} marks it, while {"r", int} leaves it
    // concrete.
    ZelType* plain_struct(const std::string& display, const Fields& fields) {
        ZelType* s = struct_type(false);
        // The record needs a link back to its type, since it can be reached on its own. The other
        // struct builders in this fixture set the same link.
        s->data.struct_->type = s;
        s->display_name = display;
        for (const auto& [name, type] : fields) {
            // The final true puts the member into the struct's fields list, which add_variant
            // later walks to promote a payload.
            s->data.struct_->add_member(&ctx, name, decl(ast::NodeType::VarDecl, name, mod), type, true);
            if (type && type->is_placeholder) s->is_placeholder = true;
        }
        return s;
    }

    // Makes a value type without a struct; the caller has to attach resolved_struct. It reads the
    // enum's parameters and discriminator right away, so both must be in place before the call, or
    // the value would carry a wrong placeholder flag and a null discriminator type.
    ZelType* value_type(const HandEnum& e, const std::string& name, const std::string& display) {
        ZelType* v = ctx.create_type(TypeKind::EnumValue);
        v->name = name;
        v->display_name = display;
        v->is_placeholder = !e.params.empty();
        v->data.enum_value->enum_type = e.type;
        v->data.enum_value->discriminator_type = e.record()->discriminator;
        return v;
    }

    // Lays out the enum, its header struct, its base value and its name symbol. A null
    // discriminator means uint32. With no type parameters the enum and its values are concrete;
    // with {"T"} they are flagged as placeholders. No base struct is set here; that is left to
    // set_base_struct.
    HandEnum make_enum(const std::string& name, const std::vector<std::string>& type_params = {},
                       ZelType* discriminator = nullptr) {
        HandEnum e;
        e.decl = decl(ast::NodeType::EnumDecl, name, mod);
        e.type = ctx.create_type(TypeKind::Enum);
        e.type->name = name;
        e.type->global_id = mod->global_id() + "." + name;
        ZelTypeEnum* record = e.record();
        record->node = e.decl;
        record->discriminator = discriminator ? discriminator : uint32;
        // Lets get_enum_subtype build concrete enums at once. Tests that need an instance without
        // one lower this status before the lookup.
        record->resolve_status = ResolveStatus::BodiesResolved;
        for (size_t i = 0; i < type_params.size(); i++) {
            // The index is the parameter's position and the declaration is its owner, so the first
            // parameters of two enums both have index 0 yet remain different placeholders.
            ZelType* p = placeholder(static_cast<int64_t>(i), e.decl, type_params[i]);
            e.params.add(p);
            // The record lists a symbol wrapping the placeholder, while params keeps the bare
            // placeholder for use in field and method types.
            record->type_params.add(resolver.create_type_symbol(type_params[i], p));
        }
        e.type->is_placeholder = !e.params.empty();
        record->enum_header_struct = plain_struct(name + ".InternalEnumHeader", {{"__value", record->discriminator}});
        // Comes after the parameter loop and the discriminator assignment because value_type
        // copies from both.
        e.base = value_type(e, name, name);
        e.base->data.enum_value->resolved_struct =
            plain_struct(name + ".BaseEnumValue", {{"__value", record->discriminator}});
        record->base_value_type = e.base;
        // The symbol is made over the base value and then given the enum as its underlying type.
        // The declaration resolves to this symbol, not to the enum, so queries starting from the
        // name have to step through it.
        e.symbol = resolver.create_type_symbol(name, e.base);
        e.symbol->data.type_symbol.underlying_type = e.type;
        e.decl->resolved_type = e.symbol;
        return e;
    }

    // A method of the enum's values; add methods before variants, which copy
    // the base value members.
    ZelStructMember* add_method(HandEnum& e, const std::string& name, ZelType* ret, TypeList params,
                                TypeList own_params = {}, bool with_proto = true) {
        // The definition, the prototype and the member all share one function type, so a copy of
        // the method has to replace the type in three places.
        ast::Node* def = decl(ast::NodeType::FnDef, name, mod);
        ZelType* fn = ctx.create_type(TypeKind::Fn);
        fn->data.fn->return_type = ret;
        fn->data.fn->params = std::move(params);
        fn->data.fn->type_params = std::move(own_params);
        // The receiver is a reference to the base value even when the method is later found on a
        // variant. Concrete enums are expected to keep that rule with their own base value.
        fn->data.fn->container_ref = resolver.get_pointer_type(e.base, TypeKind::Reference);
        // Computed last, because the answer depends on the return type, parameters and receiver
        // set above.
        fn->is_placeholder = resolver.fn_type_has_placeholder(fn);
        def->resolved_type = fn;
        // The two nodes point at each other. Passing false leaves the definition without a
        // prototype, which is how a test gets a method that cannot be copied to an instance.
        if (with_proto) {
            ast::Node* proto = decl(ast::NodeType::FnProto, name, mod);
            proto->resolved_type = fn;
            proto->data.fn_proto->fn_def_node = def;
            def->data.fn_def->fn_proto = proto;
        }
        return e.value_struct()->add_member(&ctx, name, def, fn, false);
    }

    // Creates the variant's value type and a struct of its own for it. For Rgb(r, g, b) that
    // struct holds the base members such as __value, then __data with the payload struct, then r,
    // g and b as shortcuts into __data. A variant without payload gets neither __data nor a
    // variant_struct.
    ZelType* add_variant(HandEnum& e, const std::string& name, const Fields& payload = {}) {
        ast::Node* node = decl(ast::NodeType::EnumVariant, name, mod);
        node->data.enum_variant->parent = e.decl;
        e.decl->data.enum_decl->variants.add(node);
        // The plain name stays short, such as Red, while the display name is qualified, such as
        // Color.Red. Instances later replace both with the qualified instance name.
        ZelType* v = value_type(e, name, *e.type->name + "." + name);

        ZelType* value_struct = struct_type(false);
        value_struct->data.struct_->type = value_struct;
        value_struct->display_name = *e.type->name + ".BaseEnumValue";
        ZelTypeStruct* record = value_struct->data.struct_;
        // The copy shares nodes and types with the base value's members; only the member objects
        // are new. It is a snapshot, so a method added to the base afterwards is absent here.
        for (ZelStructMember* member : e.value_struct()->members) {
            record->add_member(&ctx, member->get_name(), member->node, member->resolved_type, true);
        }
        if (!payload.empty()) {
            ZelType* body = plain_struct(*e.type->name + "." + name, payload);
            v->data.enum_value->variant_struct = body;
            ZelStructMember* data = record->add_member(&ctx, "__data", decl(ast::NodeType::VarDecl, "__data", mod),
                                                       body, true);
            for (ZelStructMember* field : body->data.struct_->fields) {
                // A promoted member shares the field's node and type but is added with false, as
                // it has no storage of its own. parent_member names the __data it lives in and
                // field_index is its place inside the payload struct, not inside the value struct.
                ZelStructMember* promoted =
                    record->add_member(&ctx, field->get_name(), field->node, field->resolved_type, false);
                promoted->parent_member = data;
                promoted->field_index = field->field_index;
            }
        }
        v->data.enum_value->resolved_struct = value_struct;
        // Registered last, when the value type is complete, since this makes the variant reachable
        // by name from the enum.
        e.record()->add_variant(&ctx, name, node, v);
        return v;
    }

    // Gives the enum a base struct with the given fields and one method without parameters. The
    // receiver is a reference to the enum's base value, not to this struct. The enum's base struct
    // pointer is overwritten, so a second call would replace the first struct.
    void set_base_struct(HandEnum& e, const Fields& fields, const std::string& method, ZelType* method_ret) {
        ZelType* s = plain_struct(*e.type->name, fields);
        ast::Node* def = decl(ast::NodeType::FnDef, method, mod);
        ast::Node* proto = decl(ast::NodeType::FnProto, method, mod);
        def->data.fn_def->fn_proto = proto;
        ZelType* fn = ctx.create_type(TypeKind::Fn);
        fn->data.fn->return_type = method_ret;
        fn->data.fn->container_ref = resolver.get_pointer_type(e.base, TypeKind::Reference);
        fn->is_placeholder = resolver.fn_type_has_placeholder(fn);
        def->resolved_type = proto->resolved_type = fn;
        s->data.struct_->add_member(&ctx, method, def, fn, false);
        e.record()->base_struct = s;
    }

    // A generic struct Name<T> with its declaration, as instances need it.
    ZelType* generic_struct(const std::string& name) {
        // Unlike an enum record, the struct record lists the placeholder itself as its type
        // parameter rather than a symbol around it.
        ast::Node* node = decl(ast::NodeType::StructDecl, name, mod);
        ZelType* s = struct_type(false, node);
        s->name = name;
        s->global_id = mod->global_id() + "." + name;
        s->data.struct_->type = s;
        s->data.struct_->global_id = s->global_id;
        s->data.struct_->type_params.add(placeholder(0, node, "T"));
        node->resolved_type = resolver.create_type_symbol(name, s);
        return s;
    }

    // A hand-made instance chain Wrap<Wrap<...<int>>> of the given depth.
    ZelType* nested_instance(ZelType* generic, int depth) {
        // Depth 0 gives plain int; depth 2 gives Wrap#1 around Wrap#0 around int. The links are
        // created directly instead of through the resolver, so no Wrap is instantiated and the
        // nesting limit meets just the enum lookup. The ids depend on the level alone, so chains
        // of different depth have different outermost ids.
        ZelType* arg = int_;
        for (int i = 0; i < depth; i++) {
            ZelType* instance = ctx.create_type(TypeKind::Subtype);
            instance->data.subtype->generic = generic;
            instance->data.subtype->args = {arg};
            instance->global_id = "Wrap#" + std::to_string(i);
            arg = instance;
        }
        return arg;
    }

    // Tests compare the result with ==, so they depend on get_pointer_type returning the same type
    // for the same element and kind.
    ZelType* ptr(ZelType* elem, TypeKind kind = TypeKind::Pointer) { return resolver.get_pointer_type(elem, kind); }

    // Null while the instance has no concrete enum. Pass a Subtype only, because the subtype data
    // is read without a check of the kind.
    ZelType* concrete(ZelType* instance) { return instance->data.subtype->final_type; }

    ZelType* int_ = nullptr;
    ZelType* bool_ = nullptr;
    ZelType* uint32 = nullptr;
    // The helpers put their declarations here and take the id prefix from it. A fixture wanting
    // another module has to replace it before building anything.
    ast::Module* mod = nullptr;
};

// ---- Queries on a declared enum --------------------------------------------

class EnumQueryTest : public EnumFixture {
protected:
    // Color is not generic and has one variant without payload and one with three fields. Point is
    // a bare struct that stands for a type unrelated to any enum.
    void SetUp() override {
        EnumFixture::SetUp();
        color = make_enum("Color");
        red = add_variant(color, "Red");
        rgb = add_variant(color, "Rgb", {{"r", int_}, {"g", int_}, {"b", int_}});
        point = struct_type(false);
        point->name = "Point";
    }

    HandEnum color;
    ZelType* red = nullptr;
    ZelType* rgb = nullptr;
    ZelType* point = nullptr;
};

// Runs both lookups over each way of wrapping an enum. Wrappers may be stacked, as in a pointer to
// an optional, and a wrapper with no element must give null instead of being followed.
TEST_F(EnumQueryTest, EnumBehindATypeFollowsNamesValuesPointersAndThis) {
    ZelType* this_value = ctx.create_type(TypeKind::This);
    this_value->data.pointer->elem = color.base;
    ZelType* this_of_this = ctx.create_type(TypeKind::This);
    this_of_this->data.pointer->elem = this_value;
    ZelType* bare_this = ctx.create_type(TypeKind::This);
    ZelType* generic_box = generic_struct("Box");
    // This instance is marked as built, but its final type is a struct. Stepping through an
    // instance must therefore still check what it arrives at.
    ZelType* built_box = ctx.create_type(TypeKind::Subtype);
    built_box->data.subtype->generic = generic_box;
    built_box->data.subtype->final_type = point;

    struct Case {
        const char* what;
        ZelType* type;
        ZelType* expected;
    };
    std::vector<Case> cases = {
        {"the enum", color.type, color.type},
        {"its name", color.symbol, color.type},
        {"its base value", color.base, color.type},
        {"a variant value", rgb, color.type},
        {"pointer", ptr(red), color.type},
        {"reference", ptr(red, TypeKind::Reference), color.type},
        {"mutable reference", ptr(rgb, TypeKind::MutRef), color.type},
        {"move reference", ptr(color.base, TypeKind::MoveRef), color.type},
        {"optional", ptr(color.base, TypeKind::Optional), color.type},
        {"pointer to an optional", ptr(ptr(color.base, TypeKind::Optional)), color.type},
        {"This in a method", this_value, color.type},
        {"This over This", this_of_this, color.type},
        {"This without target", bare_this, nullptr},
        {"struct", point, nullptr},
        {"int", int_, nullptr},
        {"pointer to int", ptr(int_), nullptr},
        {"optional kind without element", rctx.system_types.optional, nullptr},
        {"instance of a generic struct", built_box, nullptr},
        {"null", nullptr, nullptr},
    };
    // Both functions share one expected value because Color has no generic behind it. They part
    // for instances, where get_enum_type gives the concrete enum and get_enum_root the generic.
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.get_enum_type(c.type), c.expected) << c.what;
        EXPECT_EQ(resolver.get_enum_root(c.type), c.expected) << c.what;
    }
}

// A walk that followed symbols without a stop would never return here. The enum lookup gives up
// with null, while the comparator lookup strips the reference and returns A, the symbol at which
// it entered the cycle.
TEST_F(EnumQueryTest, CyclicTypeSymbolsEndTheWalk) {
    ZelType* a = resolver.create_type_symbol("A", int_);
    ZelType* b = resolver.create_type_symbol("B", a);
    // B was made over A, so pointing A at B closes the loop and int can no longer be reached from
    // either.
    a->data.type_symbol.underlying_type = b;
    EXPECT_EQ(resolver.get_enum_type(a), nullptr);
    EXPECT_EQ(resolver.resolve_comparator(ptr(a, TypeKind::Reference), nullptr), a);
}

// Enum values compare as their discriminator, and pointers, references and This are stripped
// first. Optionals are the exception: one around an enum value still yields uint32, but one around
// int is returned as it is.
TEST_F(EnumQueryTest, ValuesCompareByTheDiscriminatorType) {
    HandEnum small = make_enum("Small", {}, rctx.system_types.uint8);
    ZelType* this_point = ctx.create_type(TypeKind::This);
    this_point->data.pointer->elem = point;
    ZelType* bare_this = ctx.create_type(TypeKind::This);
    // Kept in a variable since it is both the input and the expected result of its case.
    ZelType* optional_int = ptr(int_, TypeKind::Optional);

    struct Case {
        const char* what;
        ZelType* type;
        ZelType* expected;
    };
    // Stripping goes through several levels, so a pointer to a pointer to int gives int. Small
    // declares uint8, which shows that the type is read from the enum rather than assumed to be
    // uint32. A pointer without an element gives null, but a This without a target comes back
    // unchanged.
    std::vector<Case> cases = {
        {"base value", color.base, uint32},
        {"variant value", rgb, uint32},
        {"the enum's name", color.symbol, uint32},
        {"declared discriminator", small.base, rctx.system_types.uint8},
        {"pointer to a value", ptr(red), uint32},
        {"reference to a value", ptr(red, TypeKind::Reference), uint32},
        {"optional value", ptr(red, TypeKind::Optional), uint32},
        {"reference to a struct", ptr(point, TypeKind::Reference), point},
        {"move reference to int", ptr(int_, TypeKind::MoveRef), int_},
        {"pointer to a pointer to int", ptr(ptr(int_)), int_},
        {"optional int stays", optional_int, optional_int},
        {"This over a struct", this_point, point},
        {"This without target stays", bare_this, bare_this},
        {"int", int_, int_},
        {"pointer kind without element", ctx.create_type(TypeKind::Pointer), nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.resolve_comparator(c.type, nullptr), c.expected) << c.what;
}

// The expected type only has to lead to the enum. A reference to a Red value can therefore find
// its sibling Rgb, while an unknown name, a struct or null finds nothing.
TEST_F(EnumQueryTest, ExpectedVariantsAreLookedUpInTheEnumBehindTheType) {
    ZelEnumVariant* found = resolver.find_expected_enum_variant("Rgb", ptr(red, TypeKind::Reference));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->resolved_type, rgb);
    EXPECT_EQ(resolver.find_expected_enum_variant("Blue", color.type), nullptr);
    EXPECT_EQ(resolver.find_expected_enum_variant("Red", point), nullptr);
    EXPECT_EQ(resolver.find_expected_enum_variant("Red", nullptr), nullptr);

    // Through the expected type when it names the enum, else the variant's own.
    ZelEnumVariant* red_variant = color.record()->find_member("Red");
    EXPECT_EQ(resolver.resolve_expected_enum_variant_type(red_variant, color.type), red);
    EXPECT_EQ(resolver.resolve_expected_enum_variant_type(red_variant, int_), red);
    // A null variant gives null even though the expected type names an enum, so callers can pass
    // on a failed lookup.
    EXPECT_EQ(resolver.resolve_expected_enum_variant_type(nullptr, color.type), nullptr);
}

// The owner must be the enum itself or a This over it. References and values are refused here,
// although get_enum_type would look through them.
TEST_F(EnumQueryTest, VariantTypesOfAnEnumOwner) {
    ZelType* this_enum = ctx.create_type(TypeKind::This);
    this_enum->data.pointer->elem = color.type;
    ZelType* bare_this = ctx.create_type(TypeKind::This);
    ZelEnumVariant* rgb_variant = color.record()->find_member("Rgb");

    struct Case {
        const char* what;
        ZelType* owner;
        const char* name;
        ZelType* expected;
        ZelEnumVariant* expected_member;
    };
    std::vector<Case> cases = {
        {"the enum", color.type, "Rgb", rgb, rgb_variant},
        {"This over the enum", this_enum, "Rgb", rgb, rgb_variant},
        {"unknown variant", color.type, "Blue", nullptr, nullptr},
        {"reference to the enum", ptr(color.type, TypeKind::Reference), "Rgb", nullptr, nullptr},
        {"a value of the enum", color.base, "Rgb", nullptr, nullptr},
        {"This without target", bare_this, "Rgb", nullptr, nullptr},
        {"struct", point, "Rgb", nullptr, nullptr},
        {"null", nullptr, "Rgb", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Starting with a real variant makes a miss visible: if a failed lookup left the output
        // alone, Red would still be there and the comparison with null would fail.
        ZelEnumVariant* member = color.record()->find_member("Red");  // cleared by every call
        EXPECT_EQ(resolver.resolve_enum_member_type(c.owner, c.name, &member), c.expected) << c.what;
        EXPECT_EQ(member, c.expected_member) << c.what;
    }
    // The output pointer is optional; the type is returned without it.
    EXPECT_EQ(resolver.resolve_enum_member_type(color.type, "Red", nullptr), red);
}

// For Rgb the result is r, g and b in declared order, without __value or __data, although the
// value struct holds those too.
TEST_F(EnumQueryTest, PayloadFieldsAreTheValueStructMembersNamedLikeThePayload) {
    array<ZelStructMember*> fields = resolver.get_enum_payload_fields(rgb);
    ZelTypeStruct* value_struct = rgb->data.enum_value->resolved_struct->data.struct_;
    ASSERT_EQ(fields.size(), 3u);
    const char* names[] = {"r", "g", "b"};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(fields[i], value_struct->find_member(names[i])) << names[i];
        // The promoted member of the value, not the payload struct's own field.
        EXPECT_NE(fields[i]->parent_member, nullptr) << names[i];
    }
    // Types with no payload give an empty list, null included. The cast is needed because the
    // elements of a braced list in a range-for must have one type, and a bare nullptr has another.
    for (ZelType* type : {red, color.base, int_, static_cast<ZelType*>(nullptr)}) {
        EXPECT_TRUE(resolver.get_enum_payload_fields(type).empty());
    }
}

// The member is looked up by name in the enum that the value itself belongs to. The variant passed
// in supplies just the name, even when it comes from another enum.
TEST_F(EnumQueryTest, ValueMembersFollowTheirOwnEnum) {
    HandEnum other = make_enum("Other");
    ZelType* other_red = add_variant(other, "Red");
    ZelType* other_only = add_variant(other, "Only");
    ZelEnumVariant* color_red = color.record()->find_member("Red");

    // A copy of Color's Red value pointed at Other's variant comes back to Color's.
    ZelType* value = ctx.create_type(TypeKind::EnumValue);
    // The clone goes from red into value, so value starts out belonging to Color.
    red->clone(value);
    resolver.update_enum_value_member(value, other_red->data.enum_value->member);
    EXPECT_EQ(value->data.enum_value->member, color_red);

    // No variant of that name: unchanged.
    resolver.update_enum_value_member(value, other_only->data.enum_value->member);
    EXPECT_EQ(value->data.enum_value->member, color_red);

    // Not an enum parent, not an enum value, no variant: nothing happens.
    ZelType* instance = ctx.create_type(TypeKind::Subtype);
    // The parent is now an instance with no generic, so there is no enum to search and the member
    // must stay as it was.
    value->data.enum_value->enum_type = instance;
    resolver.update_enum_value_member(value, other_red->data.enum_value->member);
    EXPECT_EQ(value->data.enum_value->member, color_red);
    // These calls have no expectation of their own; they pass when null and non-enum arguments are
    // ignored without a crash.
    resolver.update_enum_value_member(value, nullptr);
    resolver.update_enum_value_member(int_, color_red);
    resolver.update_enum_value_member(nullptr, color_red);
}

// An enum counts as a placeholder through its flag or through its type parameters. Other kinds of
// type are judged by the flag alone, as the placeholder struct shows.
TEST_F(EnumQueryTest, PlaceholderEnumsAndValues) {
    HandEnum generic = make_enum("Opt", {"T"});
    HandEnum unflagged = make_enum("Res", {"T"});
    unflagged.type->is_placeholder = false;  // its parameters still decide
    ZelType* placeholder_struct = struct_type(false);
    placeholder_struct->is_placeholder = true;
    ZelType* concrete_params = ctx.create_type(TypeKind::Enum);
    // One parameter is a symbol for int and the other is null. Neither is a placeholder, so the
    // answer is false, and the null entry must not be dereferenced.
    concrete_params->data.enum_->type_params = {resolver.create_type_symbol("I", int_), nullptr};

    struct Case {
        const char* what;
        ZelType* type;
        bool expected;
    };
    std::vector<Case> cases = {
        {"declared enum", color.type, false},
        {"generic enum", generic.type, true},
        {"generic enum without the flag", unflagged.type, true},
        {"enum with concrete parameters", concrete_params, false},
        {"placeholder struct", placeholder_struct, true},
        {"int", int_, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.is_enum_value_placeholder(c.type), c.expected) << c.what;
}

// The result is the same pointer that went in. That includes an instance whose generic is a
// struct, so being a Subtype is not enough to be replaced.
TEST_F(EnumQueryTest, ParentTypesOtherThanInstancesStayAsTheyAre) {
    ZelType* box_instance = ctx.create_type(TypeKind::Subtype);
    box_instance->data.subtype->generic = generic_struct("Box");
    for (ZelType* type : {color.type, color.base, int_, box_instance, static_cast<ZelType*>(nullptr)}) {
        EXPECT_EQ(resolver.resolve_enum_value_parent_type(type), type);
    }
}

// ---- Instances of a generic enum ----------------------------------------------

// enum Opt<T> { Some(value: T), None } with methods on its values, one of
// them generic, one an intrinsic, and a base struct.
class EnumInstanceTest : public EnumFixture {
protected:
    // The order matters: the new module comes before the enum so that ids start with app.opts, and
    // the three methods come before the variants so that Some and None carry them.
    void SetUp() override {
        EnumFixture::SetUp();
        mod = module("app", "opts");
        opt = make_enum("Opt", {"T"});
        T = opt.params[0];
        get = add_method(opt, "get", T, {});
        ast::Node* map_node_owner = decl(ast::NodeType::FnDef, "map", mod);
        // U has index 0 just as T does, but a different declaration owns it. Replacing T by int
        // must leave U alone, and a substitution that went by index would bind both.
        U = placeholder(0, map_node_owner, "U");
        map = add_method(opt, "map", U, {T, U}, {U});
        eq = add_method(opt, "eq", bool_, {ptr(opt.base, TypeKind::Reference)});
        // The symbol is set on the member and the member is entered in the table by hand. A
        // concrete enum has to reproduce both, with the table pointing at its own copy.
        eq->symbol = IntrinsicSymbol::Eq;
        opt.value_struct()->member_intrinsics[IntrinsicSymbol::Eq] = eq;
        some = add_variant(opt, "Some", {{"value", T}});
        none = add_variant(opt, "None");
        // T appears in a field and in a return type, so substitution is exercised on both sides of
        // the base struct.
        set_base_struct(opt, {{"count", T}}, "size", T);
    }

    // These handles belong to the generic. The tests use them as the expected source of each copy
    // and to confirm that building an instance did not change them.
    HandEnum opt;
    ZelType* T = nullptr;
    ZelType* U = nullptr;
    ZelStructMember* get = nullptr;
    ZelStructMember* map = nullptr;
    ZelStructMember* eq = nullptr;
    ZelType* some = nullptr;
    ZelType* none = nullptr;
};

// Equal arguments must give the very same instance, or types written in two places would not
// compare equal.
TEST_F(EnumInstanceTest, EqualArgumentsGiveOneInstanceWithOneConcreteEnum) {
    ZelType* first = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* second = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* other = resolver.get_enum_subtype(opt.type, {bool_});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(first->global_id, "app.opts.Opt<int>");
    EXPECT_EQ(first->data.subtype->generic, opt.type);
    EXPECT_EQ(first->data.subtype->root_node, opt.decl);
    EXPECT_FALSE(first->is_placeholder);
    // Three lookups leave two entries, one for int and one for bool; the repeated int lookup adds
    // none.
    ASSERT_EQ(opt.record()->subtypes.size(), 2u);

    ZelType* built = concrete(first);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->kind, TypeKind::Enum);
    EXPECT_EQ(concrete(second), built);
    EXPECT_NE(concrete(other), built);

    // The instance is recorded with its parameter bound to the argument.
    const TypeEnvEntry* entry = rctx.generics.struct_envs.get("app.opts.Opt<int>");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->subtype, first);
    EXPECT_EQ(entry->generic_type, opt.type);
    const auto* bound = entry->subs.get(T);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(*bound, int_);
}

TEST_F(EnumInstanceTest, ConcreteEnumIsNamedByTheInstanceAndNumbersItsVariantsFromOne) {
    // The generic's variants are numbered by the time instances are built.
    opt.record()->variants[0]->value = 0;
    // The 7 breaks the sequence on purpose: numbering by position would give None a 1, so only a
    // copied value passes. The index is a separate number and runs 1, 2.
    opt.record()->variants[1]->value = 7;
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* built = concrete(instance);
    ASSERT_NE(built, nullptr);
    ZelTypeEnum* record = built->data.enum_;
    EXPECT_EQ(built->name, "app.opts.Opt<int>");
    EXPECT_EQ(built->display_name, "app.opts.Opt<int>");
    EXPECT_EQ(built->global_id, "app.opts.Opt<int>");
    EXPECT_EQ(record->resolved_generic, opt.type);
    EXPECT_EQ(record->node, opt.decl);
    EXPECT_EQ(record->discriminator, uint32);
    // The header struct holds nothing but the discriminator, which does not depend on T, so the
    // instance shares the generic's struct.
    EXPECT_EQ(record->enum_header_struct, opt.record()->enum_header_struct);
    EXPECT_TRUE(record->type_params.empty());
    EXPECT_FALSE(built->is_placeholder);

    // The base value takes the name of the instance, not the short Opt, and must point to the
    // concrete enum so that lookups starting at a value do not end at the generic.
    ZelType* base = record->base_value_type;
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->name, "app.opts.Opt<int>");
    EXPECT_EQ(base->global_id, "app.opts.Opt<int>");
    EXPECT_EQ(base->data.enum_value->enum_type, built);
    EXPECT_FALSE(base->is_placeholder);

    const char* names[] = {"Some", "None"};
    ZelType* generic_types[] = {some, none};
    ASSERT_EQ(record->variants.size(), 2u);
    for (int i = 0; i < 2; i++) {
        ZelEnumVariant* variant = record->variants[static_cast<size_t>(i)];
        ZelEnumVariant* generic_variant = opt.record()->find_member(names[i]);
        EXPECT_EQ(variant->name, names[i]);
        EXPECT_EQ(variant->index, i + 1);
        EXPECT_EQ(variant->value, generic_variant->value);
        // Back links have to lead to the new record. One still pointing at the generic would send
        // later lookups to unsubstituted types.
        EXPECT_EQ(variant->enum_, record);
        EXPECT_EQ(record->find_member(names[i]), variant);
        // The declaration stays the generic's, and so does its link.
        EXPECT_EQ(variant->node, generic_variant->node);
        EXPECT_EQ(variant->node->data.enum_variant->resolved_enum_variant, generic_variant);

        ZelType* value = variant->resolved_type;
        ASSERT_NE(value, nullptr);
        // A reused value type would need its name and parent changed in place, which would damage
        // the generic and every other instance.
        EXPECT_NE(value, generic_types[i]);
        std::string expected = std::string("app.opts.Opt<int>.") + names[i];
        EXPECT_EQ(value->name, expected);
        EXPECT_EQ(value->display_name, expected);
        EXPECT_EQ(value->global_id, expected);
        EXPECT_FALSE(value->is_placeholder);
        EXPECT_EQ(value->data.enum_value->enum_type, built);
        EXPECT_EQ(value->data.enum_value->member, variant);
    }

    // The generic's own types are untouched.
    EXPECT_EQ(some->name, "Some");
    EXPECT_EQ(some->data.enum_value->enum_type, opt.type);
    EXPECT_EQ(opt.base->name, "Opt");
}

// T becomes int in three structs: the payload, the value struct with its promoted field, and the
// base struct. They are separate objects, so each one is checked.
TEST_F(EnumInstanceTest, PayloadAndBaseStructAreSubstituted) {
    ZelType* built = concrete(resolver.get_enum_subtype(opt.type, {int_}));
    ASSERT_NE(built, nullptr);
    ZelType* some_int = built->data.enum_->find_member("Some")->resolved_type;

    ZelType* payload = some_int->data.enum_value->variant_struct;
    ASSERT_NE(payload, nullptr);
    ZelStructMember* value_field = payload->data.struct_->find_member("value");
    ASSERT_NE(value_field, nullptr);
    EXPECT_EQ(value_field->resolved_type, int_);

    array<ZelStructMember*> fields = resolver.get_enum_payload_fields(some_int);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->resolved_type, int_);
    EXPECT_EQ(fields[0], some_int->data.enum_value->resolved_struct->data.struct_->find_member("value"));

    ZelType* base_struct = built->data.enum_->base_struct;
    ASSERT_NE(base_struct, nullptr);
    EXPECT_NE(base_struct, opt.record()->base_struct);
    ZelTypeStruct* record = base_struct->data.struct_;
    ASSERT_EQ(record->fields.size(), 1u);
    EXPECT_EQ(record->fields[0]->get_name(), "count");
    EXPECT_EQ(record->fields[0]->resolved_type, int_);
    ZelStructMember* size = record->find_member("size");
    ASSERT_NE(size, nullptr);
    // Methods are numbered apart from fields: size follows count in the struct and still has index
    // 0.
    EXPECT_EQ(size->method_index, 0);
    EXPECT_EQ(size->resolved_type->data.fn->return_type, int_);
    // The generic's base struct keeps its own members.
    EXPECT_EQ(opt.record()->base_struct->data.struct_->find_member("count")->resolved_type, T);
}

// Copies are needed per value struct, because each has to have its own declaration with concrete
// types. The receiver is the same for all three: a reference to the instance's base value.
TEST_F(EnumInstanceTest, MethodsAreCopiedWithTheBaseValueAsContainer) {
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* built = concrete(instance);
    ASSERT_NE(built, nullptr);
    ZelType* base = built->data.enum_->base_value_type;
    // Obtained separately and compared by pointer with each copy's receiver, which works because
    // pointer types are shared.
    ZelType* container = ptr(base, TypeKind::Reference);

    struct Owner {
        const char* what;
        ZelTypeStruct* record;
    };
    std::vector<Owner> owners = {
        {"base value", base->data.enum_value->resolved_struct->data.struct_},
        {"Some", built->data.enum_->find_member("Some")->resolved_type->data.enum_value->resolved_struct->data.struct_},
        {"None", built->data.enum_->find_member("None")->resolved_type->data.enum_value->resolved_struct->data.struct_},
    };
    array<ast::Node*> copies;
    for (const Owner& owner : owners) {
        ZelStructMember* copy = owner.record->find_member("get");
        ASSERT_NE(copy, nullptr) << owner.what;
        ASSERT_EQ(copy->resolved_type->kind, TypeKind::Fn) << owner.what;
        // The copies number their methods as the generic does.
        EXPECT_EQ(copy->method_index, get->method_index) << owner.what;
        const ZelTypeFn* fn = copy->resolved_type->data.fn;
        EXPECT_EQ(fn->container_ref, container) << owner.what;
        EXPECT_EQ(fn->return_type, int_) << owner.what;
        EXPECT_FALSE(copy->resolved_type->is_placeholder) << owner.what;

        ast::Node* node = copy->node;
        ASSERT_NE(node, get->node) << owner.what;
        EXPECT_EQ(node->type, ast::NodeType::FnDef) << owner.what;
        EXPECT_EQ(node->name, "get") << owner.what;
        EXPECT_EQ(node->module, mod) << owner.what;
        EXPECT_EQ(node->resolved_type, copy->resolved_type) << owner.what;
        EXPECT_TRUE(node->data.fn_def->is_generated) << owner.what;
        // The link back to the generic's definition lets a generated node be traced to its source,
        // while is_generated marks it as not written by the user.
        EXPECT_EQ(node->root_node, get->node) << owner.what;
        ast::Node* proto = node->data.fn_def->fn_proto;
        ASSERT_NE(proto, nullptr) << owner.what;
        // The prototype must be new as well. A shared one would need to hold the types of the
        // generic and of the instance at once.
        EXPECT_NE(proto, get->node->data.fn_def->fn_proto) << owner.what;
        EXPECT_EQ(proto->resolved_type, copy->resolved_type) << owner.what;
        EXPECT_EQ(proto->data.fn_proto->fn_def_node, node) << owner.what;
        copies.add(node);

        // A generic method keeps its own type parameter.
        ZelStructMember* map_copy = owner.record->find_member("map");
        ASSERT_NE(map_copy, nullptr) << owner.what;
        const ZelTypeFn* map_fn = map_copy->resolved_type->data.fn;
        EXPECT_EQ(map_fn->return_type, U) << owner.what;
        ASSERT_EQ(map_fn->params.size(), 2u) << owner.what;
        // For map(T, U) the copy reads (int, U): T belongs to the enum and is bound, while U stays
        // open until the method is called. The function type therefore remains a placeholder even
        // though the enum is concrete.
        EXPECT_EQ(map_fn->params[0], int_) << owner.what;
        EXPECT_EQ(map_fn->params[1], U) << owner.what;
        EXPECT_TRUE(map_copy->resolved_type->is_placeholder) << owner.what;

        // The intrinsic goes with the copy.
        ZelStructMember* eq_copy = owner.record->find_member("eq");
        ASSERT_NE(eq_copy, nullptr) << owner.what;
        EXPECT_EQ(eq_copy->symbol, IntrinsicSymbol::Eq) << owner.what;
        ZelStructMember** entered = owner.record->member_intrinsics.get(IntrinsicSymbol::Eq);
        ASSERT_NE(entered, nullptr) << owner.what;
        // The table must hold this struct's own copy; an entry left on the generic's member would
        // pick a function with unsubstituted types.
        EXPECT_EQ(*entered, eq_copy) << owner.what;
    }
    // The base value and Some each own a separate node, even though the two methods have equal
    // types.
    EXPECT_NE(copies[0], copies[1]);

    // The generic's methods keep their types.
    EXPECT_EQ(get->resolved_type->data.fn->return_type, T);
    EXPECT_EQ(opt.value_struct()->find_member("get"), get);
}

// Opt<T> is what the name means inside the generic's own body. It is cached like other instances,
// but it has no concrete enum and no entry in struct_envs, even after a second lookup.
TEST_F(EnumInstanceTest, InstanceWithPlaceholderArgumentsIsNeverBuilt) {
    ZelType* inside = resolver.get_enum_subtype(opt.type, {T});
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(inside->is_placeholder);
    EXPECT_EQ(concrete(inside), nullptr);
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, {T}), inside);
    EXPECT_EQ(concrete(inside), nullptr);
    EXPECT_EQ(rctx.generics.struct_envs.get(inside->global_id), nullptr);

    // Its parent type is itself; its variants are seen through it.
    EXPECT_EQ(resolver.resolve_enum_value_parent_type(inside), inside);
    ZelEnumVariant* member = nullptr;
    // The variant member is the generic's, but the type is a new value whose parent is this
    // instance. Changing the generic's Some instead would leak the instance into other uses, which
    // the last line of the test rules out.
    ZelType* seen = resolver.resolve_enum_member_type(inside, "Some", &member);
    EXPECT_EQ(member, opt.record()->find_member("Some"));
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->kind, TypeKind::EnumValue);
    EXPECT_NE(seen, some);
    EXPECT_EQ(seen->data.enum_value->enum_type, inside);
    EXPECT_TRUE(seen->is_placeholder);
    EXPECT_EQ(some->data.enum_value->enum_type, opt.type);
}

// Once the concrete enum exists, lookups through the instance return its own variants and no new
// value type is made.
TEST_F(EnumInstanceTest, VariantsOfABuiltInstanceComeFromItsConcreteEnum) {
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* built = concrete(instance);
    ASSERT_NE(built, nullptr);
    ZelEnumVariant* member = nullptr;
    ZelType* seen = resolver.resolve_enum_member_type(instance, "Some", &member);
    EXPECT_EQ(member, built->data.enum_->find_member("Some"));
    EXPECT_EQ(seen, member->resolved_type);
    EXPECT_EQ(seen->data.enum_value->enum_type, built);
    // The output still holds Some from the call before, so the null check after this proves that a
    // miss clears it.
    EXPECT_EQ(resolver.resolve_enum_member_type(instance, "Other", &member), nullptr);
    EXPECT_EQ(member, nullptr);

    EXPECT_EQ(resolver.get_enum_type(instance), built);
    EXPECT_EQ(resolver.get_enum_type(ptr(instance, TypeKind::Reference)), built);
    EXPECT_EQ(resolver.get_enum_root(instance), opt.type);
    EXPECT_EQ(resolver.get_enum_root(seen), opt.type);
    EXPECT_EQ(resolver.resolve_enum_value_parent_type(instance), built);
    EXPECT_EQ(resolver.resolve_comparator(seen, nullptr), uint32);
    // The variant passed in is the generic's, yet the result is the concrete Some, because the
    // expected instance takes precedence.
    EXPECT_EQ(resolver.resolve_expected_enum_variant_type(opt.record()->find_member("Some"), instance), seen);
}

// Before that stage the lookup still creates and records the instance, so types can refer to it
// early. A later lookup fills in the same object, and those earlier references then see the
// concrete enum.
TEST_F(EnumInstanceTest, InstanceIsBuiltOnceTheGenericsBodiesAreResolved) {
    opt.record()->resolve_status = ResolveStatus::EmbedsResolved;
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    EXPECT_EQ(concrete(instance), nullptr);
    EXPECT_NE(rctx.generics.struct_envs.get("app.opts.Opt<int>"), nullptr);

    opt.record()->resolve_status = ResolveStatus::Done;
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, {int_}), instance);
    ASSERT_NE(concrete(instance), nullptr);
    EXPECT_EQ(concrete(instance)->data.enum_->variants.size(), 2u);
}

// The number of variants decides whether a concrete enum is current: 2 against 2 keeps it, 2
// against 3 replaces it. The instance stays the same object, but a pointer taken from its
// final_type before the change no longer leads to the current enum.
TEST_F(EnumInstanceTest, ConcreteEnumIsRebuiltWhenTheGenericGainsAVariant) {
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* first = concrete(instance);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, {int_}), instance);
    EXPECT_EQ(concrete(instance), first);  // not rebuilt while the counts agree

    add_variant(opt, "Many", {{"items", T}, {"count", int_}});
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, {int_}), instance);
    ZelType* second = concrete(instance);
    ASSERT_NE(second, first);
    ASSERT_EQ(second->data.enum_->variants.size(), 3u);
    ZelEnumVariant* many = second->data.enum_->variants[2];
    EXPECT_EQ(many->index, 3);
    EXPECT_EQ(many->resolved_type->name, "app.opts.Opt<int>.Many");
}

TEST_F(EnumInstanceTest, MethodsWithoutPrototypeOrTypeAndVariantsWithoutTypeAreNotCopied) {
    ZelStructMember* no_proto = add_method(opt, "no_proto", T, {}, {}, false);
    ZelStructMember* no_type = add_method(opt, "no_type", T, {});
    // Cleared after add_method, which has already given the nodes a type. Later, created below,
    // copies the base members and so receives this untyped member too; Some and None were made
    // before and do not.
    no_type->resolved_type = nullptr;
    ZelEnumVariant* untyped = ctx.create_enum_member();
    untyped->name = "Untyped";
    untyped->node = decl(ast::NodeType::EnumVariant, "Untyped", mod);
    // Entered by hand, since the helper always makes a value type. The list, the index and the
    // name table must agree: Some is 1, None 2, Untyped 3, and Later then becomes 4.
    opt.record()->variants.add(untyped);
    untyped->index = 3;
    opt.record()->variant_table["Untyped"] = untyped;
    add_variant(opt, "Later", {{"value", T}});

    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ZelType* built = concrete(instance);
    ASSERT_NE(built, nullptr);
    // The untyped variant keeps its place, so the later ones keep their index.
    ASSERT_EQ(built->data.enum_->variants.size(), 4u);
    ZelEnumVariant* kept_variant = built->data.enum_->find_member("Untyped");
    ASSERT_NE(kept_variant, nullptr);
    EXPECT_EQ(kept_variant->index, 3);
    EXPECT_EQ(kept_variant->resolved_type, nullptr);
    EXPECT_EQ(built->data.enum_->find_member("Later")->index, 4);
    EXPECT_EQ(built->data.enum_->find_member("Later")->resolved_type->name, "app.opts.Opt<int>.Later");

    // What cannot be copied stays as the generic declared it.
    ZelTypeStruct* value_struct = built->data.enum_->base_value_type->data.enum_value->resolved_struct->data.struct_;
    ZelStructMember* kept = value_struct->find_member("no_proto");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->node, no_proto->node);
    ZelStructMember* copied = value_struct->find_member("get");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied->node, get->node);

    // Complete as it is: the next lookup does not build it again.
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, {int_}), instance);
    // The untyped variant is counted in both enums, 4 against 4. Had it been dropped, the counts
    // would never match and each lookup would build the enum anew.
    EXPECT_EQ(concrete(instance), built);
}

// Each copied method needs its own record, so that its body can be resolved later with T bound to
// int. A copy on a variant and one in the base struct are recorded just like those on the base
// value.
TEST_F(EnumInstanceTest, CopiedMethodsAreRecordedAsFunctionInstances) {
    ZelType* built = concrete(resolver.get_enum_subtype(opt.type, {int_}));
    ASSERT_NE(built, nullptr);
    ZelTypeEnum* record = built->data.enum_;
    struct Copy {
        const char* what;
        ZelStructMember* member;
        ast::Node* generic_node;
    };
    auto value_struct = [](ZelType* value) { return value->data.enum_value->resolved_struct->data.struct_; };
    std::vector<Copy> copies = {
        {"base value method", value_struct(record->base_value_type)->find_member("get"), get->node},
        {"variant method", value_struct(record->find_member("Some")->resolved_type)->find_member("get"), get->node},
        {"base struct method", record->base_struct->data.struct_->find_member("size"),
         opt.record()->base_struct->data.struct_->find_member("size")->node},
    };
    for (const Copy& c : copies) {
        ASSERT_NE(c.member, nullptr) << c.what;
        // The key is the id of the copy's node, while the entry's node is the generic's
        // declaration, so the entry leads from the generated method to its source.
        const TypeEnvEntry* entry = rctx.generics.fn_envs.get(resolver.resolve_global_id(c.member->node));
        ASSERT_NE(entry, nullptr) << c.what;
        EXPECT_EQ(entry->node, c.generic_node) << c.what;
        const auto* bound = entry->subs.get(T);
        ASSERT_NE(bound, nullptr) << c.what;
        EXPECT_EQ(*bound, int_) << c.what;
    }
}

// With the bodies not yet resolved there is no concrete enum, and get_enum_type falls back to the
// generic. Variant lookups still have to give usable types, so they substitute on the spot.
TEST_F(EnumInstanceTest, InstanceWithoutConcreteEnumSeesSubstitutedVariants) {
    opt.record()->resolve_status = ResolveStatus::MemberTypesKnown;
    ZelType* instance = resolver.get_enum_subtype(opt.type, {int_});
    ASSERT_EQ(concrete(instance), nullptr);

    EXPECT_EQ(resolver.get_enum_type(instance), opt.type);
    EXPECT_EQ(resolver.get_enum_root(instance), opt.type);
    EXPECT_EQ(resolver.resolve_enum_value_parent_type(instance), instance);

    ZelEnumVariant* member = nullptr;
    ZelType* seen = resolver.resolve_enum_member_type(instance, "Some", &member);
    EXPECT_EQ(member, opt.record()->find_member("Some"));
    ASSERT_NE(seen, nullptr);
    ASSERT_EQ(seen->kind, TypeKind::EnumValue);
    EXPECT_NE(seen, some);
    EXPECT_EQ(seen->data.enum_value->enum_type, instance);
    // Same path as for Opt<T>, but with int as the argument nothing is left open, so the flag is
    // off and the payload field is already int.
    EXPECT_FALSE(seen->is_placeholder);
    ZelType* payload = seen->data.enum_value->variant_struct;
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->data.struct_->find_member("value")->resolved_type, int_);
}

// ---- Recursion and the nesting limit -----------------------------------------

using EnumRecursionTest = EnumFixture;

TEST_F(EnumRecursionTest, EnumHoldingAPointerToItselfGetsItsOwnInstanceBack) {
    // enum List<T> { Cons(head: T, tail: *List<T>), Nil }
    HandEnum list = make_enum("List", {"T"});
    ZelType* T = list.params[0];
    // The tail points to the generic's own base value, which is what the name List denotes, and
    // not to an instance made beforehand. Substitution has to recognise it and redirect it.
    add_variant(list, "Cons", {{"head", T}, {"tail", ptr(list.base)}});
    add_variant(list, "Nil");

    ZelType* instance = resolver.get_enum_subtype(list.type, {int_});
    ZelType* built = concrete(instance);
    ASSERT_NE(built, nullptr);
    // A count of 1 shows that the reference to itself did not start a second instance.
    EXPECT_EQ(list.record()->subtypes.size(), 1u);
    ZelType* cons = built->data.enum_->find_member("Cons")->resolved_type;
    ZelType* tail = cons->data.enum_value->variant_struct->data.struct_->find_member("tail")->resolved_type;
    ASSERT_EQ(tail->kind, TypeKind::Pointer);
    // The pointer leads to the very enum that was being built when the field was substituted, so
    // the instance must be known before its variants are processed.
    EXPECT_EQ(resolver.get_enum_type(tail), built);
}

TEST_F(EnumRecursionTest, EnumsReferringToEachOtherTerminate) {
    // enum A<T> { X(b: B<T>) }   enum B<T> { Y(a: *A<T>) }
    HandEnum a = make_enum("A", {"T"});
    HandEnum b = make_enum("B", {"T"});
    // Both placeholder instances are made before the variants that use them, which is fine because
    // they are never built. Turning X's B<T> into B<int> then leads through Y back to A<int>,
    // which has to be found rather than built again.
    ZelType* b_of_a_param = resolver.get_enum_subtype(b.type, {a.params[0]});
    ZelType* a_of_b_param = resolver.get_enum_subtype(a.type, {b.params[0]});
    add_variant(a, "X", {{"b", b_of_a_param}});
    add_variant(b, "Y", {{"a", ptr(a_of_b_param)}});

    ZelType* a_int = resolver.get_enum_subtype(a.type, {int_});
    ASSERT_NE(concrete(a_int), nullptr);
    ZelType* x = concrete(a_int)->data.enum_->find_member("X")->resolved_type;
    ZelType* b_int = x->data.enum_value->variant_struct->data.struct_->find_member("b")->resolved_type;
    ASSERT_EQ(b_int->kind, TypeKind::Subtype);
    // Looking B<int> up by its arguments must return the instance in the payload. A direct lookup
    // also builds an instance that was put off, so the next check does not depend on when B<int>
    // was built.
    EXPECT_EQ(b_int, resolver.get_enum_subtype(b.type, {int_}));
    ASSERT_NE(concrete(b_int), nullptr);
    ZelType* y = concrete(b_int)->data.enum_->find_member("Y")->resolved_type;
    ZelType* back = y->data.enum_value->variant_struct->data.struct_->find_member("a")->resolved_type;
    EXPECT_EQ(back, ptr(a_int));
    EXPECT_EQ(a.record()->subtypes.size(), 2u);  // A<T of B> and A<int>
    EXPECT_EQ(b.record()->subtypes.size(), 2u);  // B<T of A> and B<int>
}

TEST_F(EnumRecursionTest, EnumNestingItselfDeeperIsBuiltOnlyOnDemand) {
    // enum L<T> { N(next: L<Box<T>>), W(wide: L<Wrap<T>>) }: every instance
    // names two deeper ones, so building them all would never end in practice.
    ZelType* box = generic_struct("Box");
    ZelType* wrap = generic_struct("Wrap");
    HandEnum l = make_enum("L", {"T"});
    ZelType* T = l.params[0];
    ZelType* l_box = resolver.get_enum_subtype(l.type, {resolver.get_subtype(box, {T})});
    ZelType* l_wrap = resolver.get_enum_subtype(l.type, {resolver.get_subtype(wrap, {T})});
    add_variant(l, "N", {{"next", l_box}});
    add_variant(l, "W", {{"wide", l_wrap}});

    ZelType* l_int = resolver.get_enum_subtype(l.type, {int_});
    ASSERT_NE(concrete(l_int), nullptr);
    auto payload_of = [&](ZelType* instance, const char* variant, const char* field) {
        ZelType* value = concrete(instance)->data.enum_->find_member(variant)->resolved_type;
        return value->data.enum_value->variant_struct->data.struct_->find_member(field)->resolved_type;
    };
    ZelType* next = payload_of(l_int, "N", "next");
    ZelType* wide = payload_of(l_int, "W", "wide");
    ASSERT_EQ(next->kind, TypeKind::Subtype);
    ASSERT_EQ(wide->kind, TypeKind::Subtype);
    EXPECT_EQ(concrete(next), nullptr);
    EXPECT_EQ(concrete(wide), nullptr);
    // The five are L<Box<T>>, L<Wrap<T>>, L<int>, L<Box<int>> and L<Wrap<int>>. The last two exist
    // as instances but have no concrete enum.
    EXPECT_EQ(l.record()->subtypes.size(), 5u);

    // The pending pass leaves them alone too.
    const TypeEnvEntry* entry = rctx.generics.struct_envs.get(next->global_id);
    ASSERT_NE(entry, nullptr);
    // The entry carries this mark, and the pending pass run below still leaves the instance
    // without a concrete enum. Building it there would name two more, and the pass would keep
    // feeding itself.
    EXPECT_TRUE(entry->from_method_sig);
    rctx.generics.resolve_pending(&resolver);
    EXPECT_EQ(concrete(next), nullptr);

    // A direct use builds one level more.
    EXPECT_EQ(resolver.get_enum_subtype(l.type, next->data.subtype->args), next);
    ASSERT_NE(concrete(next), nullptr);
    EXPECT_EQ(concrete(payload_of(next, "N", "next")), nullptr);
    // Building L<Box<int>> named L<Box<Box<int>>> and L<Wrap<Box<int>>>, which takes the count
    // from 5 to 7.
    EXPECT_EQ(l.record()->subtypes.size(), 7u);
}

// The enum counts as one level itself, so 98 wraps give depth 99, which is built, and 99 wraps
// give depth 100, which is not.
TEST_F(EnumRecursionTest, InstancesDeeperThanTheNestingLimitAreNotBuilt) {
    HandEnum opt = make_enum("Opt", {"T"});
    add_variant(opt, "Some", {{"value", opt.params[0]}});
    ZelType* wrap = generic_struct("Wrap");

    ZelType* at_limit = resolver.get_enum_subtype(opt.type, {nested_instance(wrap, 98)});
    EXPECT_EQ(at_limit->subtype_depth(), 99);
    EXPECT_NE(concrete(at_limit), nullptr);

    ZelType* past_limit = resolver.get_enum_subtype(opt.type, {nested_instance(wrap, 99)});
    EXPECT_EQ(past_limit->subtype_depth(), 100);
    EXPECT_EQ(concrete(past_limit), nullptr);
    // Past the limit the instance is still created, recorded and shared, so code can name the
    // type. Even a second direct lookup leaves it without a concrete enum, so users of final_type
    // must be ready for null.
    EXPECT_NE(rctx.generics.struct_envs.get(past_limit->global_id), nullptr);
    EXPECT_EQ(resolver.get_enum_subtype(opt.type, past_limit->data.subtype->args), past_limit);
    EXPECT_EQ(concrete(past_limit), nullptr);
}

}  // namespace
}  // namespace zk::testing
