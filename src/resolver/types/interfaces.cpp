// Interfaces and traits: the members of struct-like types, embedding, the
// binding of a struct to an interface or embedded struct (vtables), method
// signature comparison against an interface, and the trait-bound and
// where-condition tests of generic instances.

#include <string>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"

namespace zk {

namespace {

// ---- Queries in progress ---------------------------------------------------------
// User code can make these questions lead back to themselves: interfaces
// that embed each other, structs that embed each other, or two interfaces
// whose methods take each other's implementers. Each recursive operation
// marks what it is working on for the time of the call, and a question
// already being answered further up this thread's stack is not asked again.

enum class Query : uint8_t { Vtable, Satisfies, Embed };

struct ActiveQuery {
    Query kind;
    const void* a;
    const void* b;
};

thread_local array<ActiveQuery> t_active_queries;

bool is_active(Query kind, const void* a, const void* b) {
    for (const ActiveQuery& query : t_active_queries) {
        if (query.kind == kind && query.a == a && query.b == b) return true;
    }
    return false;
}

// Marks a query for the lifetime of the guard; `entered()` is false when it
// was already in progress (and nothing is marked then).
class QueryGuard {
public:
    QueryGuard(Query kind, const void* a, const void* b) {
        if (is_active(kind, a, b)) return;
        t_active_queries.add({kind, a, b});
        m_entered = true;
    }
    ~QueryGuard() {
        if (m_entered) t_active_queries.pop_back();
    }
    QueryGuard(const QueryGuard&) = delete;
    QueryGuard& operator=(const QueryGuard&) = delete;

    bool entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// ---- Small helpers ---------------------------------------------------------------

const std::string& no_name() {
    static const std::string empty;
    return empty;
}

// A member's name: its declaration's name, or, for a member made without a
// declaration, the key its struct enters it under.
const std::string& member_name(const ZelStructMember* member) {
    if (member->node) return member->node->name;
    if (const ZelTypeStruct* owner = member->parent_struct) {
        for (const auto& [name, entry] : owner->member_table) {
            if (entry == member) return name;
        }
    }
    return no_name();
}

// A method without a body: declared only, to be given by the implementer.
bool is_abstract_method(const ZelStructMember* member) {
    const ast::Node* node = member->node;
    return !node || (node->type == ast::NodeType::FnDef && !node->data.fn_def->body);
}

bool has_body(const ZelStructMember* member) {
    const ast::Node* node = member->node;
    return node && node->type == ast::NodeType::FnDef && node->data.fn_def->body;
}

size_t param_count(const ast::Node* fn_def) {
    const ast::Node* proto = fn_def->data.fn_def->fn_proto;
    return proto && proto->type == ast::NodeType::FnProto ? proto->data.fn_proto->params.size() : 0;
}

bool is_pointer_kind(TypeKind kind) {
    return kind == TypeKind::Pointer || kind == TypeKind::Reference || kind == TypeKind::MutRef ||
           kind == TypeKind::MoveRef;
}

// The embedding field's own member, when the node is an embedding field.
ZelStructMember* embedding_field_member(ast::Node* base_node) {
    return base_node && base_node->type == ast::NodeType::VarDecl ? base_node->data.var_decl->resolved_field
                                                                   : nullptr;
}

}  // namespace

// ---- Members and embeds ----------------------------------------------------------

ZelStructMember* Resolver::resolve_struct_member(ZelType* struct_type, ast::Node* node, ResolveScope& scope) {
    ZelTypeStruct* record = resolve_struct_type(struct_type);
    if (!record || !node) return nullptr;

    ZelStructMember* member = record->add_member(m_ctx->allocator, node->name, node, nullptr, true);
    // Members of the language's own traits carry the trait's meaning.
    member->symbol = record->node ? resolve_intrinsic_symbol(record->node) : IntrinsicSymbol::None;

    if (node->type == ast::NodeType::VarDecl) {
        ZelType* type = resolve(node, scope, 0);
        member->resolved_type = type;
        node->data.var_decl->resolved_field = member;
        if (!type) return member;
        if (type->kind == TypeKind::MoveRef) {
            error(node, errors::MOVE_REF_FIELD);
        }
        // One lifetime stands for every borrow the struct holds.
        if (is_pointer_kind(type->kind) && !record->this_lifetime) {
            record->this_lifetime = m_ctx->allocator->create_lifetime("this", LifetimeKind::This, nullptr, struct_type);
        }
        return member;
    }

    if (node->type == ast::NodeType::FnDef) {
        member->resolved_type = resolve(node, scope, 0);
        // The parser gives every method a declaration spec; a method made
        // without one has no attributes to read.
        ast::DeclSpec* spec = node->get_declspec();
        if (!spec) return member;
        for (ast::Node* attribute : spec->attributes) {
            ast::Node* term = attribute && attribute->type == ast::NodeType::DeclAttribute
                                  ? attribute->data.decl_attribute->term
                                  : nullptr;
            std::string text = resolve_term_string(term);
            auto found = m_ctx->intrinsic_symbols.find(text);
            if (found == m_ctx->intrinsic_symbols.end()) {
                error(node, errors::INVALID_ATTRIBUTE_TERM, text);
                continue;
            }
            member->symbol = found->second;
            record->member_intrinsics[found->second] = member;
        }
    }
    return member;
}

void Resolver::resolve_struct_embed(ZelType* struct_type, ast::Node* base_node, ResolveScope& parent_scope) {
    ZelTypeStruct* record = resolve_struct_type(struct_type);
    if (!record || !base_node) return;
    ZelType* embedded_type = node_get_type(base_node);
    // A name that failed (undeclared, not read) was reported there.
    if (embedded_type && embedded_type->kind == TypeKind::Unknown) {
        record->lost_base = true;
        return;
    }
    ZelTypeStruct* embedded = resolve_struct_type(embedded_type);
    if (!embedded || (embedded->kind != ContainerKind::Struct && embedded->kind != ContainerKind::Interface)) {
        error(base_node, errors::INVALID_EMBED);
        return;
    }
    if (embedded->kind != record->kind) {
        error(base_node, errors::CANNOT_EMBED, format_type_display(embedded_type),
              format_type_display(struct_type));
    }

    // The embedded declaration moves on by one phase, unless it is itself
    // busy embedding (directly or through others) the type being laid out.
    QueryGuard embedding(Query::Embed, record->node, nullptr);
    if (embedded->resolve_status < ResolveStatus::Done && embedded->node &&
        !is_active(Query::Embed, embedded->node, nullptr)) {
        _resolve(embedded->node, parent_scope, 0);
    }

    if (record->is_interface()) {
        record->embeds.add(embedded_type);
        // The count is fixed first: an interface embedding itself adds to
        // the list being read.
        const size_t count = embedded->members.size();
        for (size_t i = 0; i < count; ++i) {
            ZelStructMember* method = embedded->members[i];
            if (!method->is_method()) continue;
            const std::string& name = member_name(method);
            if (record->find_member(name)) continue;
            ZelStructMember* copy =
                record->add_member(m_ctx->allocator, name, method->node, method->resolved_type, true);
            copy->orig_parent = embedded_type;
            copy->symbol = method->symbol;
            if (copy->symbol != IntrinsicSymbol::None) record->member_intrinsics[copy->symbol] = copy;
        }
        return;
    }

    resolve_vtable(embedded_type, struct_type, base_node, true);
    ZelStructMember* field = embedding_field_member(base_node);
    for (ZelStructMember* member : record->members) {
        if (member->is_method() && member->orig_parent == embedded_type && !member->parent_member) {
            member->parent_member = field;
        }
    }
}

// ---- Binding to an interface or an embedded struct ---------------------------------

void Resolver::resolve_vtable(ZelType* base_type, ZelType* derived_type, ast::Node* base_node, bool from_embedding) {
    ZelTypeStruct* base = resolve_struct_type(base_type);
    ZelTypeStruct* derived = resolve_struct_type(derived_type);
    if (!base || !derived) return;
    // A binding that leads back to itself through the base's interfaces
    // is already under way further up.
    QueryGuard guard(Query::Vtable, base, derived);
    if (!guard.entered()) return;

    const IntrinsicSymbol base_symbol = base->node ? resolve_intrinsic_symbol(base->node) : IntrinsicSymbol::None;
    InterfaceImpl* impl = nullptr;
    bool created = false;
    if (base->is_interface()) {
        created = !derived->interface_table.has_key(base_type);
        impl = derived->add_interface(m_ctx->allocator, base_type, derived_type);
        impl->inteface_symbol = base_symbol;
    }

    // Gives up the implementation this call made. A record that existed
    // before (the interface named twice, or reached through two embeds)
    // belongs to the binding that made it and stays.
    auto withdraw = [&] {
        if (!created) return;
        derived->interface_table.unset(base_type);
        for (size_t i = derived->interfaces.size(); i-- > 0;) {
            if (derived->interfaces[i] == impl) {
                derived->interfaces.erase(derived->interfaces.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    };

    ZelTypeSubtype* instance = base_type->kind == TypeKind::Subtype ? base_type->data.subtype : nullptr;
    // Fixed first: a struct embedding itself adds to the list being read.
    const size_t count = base->members.size();
    for (size_t i = 0; i < count; ++i) {
        ZelStructMember* base_member = base->members[i];
        const std::string& name = member_name(base_member);

        if (base_member->is_field()) {
            if (derived->find_member(name)) continue;  // the derived type's own field hides it
            ZelStructMember* promoted = derived->add_member(m_ctx->allocator, name, base_member->node,
                                                            base_member->resolved_type, false);
            promoted->orig_parent = base_type;
            promoted->field_index = base_member->field_index;
            ZelStructMember* parent = nullptr;
            if (base_member->parent_member) parent = derived->find_member(member_name(base_member->parent_member));
            promoted->parent_member = parent ? parent : embedding_field_member(base_node);
            continue;
        }
        // A method whose name is still to be typed asks nothing of a type.
        if (!base_member->is_method() || name.empty()) continue;

        ZelStructMember* derived_member = derived->find_member(name);
        if (!derived_member && has_body(base_member)) {
            if (name == "new" || name == "delete") continue;
            ZelType* copied_type = base_member->resolved_type;
            if (copied_type && copied_type->kind == TypeKind::Fn && copied_type->data.fn->return_type) {
                const ZelTypeFn* fn = copied_type->data.fn;
                copied_type = get_fn_type(fn->return_type, fn->params, fn->is_variadic, derived_type, fn->is_extern,
                                          nullptr);
            }
            derived_member = derived->add_member(m_ctx->allocator, name, base_member->node, copied_type, true);
            derived_member->orig_parent = base_type;
        }
        if (!derived_member) {
            if (!is_abstract_method(base_member)) continue;
            // An interface method whose header is still being typed (`func s`
            // above the next method) is demanded once it is written.
            if (params_still_to_type(base_member->node)) continue;
            // A structural check has no place to report at: it only fails.
            if (!base_node) {
                withdraw();
                return;
            }
            // A method whose header is still being typed (`func cop` above
            // its body) may be this one, and what it gives is then unknown.
            const ast::StructDecl* decl = struct_decl_of(derived);
            if (decl && decl->member_being_typed) {
                derived->lost_base = true;
                continue;
            }
            error(base_node, errors::INTERFACE_METHOD_NOT_IMPLEMENTED, name);
            break;
        }

        ZelType* expected = base_member->resolved_type;
        if (expected && instance) expected = type_placeholders_sub_selective(expected, instance, instance->root_node);
        if (expected) expected = substitute_this_type(expected, derived_type);

        // A signature with a type that failed (reported there) is taken as
        // the implementation: its calls and operators are then no faults.
        if (!derived_member->orig_parent && impl && !compare_impl_type(expected, derived_member->resolved_type) &&
            !holds_unknown(expected) && !holds_unknown(derived_member->resolved_type)) {
            // Through an embedding the derived type simply does not take
            // the interface over.
            if (from_embedding || !base_node) {
                withdraw();
                return;
            }
            error(base_node, errors::INTERFACE_MEMBER_MISMATCH, name,
                  format_type_display(base_type));
            break;
        }
        if (!impl) continue;

        derived_member->is_impl_method = true;
        bool listed = false;
        if (!created) {
            for (ZelStructMember* existing : impl->impl_members) listed = listed || existing == derived_member;
        }
        if (!listed) impl->impl_members.add(derived_member);

        IntrinsicSymbol symbol = base_symbol;
        if (symbol == IntrinsicSymbol::None) symbol = base_member->symbol;
        if (symbol == IntrinsicSymbol::None && base->is_interface()) {
            for (ZelType* embed : base->embeds) {
                ZelTypeStruct* embedded = resolve_struct_type(embed);
                ZelStructMember* same = embedded ? embedded->find_member(name) : nullptr;
                IntrinsicSymbol given = IntrinsicSymbol::None;
                if (same && same->is_method()) {
                    given = embedded->node ? resolve_intrinsic_symbol(embedded->node) : IntrinsicSymbol::None;
                    if (given == IntrinsicSymbol::None) given = same->symbol;
                }
                if (given != IntrinsicSymbol::None) {
                    symbol = given;
                    break;
                }
                if (derived_member->symbol != IntrinsicSymbol::None) break;
            }
        }
        if (symbol != IntrinsicSymbol::None) derived_member->symbol = symbol;
        if (derived_member->symbol != IntrinsicSymbol::None) {
            derived->member_intrinsics[derived_member->symbol] = derived_member;
        }
        impl->inteface_symbol = base_member->symbol;
    }

    // What the base implements, the derived type implements too. Fixed
    // first: binding may add to the base's list when base and derived are
    // the same struct.
    const size_t interface_count = base->interfaces.size();
    for (size_t i = 0; i < interface_count; ++i) {
        resolve_vtable(base->interfaces[i]->interface_type, derived_type, base_node, from_embedding);
    }
}

void Resolver::copy_struct_members(ZelType* from, ZelType* to, ZelStructMember* parent_member) {
    ZelTypeStruct* source = resolve_struct_type(from);
    ZelTypeStruct* target = resolve_struct_type(to);
    if (!source || !target) return;
    const size_t count = source->members.size();
    for (size_t i = 0; i < count; ++i) {
        ZelStructMember* member = source->members[i];
        const std::string& name = member_name(member);
        ZelStructMember* existing = target->find_member(name);
        ZelStructMember* copy = nullptr;
        if (existing && member->is_method()) {
            // An override in place: the slot keeps its indices.
            existing->node = member->node;
            existing->resolved_type = member->resolved_type;
            copy = existing;
        } else {
            copy = target->add_member(m_ctx->allocator, name, member->node, member->resolved_type, true);
            if (parent_member && member->is_field()) {
                copy->parent_member = parent_member;
                copy->field_index = member->field_index;
            }
        }
        if (member->symbol != IntrinsicSymbol::None) {
            copy->symbol = member->symbol;
            target->member_intrinsics[member->symbol] = copy;
        }
    }
}

bool Resolver::compare_impl_type(ZelType* base, ZelType* impl) {
    for (;;) {
        if (base == impl) return true;
        if (!base || !impl) return false;
        while (base->kind == impl->kind && is_pointer_kind(base->kind)) {
            base = base->data.pointer->elem;
            impl = impl->data.pointer->elem;
            if (base == impl) return true;
            if (!base || !impl) return false;
        }

        if (impl->kind == TypeKind::Subtype && base->kind == TypeKind::Struct) {
            if (impl->data.subtype->generic == base) return true;
        } else if (base->kind == TypeKind::Subtype && impl->kind == TypeKind::Struct) {
            if (base->data.subtype->generic == impl) return true;
        } else if (base->kind == TypeKind::Fn) {
            if (impl->kind != TypeKind::Fn) return false;
            const TypeList& base_params = base->data.fn->params;
            const TypeList& impl_params = impl->data.fn->params;
            if (base_params.size() != impl_params.size()) return false;
            for (size_t i = 0; i < base_params.size(); ++i) {
                if (!compare_impl_type(base_params[i], impl_params[i])) return false;
            }
            base = base->data.fn->return_type;
            impl = impl->data.fn->return_type;
            continue;
        }
        break;
    }

    // An interface is met by a struct that implements it, or that implements
    // another instance of the same interface declaration.
    ZelTypeStruct* base_record = resolve_struct_type(base);
    ZelTypeStruct* impl_record = resolve_struct_type(impl);
    if (base_record && impl_record && base_record->is_interface()) {
        for (InterfaceImpl* implemented : impl_record->interfaces) {
            ZelTypeStruct* record = resolve_struct_type(implemented->interface_type);
            if (record && (record == base_record || (base_record->node && record->node == base_record->node))) {
                return true;
            }
        }
    }
    return can_assign(base, impl, false);
}

// ---- Interfaces as traits ---------------------------------------------------------

bool Resolver::interface_satisfies_trait(ZelType* interface_type, ZelType* required_trait) {
    if (!interface_type || !required_trait) return false;
    if (interface_type == required_trait) return true;
    if (!ZelTypeStruct::is_interface(interface_type)) return false;
    // Depth first over the embeds, each interface once: embeds may form
    // cycles.
    array<ZelType*> pending{interface_type};
    array<ZelType*> seen{interface_type};
    while (!pending.empty()) {
        ZelType* current = pending.pop();
        for (ZelType* embed : current->data.struct_->embeds) {
            if (embed == required_trait) return true;
            if (!ZelTypeStruct::is_interface(embed)) continue;
            bool known = false;
            for (ZelType* visited : seen) known = known || visited == embed;
            if (known) continue;
            seen.add(embed);
            pending.add(embed);
        }
    }
    return false;
}

bool Resolver::struct_satisfies_interface(ZelType* struct_type, ZelType* iface_type) {
    if (!ZelTypeStruct::is_interface(iface_type)) return false;
    ZelTypeStruct* record = resolve_struct_type(struct_type);
    if (!record) return false;
    if (record->interface_table.has_key(iface_type)) return true;
    for (InterfaceImpl* impl : record->interfaces) {
        if (interface_satisfies_trait(impl->interface_type, iface_type)) return true;
    }

    // Structural match. Comparing the methods can ask this same question
    // again (through parameters of interface type); the inner asking is
    // answered no.
    QueryGuard guard(Query::Satisfies, record, iface_type);
    if (!guard.entered()) return false;
    const ZelTypeStruct* iface = iface_type->data.struct_;
    const size_t count = iface->members.size();
    for (size_t i = 0; i < count; ++i) {
        ZelStructMember* method = iface->members[i];
        if (!method->is_method() || !is_abstract_method(method)) continue;
        ZelStructMember* own = record->find_member(member_name(method));
        if (!own || !own->is_method() || !own->is_impl_method) return false;
        ZelType* expected = method->resolved_type ? substitute_this_type(method->resolved_type, struct_type) : nullptr;
        if (!compare_impl_type(expected, own->resolved_type)) return false;
    }
    // Binding also compares the struct's own methods against the
    // interface's default methods; when one conflicts, nothing is recorded
    // and the struct does not meet the interface.
    resolve_vtable(iface_type, struct_type, nullptr, false);
    return record->interface_table.has_key(iface_type);
}

bool Resolver::is_constructor_interface_compatible(ZelType* type, ZelType* iface_type) {
    if (!ZelTypeStruct::is_interface(iface_type)) return false;
    const ZelTypeStruct* iface = iface_type->data.struct_;
    if (!iface->embeds.empty()) return false;
    ZelStructMember* method = nullptr;
    for (ZelStructMember* member : iface->members) {
        if (!member->is_method()) continue;
        if (method) return false;  // more than one method
        method = member;
    }
    if (!method || !method->node || method->node->type != ast::NodeType::FnDef ||
        method->node->data.fn_def->fn_kind != ast::FnKind::Constructor) {
        return false;
    }
    const size_t wanted = param_count(method->node);

    ZelStructMember* ctor = type && type->kind == TypeKind::Struct ? type->data.struct_->find_member("new") : nullptr;
    if (!ctor || !ctor->node || ctor->node->type != ast::NodeType::FnDef) return wanted == 0;

    const ast::Node* proto = ctor->node->data.fn_def->fn_proto;
    size_t given = 0;
    size_t required = 0;
    if (proto && proto->type == ast::NodeType::FnProto) {
        for (const ast::Node* param : proto->data.fn_proto->params) {
            ++given;
            if (!param || param->type != ast::NodeType::ParamDecl) continue;
            const ast::ParamDecl* decl = param->data.param_decl;
            if (!decl->default_value && !decl->resolved_default_value && !decl->is_variadic) ++required;
        }
    }
    if (given > 0 && wanted < required) return false;
    if (given < wanted) return false;
    if (wanted == 0) return true;

    ZelType* method_type = method->resolved_type;
    ZelType* ctor_type = ctor->resolved_type;
    if (!method_type || method_type->kind != TypeKind::Fn || !ctor_type || ctor_type->kind != TypeKind::Fn) {
        return false;
    }
    for (size_t i = 0; i < wanted; ++i) {
        ZelType* expected = method_type->data.fn->get_param_at(i);
        if (!expected || expected != ctor_type->data.fn->get_param_at(i)) return false;
    }
    return true;
}

TypeList Resolver::get_placeholder_traits(ZelType* ph) {
    TypeList traits;
    if (!ph || ph->kind != TypeKind::Placeholder) return traits;
    traits = ph->data.placeholder->traits;
    if (const TypeList* extra = m_where_traits.get(ph)) traits.insert(traits.end(), extra->begin(), extra->end());
    return traits;
}

bool Resolver::is_non_copyable(ZelType* type) {
    // Instances and optionals are looked through; the bound keeps a type
    // whose final type leads back to itself from holding the loop.
    for (int step = 0; type && step < 64; ++step) {
        switch (type->kind) {
            case TypeKind::Subtype: type = type->data.subtype->final_type; continue;
            case TypeKind::Optional: type = type->data.pointer->elem; continue;
            case TypeKind::Placeholder: {
                bool no_copy = false;
                for (ZelType* trait : get_placeholder_traits(type)) {
                    if (!trait || trait->kind != TypeKind::Struct || !trait->data.struct_->node) continue;
                    IntrinsicSymbol symbol = resolve_intrinsic_symbol(trait->data.struct_->node);
                    if (symbol == IntrinsicSymbol::Copy) return false;
                    if (symbol == IntrinsicSymbol::NoCopy) no_copy = true;
                }
                return no_copy;
            }
            case TypeKind::Struct:
                for (InterfaceImpl* impl : type->data.struct_->interfaces) {
                    if (impl->inteface_symbol == IntrinsicSymbol::NoCopy) return true;
                }
                return false;
            default: return false;
        }
    }
    return false;
}

bool Resolver::has_failed_bound(ZelType* placeholder) {
    for (ZelType* trait : get_placeholder_traits(placeholder)) {
        if (holds_unknown(trait)) return true;
    }
    return false;
}

bool Resolver::check_trait_bound(ZelType* type_arg, ZelType* trait_type) {
    if (!type_arg || !trait_type) return false;
    if (type_arg->kind == TypeKind::Placeholder) {
        // A bound that failed (reported where it is written) may be it.
        if (has_failed_bound(type_arg)) return true;
        for (ZelType* trait : get_placeholder_traits(type_arg)) {
            if (trait == trait_type) return true;
        }
        return false;
    }

    ZelType* arg = type_arg;
    if (arg->kind == TypeKind::Subtype && arg->data.subtype->generic) arg = arg->data.subtype->generic;

    if (trait_type->kind == TypeKind::Struct && trait_type->data.struct_->node) {
        switch (resolve_intrinsic_symbol(trait_type->data.struct_->node)) {
            case IntrinsicSymbol::Sized:
                if (arg->kind == TypeKind::Void) return false;
                return arg->kind != TypeKind::Struct || !arg->data.struct_->is_interface();
            case IntrinsicSymbol::NoCopy:
            case IntrinsicSymbol::Unsized: return true;
            case IntrinsicSymbol::Copy: return !is_non_copyable(arg);
            default: break;
        }
    }

    if (ZelType* struct_form = eval_struct_type(arg, nullptr)) {
        // So may an implemented interface that failed.
        if (struct_form->data.struct_->lost_base) return true;
        return struct_satisfies_interface(struct_form, trait_type) ||
               is_constructor_interface_compatible(struct_form, trait_type);
    }

    // A builtin meets an operator trait by itself.
    array<IntrinsicSymbol> symbols = interface_get_intrinsics(trait_type);
    if (!symbols.empty()) {
        bool all = true;
        for (IntrinsicSymbol symbol : symbols) all = all && builtin_satisfies_intrinsic(type_arg, symbol);
        if (all) return true;
    }
    return is_constructor_interface_compatible(arg, trait_type);
}

bool Resolver::check_where_condition(WhereCondition* cond, ZelTypeSubtype* subtype_data) {
    if (!cond) return true;
    if (!subtype_data) return false;
    const TypeList& args = subtype_data->args;
    for (const WhereBound& bound : cond->bounds) {
        if (bound.param_index < 0 || static_cast<size_t>(bound.param_index) >= args.size()) return false;
        ZelType* arg = args[static_cast<size_t>(bound.param_index)];
        if (arg && arg->is_placeholder) continue;
        // A bound that failed where it is written is taken as met: what it
        // guards stays, instead of a fault at each use of it.
        if (!bound.trait || holds_unknown(bound.trait)) continue;
        if (!check_trait_bound(arg, bound.trait)) return false;
    }
    return true;
}

}  // namespace zk
