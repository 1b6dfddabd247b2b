#pragma once

#include <cstdint>
#include <string>

#include "sema/intrinsic.h"
#include "sema/kinds.h"
#include "util/array.h"
#include "util/map.h"
#include "util/flat_id_map.h"

namespace zk {

namespace ast {
struct Node;
}
struct ZelType;
struct ZelTypeStruct;
struct ZelTypeEnum;
struct WhereCondition;

// One member of a struct-like type: a field (VarDecl) or a method (FnDef).
// Made only by the compilation context's create_struct_member.
struct ZelStructMember {
    ast::Node* node = nullptr;
    ZelType* orig_parent = nullptr;  // interface or embedded struct it was copied from
    ZelType* resolved_type = nullptr;
    ZelTypeStruct* parent_struct = nullptr;
    int64_t field_index = -1;   // for a promoted field, its index inside the embedded struct
    int64_t method_index = -1;
    IntrinsicSymbol symbol = IntrinsicSymbol::None;
    ZelStructMember* root_variant = nullptr;  // the generic's member this instance member copies
    // Copies in generic instances, by instance type id: one slot array per
    // generic member, none for a member of a non-generic type.
    flat_id_map<uint32_t, ZelStructMember*> variants;
    ZelStructMember* parent_member = nullptr;  // embedding field of a promoted member
    int64_t vtable_index = -1;
    bool is_impl_method = false;
    WhereCondition* where_condition = nullptr;  // null: the member always exists

    std::string get_name() const;
    Visibility get_visibility() const;
    bool check_access(bool is_internal, bool is_write) const;
    bool is_field() const { return field_index >= 0; }
    bool is_method() const { return method_index >= 0; }
    bool is_promoted() const { return parent_member != nullptr; }
};

// The implementing methods, in the interface's member order.
using ImplMembers = array<ZelStructMember*>;

// An interface implemented by a struct. Made only by create_interface_impl.
struct InterfaceImpl {
    ZelType* interface_type = nullptr;
    IntrinsicSymbol inteface_symbol = IntrinsicSymbol::None;
    ZelType* impl_type = nullptr;
    ImplMembers impl_members;
    int64_t itable_index = -1;
    WhereCondition* where_condition = nullptr;  // the implement block's condition
};

// One variant of an enum. Made only by create_enum_member.
struct ZelEnumVariant {
    int32_t index = -1;  // 1-based position in the enum
    ast::Node* node = nullptr;
    ZelTypeEnum* enum_ = nullptr;
    ZelType* resolved_type = nullptr;  // the variant's EnumValue type
    int64_t value = -1;  // the discriminator value, -1 while unset
    std::string name;
};

struct WhereBound {
    int64_t param_index = 0;  // a type parameter of the generic type
    ZelType* trait = nullptr;
};

// The condition under which a member or an implementation exists in an
// instance of a generic type. Made only by create_where_condition.
struct WhereCondition {
    array<WhereBound> bounds;
};

}  // namespace zk
