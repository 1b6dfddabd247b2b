/*
 * Checks the bookkeeping that struct and enum types do as members, interfaces and variants are
 * added: which index each one gets, which lists and name tables it lands in, and which links are
 * set. Nodes and types come from a compilation context, and the tests then read the resulting
 * fields directly. Struct tests mostly go through two helpers that build a declaration and add it
 * to one shared struct type. Order of adding matters throughout, since indices are handed out as
 * members arrive. Later tests cover access rules, type predicates, and how an enum value finds its
 * enum through a generic instance.
 */
#include <gtest/gtest.h>

#include "ast/node.h"
#include "context/compilation_context.h"
#include "sema/members.h"
#include "sema/type.h"

namespace {

using zk::TypeKind;
using zk::ZelType;
using zk::ast::NodeType;

// GoogleTest builds a new fixture object for each test, so every test starts with its own context
// and an empty struct, and indices count from 0 again.
class MembersTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers below run in declaration order, type needs ctx,
    // and st needs type.
    zk::CompilationContext ctx;
    ZelType* type = ctx.create_type(TypeKind::Struct);
    zk::ZelTypeStruct* st = type->data.struct_;

    // A field (VarDecl) or method (FnDef) declaration with the given flags.
    zk::ast::Node* decl(NodeType kind, const std::string& name, uint32_t flags = 0) {
        zk::ast::Node* node = ctx.create_node(kind);
        node->name = name;
        zk::ast::DeclSpec* spec = ctx.create_decl_spec();
        spec->flags = flags;
        // The flags reach the node only for these two kinds. Any other kind passed here would
        // leave the spec unattached and its flags without effect.
        if (kind == NodeType::FnDef) node->data.fn_def->decl_spec = spec;
        if (kind == NodeType::VarDecl) node->data.var_decl->decl_spec = spec;
        return node;
    }
    // The final true asks for a layout slot, which is what gives the member a field_index.
    zk::ZelStructMember* field(const std::string& name, uint32_t flags = 0) {
        return st->add_member(&ctx, name, decl(NodeType::VarDecl, name, flags), nullptr, true);
    }
    // Passes true as well, yet the member gets a method_index and no field_index, so a FnDef node
    // outweighs the layout flag.
    zk::ZelStructMember* method(const std::string& name, uint32_t flags = 0) {
        return st->add_member(&ctx, name, decl(NodeType::FnDef, name, flags), nullptr, true);
    }
};

TEST_F(MembersTest, FieldAndMethodIndicesFollowTheOrderOfAdding) {
    auto* x = field("x");
    auto* y = field("y");
    // Added between two fields on purpose: z still gets field index 2 and g gets method index 1,
    // so the two counters run independently.
    auto* f = method("f");
    auto* z = field("z");
    auto* g = method("g");

    EXPECT_EQ(x->field_index, 0);
    EXPECT_EQ(y->field_index, 1);
    EXPECT_EQ(z->field_index, 2);
    EXPECT_EQ(f->method_index, 0);
    EXPECT_EQ(g->method_index, 1);
    for (auto* m : {x, y, z}) {
        EXPECT_TRUE(m->is_field());
        EXPECT_FALSE(m->is_method());
        EXPECT_EQ(m->method_index, -1);
    }
    for (auto* m : {f, g}) {
        EXPECT_TRUE(m->is_method());
        EXPECT_FALSE(m->is_field());
        EXPECT_EQ(m->field_index, -1);
    }
    for (auto* m : {x, y, f, z, g}) {
        // Adding a method raises vtable_size but leaves vtable_index at -1, so the size alone
        // doesn't mean that slots have been assigned.
        EXPECT_EQ(m->vtable_index, -1);
        EXPECT_EQ(m->parent_struct, st);
        EXPECT_FALSE(m->is_promoted());
    }
    EXPECT_EQ(st->vtable_size, 2);
    EXPECT_EQ(st->members, (zk::array<zk::ZelStructMember*>{x, y, f, z, g}));
    EXPECT_EQ(st->fields, (zk::array<zk::ZelStructMember*>{x, y, z}));
    EXPECT_EQ(st->find_member("f"), f);
    EXPECT_EQ(f->get_name(), "f");
}

TEST_F(MembersTest, StaticMethodsLiveInTheirOwnTable) {
    auto* s = method("make", zk::ast::DECL_STATIC);
    // Added after the static method and still gets method index 0, so a static method uses up
    // neither a method index nor a vtable slot.
    auto* f = method("f");
    EXPECT_EQ(st->find_static_member("make"), s);
    EXPECT_EQ(st->find_member("make"), nullptr);
    EXPECT_EQ(s->method_index, -1);
    EXPECT_EQ(s->field_index, -1);
    EXPECT_EQ(f->method_index, 0);
    EXPECT_EQ(st->vtable_size, 1);
    EXPECT_EQ(st->static_members, (zk::array<zk::ZelStructMember*>{s}));
    EXPECT_EQ(st->members, (zk::array<zk::ZelStructMember*>{f}));
}

TEST_F(MembersTest, LayoutFlagAndNameRules) {
    // A second member of a name replaces the first in the table only.
    auto* first = field("a");
    auto* second = field("a");
    EXPECT_EQ(st->find_member("a"), second);
    EXPECT_EQ(st->members.size(), 2u);
    EXPECT_EQ(st->fields.size(), 2u);
    // The replaced member keeps its slot, so a walk over fields still meets it although lookup by
    // name no longer does.
    EXPECT_EQ(first->field_index, 0);

    // Not a layout field and not a FnDef: no index, but still a member.
    auto* plain = st->add_member(&ctx, "p", decl(NodeType::VarDecl, "p"), nullptr, false);
    EXPECT_EQ(plain->field_index, -1);
    EXPECT_EQ(plain->method_index, -1);
    EXPECT_EQ(st->find_member("p"), plain);
    EXPECT_EQ(st->fields.size(), 2u);
    EXPECT_EQ(st->members.last(), plain);

    // The key is the name argument, not the node's name.
    auto* keyed = st->add_member(&ctx, "key", decl(NodeType::VarDecl, "other"), nullptr, true);
    EXPECT_EQ(st->find_member("key"), keyed);
    EXPECT_EQ(st->find_member("other"), nullptr);

    // A member whose node kind has no declaration spec is public and not static.
    auto* ident = st->add_member(&ctx, "i", ctx.create_node(NodeType::Identifier), nullptr, true);
    // The two fields named "a" took 0 and 1, "p" took none and "key" took 2, which leaves 3 here.
    EXPECT_EQ(ident->field_index, 3);
    EXPECT_EQ(ident->get_visibility(), zk::Visibility::Public);
}

TEST_F(MembersTest, OwnFieldsLeaveOutPromotedFields) {
    auto* a = field("a");
    auto* promoted = field("b");
    // Set after the member was added, so own_fields has to go by the current parent_member and not
    // by the state at the time of adding.
    promoted->parent_member = a;
    auto* c = field("c");
    EXPECT_TRUE(promoted->is_promoted());
    EXPECT_EQ(st->own_fields(), (zk::array<zk::ZelStructMember*>{a, c}));
}

TEST_F(MembersTest, ConstructorDestructorAndTypeTests) {
    auto* ctor = method("new");
    auto* dtor = method("delete");
    EXPECT_EQ(st->get_constructor(), ctor);
    EXPECT_EQ(zk::ZelTypeStruct::get_constructor(type), ctor);
    EXPECT_EQ(zk::ZelTypeStruct::get_destructor(type), dtor);
    ZelType* ptr = ctx.create_type(TypeKind::Pointer);
    // The static forms accept a type of another kind and answer nullptr, so callers need not test
    // for a struct first.
    EXPECT_EQ(zk::ZelTypeStruct::get_constructor(ptr), nullptr);
    EXPECT_EQ(zk::ZelTypeStruct::get_destructor(ptr), nullptr);

    EXPECT_FALSE(zk::ZelTypeStruct::is_interface(type));
    st->kind = zk::ContainerKind::Interface;
    EXPECT_TRUE(zk::ZelTypeStruct::is_interface(type));
    EXPECT_FALSE(zk::ZelTypeStruct::is_interface(ptr));
    EXPECT_FALSE(zk::ZelTypeStruct::is_generic(type));
    st->type_params.add(ctx.create_type(TypeKind::Placeholder));
    EXPECT_TRUE(zk::ZelTypeStruct::is_generic(type));

    struct Case {
        TypeKind kind;
        bool pointer, mutable_pointer;
    };
    // Reference is the one row where the two answers differ: it is a pointer type but not a
    // mutable one. Optional and Span count as neither.
    const Case cases[] = {
        {TypeKind::Pointer, true, true},    {TypeKind::Reference, true, false}, {TypeKind::MutRef, true, true},
        {TypeKind::MoveRef, true, true},    {TypeKind::Optional, false, false}, {TypeKind::Span, false, false},
        {TypeKind::Struct, false, false},
    };
    for (const Case& c : cases) {
        ZelType* t = ctx.create_type(c.kind);
        EXPECT_EQ(zk::ZelTypeStruct::is_pointer_type(t), c.pointer) << PRINT_ENUM(c.kind);
        EXPECT_EQ(zk::ZelTypeStruct::is_mutable_pointer(t), c.mutable_pointer) << PRINT_ENUM(c.kind);
    }
}

TEST_F(MembersTest, CheckAccess) {
    struct Case {
        uint32_t flags;
        zk::Visibility visibility;
        bool internal_read, internal_write, outside_read, outside_write;
    };
    // In check_access the first argument says whether the access is internal, the second whether
    // it is a write. Protected therefore means readable from outside but writable only internally,
    // and when both flags are set, private wins.
    const Case cases[] = {
        {0, zk::Visibility::Public, true, true, true, true},
        {zk::ast::DECL_PROTECTED, zk::Visibility::Protected, true, true, true, false},
        {zk::ast::DECL_PRIVATE, zk::Visibility::Private, true, true, false, false},
        {zk::ast::DECL_PRIVATE | zk::ast::DECL_PROTECTED, zk::Visibility::Private, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Each round adds "f" and "m" again to the same struct. The checks use the returned
        // pointers, so replaced name entries don't affect them.
        for (auto* m : {field("f", c.flags), method("m", c.flags)}) {
            EXPECT_EQ(m->get_visibility(), c.visibility);
            EXPECT_EQ(m->check_access(true, false), c.internal_read);
            EXPECT_EQ(m->check_access(true, true), c.internal_write);
            EXPECT_EQ(m->check_access(false, false), c.outside_read);
            EXPECT_EQ(m->check_access(false, true), c.outside_write);
        }
    }
}

TEST_F(MembersTest, AddInterfaceKeepsOneRecordPerInterface) {
    ZelType* iface = ctx.create_type(TypeKind::Struct);
    ZelType* other = ctx.create_type(TypeKind::Struct);
    zk::InterfaceImpl* impl = st->add_interface(&ctx, iface, type);
    EXPECT_EQ(impl->interface_type, iface);
    EXPECT_EQ(impl->impl_type, type);
    EXPECT_EQ(impl->itable_index, -1);
    // Only the interface type identifies a record: asking again with a different implementing type
    // returns the existing one, and its impl_type stays as first given.
    EXPECT_EQ(st->add_interface(&ctx, iface, other), impl);
    EXPECT_EQ(impl->impl_type, type);
    EXPECT_EQ(st->interfaces.size(), 1u);
    zk::InterfaceImpl* second = st->add_interface(&ctx, other, type);
    EXPECT_NE(second, impl);
    EXPECT_EQ(st->interfaces, (zk::array<zk::InterfaceImpl*>{impl, second}));
    EXPECT_EQ(*st->interface_table.get(other), second);
}

TEST_F(MembersTest, EnumVariantsAreNumberedAndLinked) {
    ZelType* enum_type = ctx.create_type(TypeKind::Enum);
    zk::ZelTypeEnum* en = enum_type->data.enum_;
    zk::array<zk::ZelEnumVariant*> added;
    for (const char* name : {"A", "B", "C"}) {
        ZelType* value_type = ctx.create_type(TypeKind::EnumValue);
        zk::ast::Node* node = ctx.create_node(NodeType::EnumVariant);
        zk::ZelEnumVariant* v = en->add_variant(&ctx, name, node, value_type);
        EXPECT_EQ(v->name, name);
        EXPECT_EQ(v->enum_, en);
        EXPECT_EQ(v->node, node);
        EXPECT_EQ(v->resolved_type, value_type);
        EXPECT_EQ(v->value, -1);
        // add_variant also writes links back into the value type and the node, so the variant can
        // be reached from either.
        EXPECT_EQ(value_type->data.enum_value->member, v);
        EXPECT_EQ(node->data.enum_variant->resolved_enum_variant, v);
        added.add(v);
    }
    // Variant indices start at 1, unlike field and method indices, so the variant at position i in
    // the list has index i + 1.
    EXPECT_EQ(added[0]->index, 1);
    EXPECT_EQ(added[1]->index, 2);
    EXPECT_EQ(added[2]->index, 3);
    EXPECT_EQ(en->variants, added);
    EXPECT_EQ(en->find_member("B"), added[1]);
    EXPECT_EQ(en->find_member("D"), nullptr);
}

TEST_F(MembersTest, ParentEnumOfGenericInstances) {
    ZelType* generic = ctx.create_type(TypeKind::Enum);
    ZelType* concrete = ctx.create_type(TypeKind::Enum);
    ZelType* inst = ctx.create_type(TypeKind::Subtype);
    inst->data.subtype->generic = generic;
    ZelType* value = ctx.create_type(TypeKind::EnumValue);
    value->data.enum_value->enum_type = inst;

    // With no final_type set yet, the lookup falls back to the generic enum.
    EXPECT_EQ(value->data.enum_value->parent_enum(), generic->data.enum_);
    // Once set, final_type takes precedence, even though generic is still filled in.
    inst->data.subtype->final_type = concrete;
    EXPECT_EQ(value->data.enum_value->parent_enum(), concrete->data.enum_);
    // Here enum_type is the enum itself, so there is no subtype to step through.
    value->data.enum_value->enum_type = generic;
    EXPECT_EQ(value->data.enum_value->parent_enum(), generic->data.enum_);
}

}  // namespace
