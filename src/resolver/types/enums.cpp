// Enum queries (the enum behind a type, its variants and their types, the
// type values compare by, a variant's payload fields) and the concrete enums
// built for the instances of generic enums.

#include <fmt/format.h>

#include <string>

#include "context/context.h"
#include "resolver/resolver.h"
#include "util/scope_guard.h"

namespace zk {

namespace {

// A walk from a type to the enum behind it peels one layer (a symbol, a
// pointer, an instance) per step, and real types have a handful. The bound
// only keeps a cycle of type symbols in broken input from looping.
constexpr int MAX_TYPE_WALK = 1024;

bool is_pointer_kind(TypeKind kind) {
    return kind == TypeKind::Pointer || kind == TypeKind::Reference || kind == TypeKind::MutRef ||
           kind == TypeKind::MoveRef;
}

ZelTypeStruct* struct_record(ZelType* type) {
    return type && type->kind == TypeKind::Struct ? type->data.struct_ : nullptr;
}

// Whether an enum value type already belongs to an enum (as its base value
// type or as a variant's type): such a type is shared and an instance must
// never write its own names into it.
bool is_owned_value_type(ZelType* type) {
    ZelTypeEnumValue* value = type->data.enum_value;
    if (value->member && value->member->resolved_type == type) return true;
    ZelType* parent = value->enum_type;
    return parent && parent->kind == TypeKind::Enum && parent->data.enum_->base_value_type == type;
}

// A fresh enum value type made by substitution for an instance, or null when
// substitution gave something else.
ZelType* instance_value_type(ZelType* substituted) {
    if (!substituted || substituted->kind != TypeKind::EnumValue || is_owned_value_type(substituted)) return nullptr;
    return substituted;
}

// Whether `instance` is among the instances whose concrete enum is being built.
bool is_being_built(const array<ZelType*>& building, ZelType* instance) {
    for (ZelType* entry : building) {
        if (entry == instance) return true;
    }
    return false;
}

// Whether a shallower instance of the same generic is being built. Building
// this one now would let a generic that nests itself (an enum whose variant
// holds the enum over a wrapped argument) expand every nesting, and every
// combination of nestings, up to the depth limit; it is built on its first
// direct use instead.
bool defers_to_shallower_build(const array<ZelType*>& building, ZelType* instance) {
    ZelType* generic = instance->data.subtype->generic;
    int depth = -1;
    for (ZelType* entry : building) {
        if (entry->data.subtype->generic != generic) continue;
        if (depth < 0) depth = instance->subtype_depth();
        if (entry->subtype_depth() < depth) return true;
    }
    return false;
}

struct MethodCopy {
    ast::Node* node = nullptr;
    ZelType* type = nullptr;
};

// A method of a generic enum copied for one instance: its function type with
// `container` as receiver and the enum's own type parameters replaced (a
// generic method's own parameters stay), and a generated definition and
// prototype that carry that type; the body stays shared with the generic.
// Empty when the method has no function type, definition or prototype.
MethodCopy copy_enum_method(Resolver& resolver, ZelStructMember* method, ZelType* container,
                            ZelTypeSubtype* instance, ast::Node* enum_decl) {
    ZelType* type = method->resolved_type;
    ast::Node* def = method->node;
    if (!type || type->kind != TypeKind::Fn || !def || def->type != ast::NodeType::FnDef) return {};
    ast::Node* proto = def->data.fn_def->fn_proto;
    if (!proto || proto->type != ast::NodeType::FnProto) return {};

    // The receiver is set before substituting, so the traversal meets the
    // instance's own value type rather than rebuilding the generic's.
    ZelType* with_container = resolver.create_type(TypeKind::Fn);
    type->clone(with_container);
    with_container->data.fn->container_ref = resolver.get_pointer_type(container, TypeKind::Reference);
    ZelType* new_type = resolver.type_placeholders_sub_selective(with_container, instance, enum_decl);
    new_type->is_placeholder = resolver.fn_type_has_placeholder(new_type);

    ast::Node* new_def = resolver.create_node(ast::NodeType::FnDef);
    def->clone(new_def);
    new_def->resolved_type = new_type;
    new_def->root_node = def->get_root_node();
    new_def->data.fn_def->is_generated = true;

    ast::Node* new_proto = resolver.create_node(ast::NodeType::FnProto);
    proto->clone(new_proto);
    new_proto->resolved_type = new_type;
    new_proto->data.fn_proto->fn_def_node = new_def;
    new_def->data.fn_def->fn_proto = new_proto;
    return {new_def, new_type};
}

}  // namespace

// ---------------------------------------------------------------------------
// Queries.

ZelType* Resolver::get_enum_type(ZelType* type) {
    ZelType* t = type;
    for (int step = 0; t && step < MAX_TYPE_WALK; step++) {
        switch (t->kind) {
            case TypeKind::Enum: return t;
            case TypeKind::This:
                // Inside a method: the type the method belongs to.
                if (!t->data.pointer->elem || t->data.pointer->elem == t) return nullptr;
                t = t->data.pointer->elem;
                break;
            case TypeKind::TypeSymbol: t = t->data.type_symbol.underlying_type; break;
            case TypeKind::EnumValue: t = t->data.enum_value->enum_type; break;
            case TypeKind::Pointer:
            case TypeKind::Reference:
            case TypeKind::MutRef:
            case TypeKind::MoveRef:
            case TypeKind::Optional: t = t->data.pointer->elem; break;
            case TypeKind::Subtype: {
                ZelTypeSubtype* instance = t->data.subtype;
                if (instance->final_type) {
                    t = instance->final_type;
                    break;
                }
                ZelType* resolved = resolve_subtype(t, nullptr);
                if (!resolved || resolved == t) {
                    // Not built (yet): the generic enum answers for it.
                    ZelType* generic = instance->generic;
                    return generic && generic->kind == TypeKind::Enum ? generic : nullptr;
                }
                t = resolved;
                break;
            }
            default: return nullptr;
        }
    }
    return nullptr;
}

ZelType* Resolver::get_enum_root(ZelType* type) {
    ZelType* found = get_enum_type(type);
    if (!found) return nullptr;
    ZelType* generic = found->data.enum_->resolved_generic;
    return generic ? generic : found;
}

ZelType* Resolver::resolve_comparator(ZelType* type, ResolveScope*) {
    ZelType* t = type;
    for (int step = 0; t && step < MAX_TYPE_WALK; step++) {
        if (ZelType* found = get_enum_type(t)) {
            ZelType* base = found->data.enum_->base_value_type;
            if (base && base->kind == TypeKind::EnumValue) return base->data.enum_value->discriminator_type;
        }
        if (is_pointer_kind(t->kind)) {
            t = t->data.pointer->elem;
        } else if (t->kind == TypeKind::This && t->data.pointer->elem && t->data.pointer->elem != t) {
            t = t->data.pointer->elem;
        } else {
            return t;
        }
    }
    return nullptr;
}

ZelEnumVariant* Resolver::find_expected_enum_variant(const std::string& name, ZelType* expected_type) {
    ZelType* found = get_enum_type(expected_type);
    return found ? found->data.enum_->find_member(name) : nullptr;
}

ZelType* Resolver::resolve_enum_member_type(ZelType* enum_owner_type, const std::string& field_name,
                                            ZelEnumVariant** member_out) {
    if (member_out) *member_out = nullptr;
    ZelType* owner = enum_owner_type;
    if (!owner) return nullptr;
    if (owner->kind == TypeKind::This) {
        owner = owner->data.pointer->elem;
        if (!owner || owner->kind == TypeKind::This) return nullptr;
    }

    if (owner->kind == TypeKind::Enum) {
        ZelEnumVariant* variant = owner->data.enum_->find_member(field_name);
        if (member_out) *member_out = variant;
        return variant ? variant->resolved_type : nullptr;
    }

    if (owner->kind != TypeKind::Subtype) return nullptr;
    ZelTypeSubtype* instance = owner->data.subtype;
    ZelType* generic = instance->generic;
    if (!generic || generic->kind != TypeKind::Enum) return nullptr;

    ZelType* concrete = instance->final_type;
    if (!concrete && !owner->is_placeholder) concrete = resolve_subtype(owner, nullptr);
    if (concrete && concrete->kind != TypeKind::Enum) concrete = nullptr;

    ZelTypeEnum* table = concrete ? concrete->data.enum_ : generic->data.enum_;
    ZelEnumVariant* variant = table->find_member(field_name);
    if (member_out) *member_out = variant;
    if (!variant) return nullptr;

    ZelType* result = variant->resolved_type;
    if (!concrete) {
        result = type_placeholders_sub(result, instance);
        // Substitution may hand back a value type that another enum owns;
        // the view through this instance gets its own copy.
        if (result && result->kind == TypeKind::EnumValue && is_owned_value_type(result)) {
            ZelType* copy = create_type(TypeKind::EnumValue);
            result->clone(copy);
            result = copy;
        }
    }
    if (result && result->kind == TypeKind::EnumValue) {
        result->data.enum_value->enum_type = concrete ? concrete : owner;
        if (owner->is_placeholder) result->is_placeholder = true;
    }
    return result;
}

ZelType* Resolver::resolve_expected_enum_variant_type(ZelEnumVariant* variant, ZelType* expected_type) {
    if (!variant) return nullptr;
    ZelType* seen = resolve_enum_member_type(expected_type, variant->name, nullptr);
    return seen ? seen : variant->resolved_type;
}

ZelType* Resolver::resolve_enum_value_parent_type(ZelType* enum_type) {
    if (!enum_type || enum_type->kind != TypeKind::Subtype) return enum_type;
    ZelTypeSubtype* instance = enum_type->data.subtype;
    if (!instance->generic || instance->generic->kind != TypeKind::Enum) return enum_type;
    if (instance->final_type) return instance->final_type;
    if (enum_type->is_placeholder) return enum_type;
    ZelType* resolved = resolve_subtype(enum_type, nullptr);
    return resolved && resolved->kind == TypeKind::Enum ? resolved : enum_type;
}

void Resolver::update_enum_value_member(ZelType* enum_value_type, ZelEnumVariant* member) {
    if (!enum_value_type || enum_value_type->kind != TypeKind::EnumValue || !member) return;
    ZelTypeEnumValue* value = enum_value_type->data.enum_value;
    if (!value->enum_type || value->enum_type->kind != TypeKind::Enum) return;
    if (ZelEnumVariant* own = value->enum_type->data.enum_->find_member(member->name)) value->member = own;
}

bool Resolver::is_enum_value_placeholder(ZelType* enum_type) {
    if (!enum_type) return false;
    if (enum_type->is_placeholder) return true;
    if (enum_type->kind != TypeKind::Enum) return false;
    for (ZelType* param : enum_type->data.enum_->type_params) {
        ZelType* value = to_value_type(param);
        if (value && value->is_placeholder) return true;
    }
    return false;
}

array<ZelStructMember*> Resolver::get_enum_payload_fields(ZelType* type) {
    array<ZelStructMember*> result;
    if (!type || type->kind != TypeKind::EnumValue) return result;
    ZelTypeStruct* payload = struct_record(type->data.enum_value->variant_struct);
    if (!payload) return result;
    ZelTypeStruct* value_struct = resolve_struct_type(type);
    if (!value_struct) return result;
    for (ZelStructMember* field : payload->fields) {
        if (!field->node) continue;
        if (ZelStructMember* member = value_struct->find_member(field->get_name())) result.add(member);
    }
    return result;
}

// ---------------------------------------------------------------------------
// Instances of generic enums.

ZelType* Resolver::get_enum_subtype(ZelType* generic, const TypeList& type_args) {
    if (!generic || generic->kind != TypeKind::Enum) return nullptr;
    ZelTypeEnum* source = generic->data.enum_;

    if (ZelType* found = find_instance(generic, type_args, false)) {
        // An instance met again while its own concrete enum is being built
        // (a recursive enum) is handed back as it is.
        if (!is_being_built(m_building_enums, found)) ensure_enum_subtype_final_type(generic, found);
        return found;
    }

    ZelType* instance = create_type(TypeKind::Subtype);
    ZelTypeSubtype* record = instance->data.subtype;
    record->generic = generic;
    record->root_node = source->node;
    record->origin_node = m_subtype_origin;
    record->args = type_args;
    for (ZelType* arg : type_args) {
        if (arg && arg->is_placeholder) instance->is_placeholder = true;
    }
    instance->global_id = fmt::format("{}<{}>", generic->global_id, format_type_list(type_args, false));
    compact_global_id(instance->global_id);
    source->subtypes.add(instance);
    add_instance(generic, instance, source->type_params);

    if (!instance->is_placeholder && defers_to_shallower_build(m_building_enums, instance)) {
        // Built on its first direct use instead; the pending pass leaves it
        // alone, as it does any instance made inside a shallower one.
        if (TypeEnvEntry* entry = m_ctx->generics.struct_envs.get(instance->global_id)) entry->from_method_sig = true;
    }
    ensure_enum_subtype_final_type(generic, instance);
    return instance;
}

void Resolver::ensure_enum_subtype_final_type(ZelType* generic, ZelType* subtype) {
    if (!generic || generic->kind != TypeKind::Enum || !subtype || subtype->kind != TypeKind::Subtype) return;
    ZelTypeEnum* source = generic->data.enum_;
    ZelTypeSubtype* instance = subtype->data.subtype;

    if (subtype->is_placeholder || source->resolve_status < ResolveStatus::BodiesResolved) return;
    ZelType* current = instance->final_type;
    if (current && (current->kind != TypeKind::Enum ||
                    current->data.enum_->variants.size() == source->variants.size())) {
        return;
    }
    ZelType* base_source = source->base_value_type;
    if (source->type_params.empty() || !base_source || base_source->kind != TypeKind::EnumValue) return;
    if (is_being_built(m_building_enums, subtype) || defers_to_shallower_build(m_building_enums, subtype)) return;
    if (subtype->subtype_depth() > MAX_SUBTYPE_DEPTH) return;
    if (refuses_instance(subtype, nullptr)) return;

    // A stale enum is out of sight while its replacement is built, or
    // substitution would hand back its types; it stays if no new one comes.
    ZelType* stale = current;
    instance->final_type = nullptr;
    m_building_enums.add(subtype);
    ZelType* saved_resolving = m_resolving_subtype;
    m_resolving_subtype = subtype;
    ScopeExit restore([&] {
        m_resolving_subtype = saved_resolving;
        m_building_enums.pop_back();
        if (!instance->final_type) instance->final_type = stale;
    });

    const std::string& id = subtype->global_id;
    ast::Node* enum_decl = source->node;
    Context* allocator = m_ctx->allocator;

    ZelType* result = create_type(TypeKind::Enum);
    result->name = id;
    result->display_name = id;
    result->global_id = id;
    ZelTypeEnum* built = result->data.enum_;
    built->resolved_generic = generic;
    built->node = source->node;
    built->discriminator = source->discriminator;
    built->enum_header_struct = source->enum_header_struct;
    // Substitution changes no variant's payload, so the instance is as plain
    // as its generic.
    built->is_plain = source->is_plain;

    ZelType* base = instance_value_type(type_placeholders_sub(base_source, instance));
    if (!base) return;
    base->name = id;
    base->display_name = id;
    base->global_id = id;
    base->is_placeholder = false;
    base->data.enum_value->enum_type = result;
    built->base_value_type = base;

    array<ast::Node*> method_nodes;  // recorded as function instances once the enum is complete
    auto copy_method = [&](ZelStructMember* method) {
        MethodCopy copy = copy_enum_method(*this, method, base, instance, enum_decl);
        if (copy.node) method_nodes.add(copy.node);
        return copy;
    };
    auto take_symbol = [](ZelStructMember* from, ZelStructMember* to, ZelTypeStruct* owner) {
        if (from->symbol == IntrinsicSymbol::None) return;
        to->symbol = from->symbol;
        owner->member_intrinsics[from->symbol] = to;
    };

    // The value struct of the instance holds the members substitution copied
    // from the generic's, methods still typed for the generic: each gets a
    // copy typed for the instance.
    ZelTypeStruct* generic_value_struct = struct_record(base_source->data.enum_value->resolved_struct);
    auto refresh_methods = [&](ZelType* value_type) {
        ZelTypeStruct* target = struct_record(value_type->data.enum_value->resolved_struct);
        if (!generic_value_struct || !target) return;
        for (ZelStructMember* method : generic_value_struct->members) {
            if (method->method_index < 0 || !method->node) continue;
            ZelStructMember* member = target->find_member(method->get_name());
            if (!member) continue;
            MethodCopy copy = copy_method(method);
            if (!copy.node) continue;
            member->node = copy.node;
            member->resolved_type = copy.type;
            take_symbol(method, member, target);
        }
    };
    refresh_methods(base);

    for (ZelEnumVariant* variant : source->variants) {
        if (!variant) continue;
        // A variant whose type cannot be had keeps its place without a type,
        // so the ones after it keep their indices.
        ZelType* value = nullptr;
        ZelType* variant_source = variant->resolved_type;
        if (variant_source && variant_source->kind == TypeKind::EnumValue) {
            value = instance_value_type(type_placeholders_sub(variant_source, instance));
        }
        if (value) {
            std::string name = fmt::format("{}.{}", id, variant->name);
            value->display_name = name;
            value->global_id = name;
            value->name = std::move(name);
            value->is_placeholder = false;
            value->data.enum_value->enum_type = result;
            refresh_methods(value);
        }

        // The declaration node stays the generic's, and so does the node's
        // link to its variant.
        ZelEnumVariant* copy = allocator->create_enum_member();
        copy->name = variant->name;
        copy->value = variant->value;
        copy->node = variant->node;
        copy->resolved_type = value;
        copy->enum_ = built;
        built->variants.add(copy);
        copy->index = static_cast<int32_t>(built->variants.size());
        built->variant_table[copy->name] = copy;
        if (value) value->data.enum_value->member = copy;
    }

    if (ZelTypeStruct* generic_base = struct_record(source->base_struct)) {
        ZelType* base_struct = create_type(TypeKind::Struct);
        source->base_struct->clone(base_struct);
        ZelTypeStruct* record = base_struct->data.struct_;
        record->type = base_struct;
        record->members.clear();
        record->fields.clear();
        record->member_table.clear();
        // Methods are numbered again from the first, as in the generic.
        record->vtable_size = 0;
        for (ZelStructMember* member : generic_base->members) {
            if (!member->node) continue;
            std::string name = member->get_name();
            if (member->method_index < 0) {
                ZelType* field_type = type_placeholders_sub(member->resolved_type, instance);
                record->add_member(allocator, name, member->node, field_type, true);
                continue;
            }
            MethodCopy copy = copy_method(member);
            if (!copy.node) {
                record->add_member(allocator, name, member->node, member->resolved_type, false);
                continue;
            }
            ZelStructMember* added = record->add_member(allocator, name, copy.node, copy.type, false);
            take_symbol(member, added, record);
        }
        built->base_struct = base_struct;
    }

    instance->final_type = result;

    TypeEnvEntry* entry = m_ctx->generics.struct_envs.get(id);
    const map<ZelType*, ZelType*>* subs = entry ? &entry->subs : nullptr;
    for (ast::Node* node : method_nodes) record_specialized_fn_env(node, subs);
}

}  // namespace zk
