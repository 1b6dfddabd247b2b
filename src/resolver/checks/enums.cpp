// Enum declarations and their variants. The first visit makes the enum's
// types (the enum, the name's type symbol, the base value type with its
// header and value structs); each later visit, driven by the module passes,
// advances one phase: the variants are created and registered, then the
// value struct receives the runtime's enum-base methods and the members of
// the enum's base struct, then each variant gets its own value struct and
// its number.

#include <variant>

#include <fmt/format.h>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// The base struct of an enum is laid out to completion by its enum, never
// by the passes; each of its visits advances it once, so a few suffice. The
// bound guards against a struct case that stops advancing.
constexpr int MAX_BASE_STRUCT_VISITS = 4;

ResolveStatus next_status(ResolveStatus status) {
    switch (status) {
        case ResolveStatus::None: return ResolveStatus::MemberTypesKnown;
        case ResolveStatus::MemberTypesKnown: return ResolveStatus::EmbedsResolved;
        case ResolveStatus::EmbedsResolved: return ResolveStatus::BodiesResolved;
        default: return ResolveStatus::Done;
    }
}

ZelTypeStruct* struct_record(ZelType* type) {
    return type && type->kind == TypeKind::Struct ? type->data.struct_ : nullptr;
}

// The enum type of a declaration visited before, or null.
ZelType* declared_enum(ast::Node* node) {
    ZelType* symbol = node->resolved_type;
    if (!symbol || symbol->kind != TypeKind::TypeSymbol) return nullptr;
    ZelType* type = symbol->data.type_symbol.underlying_type;
    return type && type->kind == TypeKind::Enum ? type : nullptr;
}

}  // namespace

// ---- Declarations ------------------------------------------------------------------

ZelType* Resolver::case_enum_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    if (node->resolved_type) {
        resolve_enum_phase(node, scope);
        return node->resolved_type;
    }
    return create_enum_type(node, scope);
}

ZelType* Resolver::create_enum_type(ast::Node* node, ResolveScope& scope) {
    ast::EnumDecl* decl = node->data.enum_decl;

    ZelType* type = create_type(TypeKind::Enum);
    type->name = node->name;
    type->display_name = node->name;
    type->global_id = resolve_global_id(node);
    ZelTypeEnum* record = type->data.enum_;
    record->node = node;
    record->resolve_status = ResolveStatus::None;

    ZelType* base = create_type(TypeKind::EnumValue);
    base->name = node->name;
    base->display_name = node->name;
    ZelTypeEnumValue* base_value = base->data.enum_value;
    base_value->enum_type = type;
    base_value->discriminator_field = decl->get_discriminator_field();

    ZelType* symbol = create_type_symbol(node->name, base);
    symbol->data.type_symbol.underlying_type = type;
    // Set at once: a type named inside the declaration may lead back here.
    node->resolved_type = symbol;

    ZelType* discriminator =
        decl->discriminator_type ? resolve_value(decl->discriminator_type, scope) : m_ctx->system_types.uint32;
    if (!discriminator || discriminator->kind == TypeKind::Unknown) {
        // Reported where the type expression failed.
        return symbol;
    }
    if (discriminator->kind != TypeKind::Int) {
        error(node, errors::ENUM_DISCRIMINATOR_NOT_INTEGER);
        return symbol;
    }
    record->discriminator = discriminator;
    base_value->discriminator_type = discriminator;
    record->base_value_type = base;

    // The header holds the discriminator alone; the value struct starts as
    // a copy of it and gains the shared methods and base-struct members.
    ZelType* header = create_type(TypeKind::Struct);
    header->name = node->name;
    header->display_name = fmt::format("{}.InternalEnumHeader", node->name);
    ZelTypeStruct* header_record = header->data.struct_;
    header_record->kind = ContainerKind::Struct;
    header_record->node = node;
    header_record->type = header;
    header_record->display_name = header->display_name;
    const std::string& field = base_value->discriminator_field;
    header_record->add_member(m_ctx->allocator, field, get_dummy_var(field, nullptr), discriminator, true);
    record->enum_header_struct = header;

    ZelType* value_struct = create_type(TypeKind::Struct);
    header->clone(value_struct);
    value_struct->name = node->name;
    value_struct->display_name = fmt::format("{}.BaseEnumValue", node->name);
    value_struct->data.struct_->type = value_struct;
    value_struct->data.struct_->display_name = value_struct->display_name;
    base_value->resolved_struct = value_struct;

    bool is_placeholder = false;
    for (ast::Node* param : decl->type_params) {
        ZelType* param_type = resolve(param, scope, 0);
        if (!param_type) continue;
        record->type_params.add(param_type);
        ZelType* value = to_value_type(param_type);
        if (value && value->is_placeholder) is_placeholder = true;
    }
    type->is_placeholder = is_placeholder;
    base->is_placeholder = is_placeholder;

    if (decl->base_struct) {
        if (ZelType* base_symbol = resolve(decl->base_struct, scope, 0)) {
            record->base_struct = eval_struct_type(base_symbol, node);
        }
    }

    const ast::Package* package = node->module ? node->module->package : nullptr;
    if (package && package->kind == ast::PackageKind::BUILTIN && node->name == "Result") {
        m_ctx->rt_result_type = type;
    }
    return symbol;
}

void Resolver::resolve_enum_phase(ast::Node* node, ResolveScope& scope) {
    ZelType* type = declared_enum(node);
    if (!type) return;
    ZelTypeEnum* record = type->data.enum_;
    ast::EnumDecl* decl = node->data.enum_decl;
    if (record->resolve_status == ResolveStatus::Done) return;

    // The variants first: every enum numbers its own from 0, so the counter
    // shared by the module's declarations starts again here.
    if (record->resolve_status == ResolveStatus::None) {
        scope.next_enum_value = 0;
        for (ast::Node* variant : decl->variants) {
            ZelType* value = resolve(variant, scope, 0);
            if (!value || value->kind != TypeKind::EnumValue) continue;
            record->add_variant(m_ctx->allocator, variant->data.enum_variant->name->get_name(), variant, value);
            variant->data.enum_variant->resolve_status = ResolveStatus::MemberTypesKnown;
        }
    } else {
        if (record->resolve_status == ResolveStatus::EmbedsResolved) scope.next_enum_value = 0;
        for (ast::Node* variant : decl->variants) {
            if (variant->data.enum_variant->resolved_type) _resolve(variant, scope, 0);
        }
    }

    // An enum whose discriminator was rejected has no value struct to lay out.
    if (record->base_value_type) {
        if (record->resolve_status == ResolveStatus::MemberTypesKnown) {
            complete_enum_value_struct(node, type, scope);
        } else if (record->resolve_status == ResolveStatus::EmbedsResolved && decl->base_struct) {
            ResolveScope base_scope = scope.set_parent_struct(record->base_value_type);
            ZelTypeStruct* base = struct_record(record->base_struct);
            for (int visit = 0; base && base->resolve_status != ResolveStatus::Done && visit < MAX_BASE_STRUCT_VISITS;
                 ++visit) {
                _resolve(decl->base_struct, base_scope, 0);
            }
        }
    }
    record->resolve_status = next_status(record->resolve_status);
}

void Resolver::complete_enum_value_struct(ast::Node* node, ZelType* type, ResolveScope& scope) {
    ZelTypeEnum* record = type->data.enum_;
    ast::EnumDecl* decl = node->data.enum_decl;
    ZelType* base = record->base_value_type;
    ZelType* value_struct_type = base->data.enum_value->resolved_struct;
    ZelTypeStruct* value_struct = struct_record(value_struct_type);
    if (!value_struct) return;

    // The methods every enum value has come from the runtime's enum base,
    // instantiated for this enum's discriminator.
    ast::Node* enum_base = m_ctx->rt_enum_base;
    ZelType* enum_base_type = enum_base ? to_value_type(enum_base->resolved_type) : nullptr;
    if (!enum_base_type || enum_base_type->kind != TypeKind::Struct) {
        error(node, errors::ENUM_BASE_MISSING);
    } else {
        ZelType* instance = resolve_subtype(get_subtype(enum_base_type, TypeList{record->discriminator}), node);
        if (ZelTypeStruct* methods = struct_record(instance)) {
            for (ZelStructMember* method : methods->members) {
                if (method->method_index < 0) continue;
                const std::string name = method->get_name();
                ZelStructMember* added =
                    value_struct->add_member(m_ctx->allocator, name, method->node, method->resolved_type, false);
                IntrinsicSymbol symbol = method->symbol;
                if (name == "enum_name") symbol = IntrinsicSymbol::EnumName;
                if (name == "discriminator_name") symbol = IntrinsicSymbol::DiscriminatorName;
                if (symbol == IntrinsicSymbol::None) continue;
                added->symbol = symbol;
                value_struct->member_intrinsics[symbol] = added;
            }
            for (InterfaceImpl* impl : methods->interfaces) {
                if (impl && impl->interface_type) resolve_vtable(impl->interface_type, base, node, false);
            }
        }
    }

    bool has_layout_field = false;
    if (decl->base_struct && record->base_struct) {
        ResolveScope base_scope = scope.set_parent_struct(base);
        _resolve(decl->base_struct, base_scope, 0);
        copy_struct_members(record->base_struct, value_struct_type, nullptr);
        if (ZelTypeStruct* base_struct = struct_record(record->base_struct)) {
            has_layout_field = !base_struct->fields.empty();
            for (InterfaceImpl* impl : base_struct->interfaces) {
                if (impl && impl->interface_type) resolve_vtable(impl->interface_type, base, decl->base_struct, false);
            }
        }
    }

    bool has_payload = false;
    for (ast::Node* variant : decl->variants) {
        if (variant->data.enum_variant->struct_body) has_payload = true;
    }
    record->is_plain = !has_layout_field && !has_payload;
}

// ---- Variants ----------------------------------------------------------------------

ZelType* Resolver::case_enum_variant(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::EnumVariant* data = node->data.enum_variant;
    if (data->resolved_type) {
        if (data->resolve_status == ResolveStatus::Done) return data->resolved_type;
        if (data->resolve_status == ResolveStatus::EmbedsResolved) {
            build_variant_struct(node);
            number_enum_variant(node, scope);
            data->resolve_status = ResolveStatus::Done;
        } else {
            data->resolve_status = next_status(data->resolve_status);
        }
        return data->resolved_type;
    }

    ast::Node* parent = data->parent;
    if (!parent) return nullptr;
    resolve(parent, scope, 0);
    ZelType* enum_type = declared_enum(parent);
    if (!enum_type) return nullptr;
    ZelType* symbol = parent->resolved_type;
    ZelType* base = symbol->data.type_symbol.giving_type;
    if (!base || base->kind != TypeKind::EnumValue) return nullptr;

    const std::string name = data->name ? data->name->get_name() : node->name;
    ZelType* value = create_type(TypeKind::EnumValue);
    value->name = name;
    value->display_name = fmt::format("{}.{}", parent->name, name);
    *value->data.enum_value = *base->data.enum_value;
    value->is_placeholder = is_enum_value_placeholder(enum_type);
    data->resolved_type = value;

    if (data->struct_body) {
        // The payload gets its member types now and no phase after that.
        ZelType* payload_symbol = resolve(data->struct_body, scope, 0);
        _resolve(data->struct_body, scope, 0);
        ZelType* payload = to_value_type(payload_symbol);
        if (payload && payload->kind == TypeKind::Struct) value->data.enum_value->variant_struct = payload;
    }
    return value;
}

void Resolver::build_variant_struct(ast::Node* node) {
    ZelType* value = node->data.enum_variant->resolved_type;
    ZelTypeEnumValue* data = value->data.enum_value;
    ZelType* base_struct = data->resolved_struct;
    if (!struct_record(base_struct)) return;

    ZelType* result = create_type(TypeKind::Struct);
    result->name = value->name;
    result->display_name = value->display_name;
    ZelTypeStruct* record = result->data.struct_;
    record->kind = ContainerKind::Struct;
    record->node = base_struct->data.struct_->node;
    record->type = result;
    record->display_name = value->display_name;
    copy_struct_members(base_struct, result, nullptr);

    // The payload is one field of the value; its members are reached
    // through it as members of the value itself.
    if (ZelType* payload = data->variant_struct) {
        ZelStructMember* holder =
            record->add_member(m_ctx->allocator, "__data", get_dummy_var("__data", nullptr), payload, true);
        copy_struct_members(payload, result, holder);
    }
    data->resolved_struct = result;
}

void Resolver::number_enum_variant(ast::Node* node, ResolveScope& scope) {
    ast::EnumVariant* data = node->data.enum_variant;
    std::optional<int64_t> written;
    if (data->value) {
        ZelType* int_type = m_ctx->system_types.int_;
        ResolveScope value_scope = scope.set_value_type(int_type);
        ZelType* type = resolve(data->value, value_scope, 0);
        check_assignment(data->value, type, int_type, &scope, false);
        std::optional<ast::ConstValue> constant = resolve_constant_value(data->value);
        if (constant && std::holds_alternative<int64_t>(*constant)) written = std::get<int64_t>(*constant);
    }
    if (written) {
        data->resolved_value = *written;
        scope.next_enum_value = *written + 1;
    } else {
        data->resolved_value = scope.next_enum_value++;
    }
    // The variant's record carries its number too, for whoever reads the
    // enum's variant list rather than the declarations.
    if (data->resolved_enum_variant) data->resolved_enum_variant->value = data->resolved_value;
}

}  // namespace zk
