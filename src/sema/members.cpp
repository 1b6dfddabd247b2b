/*
 * Builds and queries the records behind struct and enum types. Adding a member, interface or
 * variant takes a fresh record from the context and enters it both in an ordered list, whose
 * length can serve as an index, and in a table for lookup by name or interface type. Lookups
 * return null when nothing matches. The static helpers take a type that may be null or of another
 * kind and test that before they read its struct record.
 */
#include "sema/members.h"

#include "ast/node.h"
#include "context/context.h"
#include "sema/type.h"

namespace zk {

// ---------------------------------------------------------------------------
// Struct members.

std::string ZelStructMember::get_name() const { return node->name; }

// A member without a node, or whose node has no declaration specifier, counts as public.
Visibility ZelStructMember::get_visibility() const {
    ast::DeclSpec* spec = node ? node->get_declspec() : nullptr;
    return spec ? spec->get_visibility() : Visibility::Public;
}

// Protected restricts writes only: from outside, a read of a protected member passes and a write
// fails, while private refuses both.
bool ZelStructMember::check_access(bool is_internal, bool is_write) const {
    switch (get_visibility()) {
        case Visibility::Private: return is_internal;
        case Visibility::Protected: return is_internal || !is_write;
        default: return true;
    }
}

// ---------------------------------------------------------------------------
// Struct records.

ZelStructMember* ZelTypeStruct::add_member(Context* allocator, const std::string& name, ast::Node* node,
                                           ZelType* resolved_type, bool is_layout_field) {
    ZelStructMember* member = allocator->create_struct_member();
    member->node = node;
    member->resolved_type = resolved_type;
    member->parent_struct = this;

    ast::DeclSpec* spec = node ? node->get_declspec() : nullptr;
    // A static member leaves here with neither a field nor a method index, so `is_field` and
    // `is_method` are both false for it and `find_member` does not see it.
    if (spec && spec->is_static()) {
        static_members.add(member);
        static_member_table[name] = member;
        return member;
    }

    members.add(member);
    if (node && node->type == ast::NodeType::FnDef) {
        // A method never takes a layout slot, whatever the caller says.
        member->method_index = vtable_size++;
    } else if (is_layout_field) {
        // The size is read before the append, so with two layout fields present the new one gets
        // index 2. A field outside the layout is still listed in `members` but keeps index -1.
        member->field_index = static_cast<int64_t>(fields.size());
        fields.add(member);
    }
    // If the name was added before, the table now answers with the new member while `members`
    // holds both.
    member_table[name] = member;
    return member;
}

InterfaceImpl* ZelTypeStruct::add_interface(Context* allocator, ZelType* interface_type, ZelType* impl_type) {
    // There is one record per interface type: a repeated call returns the first record and ignores
    // the new `impl_type`.
    if (InterfaceImpl** existing = interface_table.get(interface_type)) return *existing;
    InterfaceImpl* impl = allocator->create_interface_impl();
    impl->impl_type = impl_type;
    impl->interface_type = interface_type;
    interface_table[interface_type] = impl;
    interfaces.add(impl);
    return impl;
}

ZelStructMember* ZelTypeStruct::find_member(const std::string& name) const {
    ZelStructMember* const* found = member_table.get(name);
    return found ? *found : nullptr;
}

ZelStructMember* ZelTypeStruct::find_static_member(const std::string& name) const {
    ZelStructMember* const* found = static_member_table.get(name);
    return found ? *found : nullptr;
}

array<ZelStructMember*> ZelTypeStruct::own_fields() const {
    array<ZelStructMember*> result;
    for (ZelStructMember* field : fields) {
        // A promoted field has its embedding field in `parent_member` and is skipped, which leaves
        // the struct's own fields in layout order.
        if (!field->parent_member) result.add(field);
    }
    return result;
}

ZelStructMember* ZelTypeStruct::get_constructor(ZelType* type) {
    return type && type->kind == TypeKind::Struct ? type->data.struct_->get_constructor() : nullptr;
}

ZelStructMember* ZelTypeStruct::get_destructor(ZelType* type) {
    // The destructor is the non-static member named `delete`; a static one sits in the other table
    // and is not found here.
    return type && type->kind == TypeKind::Struct ? type->data.struct_->find_member("delete") : nullptr;
}

bool ZelTypeStruct::is_interface(ZelType* type) {
    return type && type->kind == TypeKind::Struct && type->data.struct_->is_interface();
}

bool ZelTypeStruct::is_generic(ZelType* type) {
    return type && type->kind == TypeKind::Struct && type->data.struct_->is_generic();
}

bool ZelTypeStruct::is_pointer_type(ZelType* type) { return type && type->is_pointer_like(); }

bool ZelTypeStruct::is_mutable_pointer(ZelType* type) {
    return type && (type->kind == TypeKind::Pointer || type->kind == TypeKind::MutRef ||
                    type->kind == TypeKind::MoveRef);
}

// ---------------------------------------------------------------------------
// Enum records.

ZelEnumVariant* ZelTypeEnum::add_variant(Context* allocator, const std::string& name, ast::Node* node,
                                         ZelType* resolved_type) {
    ZelEnumVariant* variant = allocator->create_enum_member();
    variant->name = name;
    variant->node = node;
    variant->resolved_type = resolved_type;
    variant->enum_ = this;
    variants.add(variant);
    // Read after the append, so the first variant gets 1, the second 2.
    variant->index = static_cast<int32_t>(variants.size());
    variant_table[name] = variant;
    // These two writes need an EnumValue `resolved_type` and an enum variant `node`, neither of
    // them null.
    resolved_type->data.enum_value->member = variant;
    node->data.enum_variant->resolved_enum_variant = variant;
    return variant;
}

ZelEnumVariant* ZelTypeEnum::find_member(const std::string& name) const {
    ZelEnumVariant* const* found = variant_table.get(name);
    return found ? *found : nullptr;
}

ZelTypeEnum* ZelTypeEnumValue::parent_enum() const {
    if (enum_type->kind == TypeKind::Subtype) {
        ZelTypeSubtype* subtype = enum_type->data.subtype;
        // Once an instance has its final enum, that one is the answer; until then the generic's
        // enum stands in, so the result can change as the instance is resolved.
        if (subtype->final_type && subtype->final_type->kind == TypeKind::Enum) return subtype->final_type->data.enum_;
        if (subtype->generic && subtype->generic->kind == TypeKind::Enum) return subtype->generic->data.enum_;
        return nullptr;
    }
    return enum_type->kind == TypeKind::Enum ? enum_type->data.enum_ : nullptr;
}

}  // namespace zk
