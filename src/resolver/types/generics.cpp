// Generic instantiation: the instances of generic structs and functions,
// the concrete struct an instance stands for, the record of concrete
// instances with the work still pending on them, default instances and the
// where-conditions of implement blocks.
//
// Instances are looked up through the context's instance index (hashed
// argument lists, confirmed with is_same_type), so a generic with thousands
// of instances answers as fast as one with a few, while the answer stays
// the first equal instance in creation order.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "util/scope_guard.h"

namespace zk {

namespace {

// The pairing walk of method instances stops at this depth.
constexpr int MAX_PAIRING_DEPTH = 256;

// Instances whose type constructors (wrappers included, see
// ZelType::nesting_depth) nest deeper than this are never built either: a
// generic that wraps its own argument (S<T> holding S<Array<T>>) grows this
// on every instantiation while its generic nesting stays at one.
constexpr int MAX_INSTANCE_NESTING = 128;

// Tests only the flag on each argument itself and does not walk into its parts. A nested instance
// still counts, because get_subtype marks an instance as a placeholder when one of its own
// arguments is: for R<S<T>> the argument S<T> already carries the flag. Null arguments are
// skipped.
bool has_placeholder(const TypeList& args) {
    for (const ZelType* arg : args) {
        if (arg && arg->is_placeholder) return true;
    }
    return false;
}

// The instance list of a generic struct or enum; null for any other type.
TypeList* instance_list(ZelType* generic) {
    // The address of the returned list is also the key of its family in the instance index, so
    // lookup and filing must both take the list from here.
    if (!generic) return nullptr;
    if (generic->kind == TypeKind::Struct) return &generic->data.struct_->subtypes;
    if (generic->kind == TypeKind::Enum) return &generic->data.enum_->subtypes;
    return nullptr;
}

// Unlike instance_list this looks through to the value type first and also accepts functions. A
// null result is fine for bind_params, which then binds nothing.
const TypeList* type_params_of(ZelType* generic) {
    generic = Resolver::to_value_type(generic);
    if (!generic) return nullptr;
    if (generic->kind == TypeKind::Struct) return &generic->data.struct_->type_params;
    if (generic->kind == TypeKind::Enum) return &generic->data.enum_->type_params;
    if (generic->kind == TypeKind::Fn) return &generic->data.fn->type_params;
    return nullptr;
}

// Null for a function type as well as for a null generic, so callers need another source for the
// name or node; refuses_instance falls back to the displayed type.
ast::Node* declaration_of(ZelType* generic) {
    generic = Resolver::to_value_type(generic);
    if (!generic) return nullptr;
    if (generic->kind == TypeKind::Struct) return generic->data.struct_->node;
    if (generic->kind == TypeKind::Enum) return generic->data.enum_->node;
    return nullptr;
}

// Type parameter i (as a value type) to argument i, for i below both counts.
void bind_params(map<ZelType*, ZelType*>& subs, const TypeList* params, const TypeList& args) {
    // A key that is already in the map is overwritten, whereas pair_types keeps the earlier
    // binding. With two parameters and three arguments only the first two pairs are made; surplus
    // entries on either side are ignored.
    if (!params) return;
    size_t count = std::min(params->size(), args.size());
    for (size_t i = 0; i < count; i++) subs[Resolver::to_value_type((*params)[i])] = args[i];
}

// Returns a reference, so a member without a node needs a string that outlives the call; the
// static empty one serves for that.
const std::string& member_name(const ZelStructMember* member) {
    static const std::string none;
    return member->node ? member->node->name : none;
}

// ---- The instance index ----

// Files the entries [family.filed, count) of an instance list.
template <typename ArgsAt>
void file_new_entries(InstanceFamily& family, size_t count, ArgsAt& args_at, const ZelType* runtime_string) {
    // Filing is incremental: `filed` says how far the list has been worked through. With `filed`
    // at 3 and a count of 5, only positions 3 and 4 are hashed now. Positions cannot be taken out
    // one by one, so a list shorter than `filed` means starting again from nothing.
    if (family.filed > count) family.clear();  // the list was cut short: file it again
    for (size_t i = family.filed; i < count; i++) {
        const TypeList* args = args_at(i);
        // The position still counts as filed afterwards and is not looked at again. An entry must
        // therefore have its kind and arguments in place before it joins the list.
        if (!args) continue;  // no instance: never found
        uint64_t hash = 0;
        if (hash_type_list(*args, runtime_string, hash)) {
            family.insert(hash, static_cast<uint32_t>(i));
        } else {
            // Positions arrive in ascending order here, which find_first_instance relies on to
            // stop early.
            family.unhashed.add(static_cast<uint32_t>(i));
        }
    }
    family.filed = static_cast<uint32_t>(count);
}

// The first position below `count` whose arguments equal `args` and that
// `accept` lets through; -1 when there is none. `args_at(i)` gives the
// arguments at position i, or null when that entry is no instance.
template <typename ArgsAt, typename Accept>
int64_t find_first_instance(Resolver& resolver, const void* list, size_t count, ArgsAt args_at, Accept accept,
                            const TypeList& args) {
    // Fetching the family can empty it when the runtime string type has changed since the last
    // call, so the filing has to come after it and before the search.
    const ZelType* runtime_string = Resolver::to_value_type(resolver.context()->rt_string_type);
    InstanceFamily& family = resolver.context()->generics.index.family(list, runtime_string);
    file_new_entries(family, count, args_at, runtime_string);

    // Equal hashes only suggest equal arguments; is_same_type decides. The null test on the
    // candidate must come before `accept`, because the filter given by find_instance dereferences
    // the list entry without a test of its own.
    auto matches = [&](size_t i) {
        const TypeList* candidate = args_at(i);
        if (!candidate || candidate->size() != args.size() || !accept(i)) return false;
        for (size_t k = 0; k < args.size(); k++) {
            if (!resolver.is_same_type((*candidate)[k], args[k])) return false;
        }
        return true;
    };

    // Arguments without a hash can still equal an instance that has one, so looking at `unhashed`
    // alone would miss it. The whole list is compared in order, and the first match is the answer.
    uint64_t hash = 0;
    if (!hash_type_list(args, runtime_string, hash)) {
        for (size_t i = 0; i < count; i++) {
            if (matches(i)) return static_cast<int64_t>(i);
        }
        return -1;
    }
    // The hashed match is only a candidate, since an unhashed instance made earlier must win over
    // it. If the hash gives position 7 and `unhashed` holds 2 and 9, position 2 is compared and
    // becomes the answer if it matches; otherwise 9 ends the loop and 7 stands.
    int64_t best = family.find(hash, matches);
    for (uint32_t i : family.unhashed) {
        if (best >= 0 && static_cast<int64_t>(i) >= best) break;
        if (matches(i)) {
            best = i;
            break;
        }
    }
    return best;
}

// The list is captured by pointer, so the accessor also sees instances added after it was made. It
// hands out the argument list in place and does not copy it.
auto subtype_args_at(TypeList* list) {
    return [list](size_t i) -> const TypeList* {
        ZelType* instance = (*list)[i];
        return instance && instance->kind == TypeKind::Subtype ? &instance->data.subtype->args : nullptr;
    };
}

// The arguments of a variant sit two steps away, on the subtype its generated function points to.
// A variant without that link is reported as no instance, so it is neither filed nor matched.
auto variant_args_at(array<ast::Node*>* variants) {
    return [variants](size_t i) -> const TypeList* {
        ast::Node* variant = (*variants)[i];
        if (!variant || variant->type != ast::NodeType::GeneratedFn) return nullptr;
        ZelType* subtype = variant->data.generated_fn->fn_subtype;
        return subtype && subtype->kind == TypeKind::Subtype ? &subtype->data.subtype->args : nullptr;
    };
}

}  // namespace

// With `concrete_only` an equal placeholder instance is passed over and the search goes on to
// later ones. This matters once an inference variable is bound: an instance made over the variable
// then compares equal to one over the bound type, yet must not be returned for a concrete request.
ZelType* Resolver::find_instance(ZelType* generic, const TypeList& args, bool concrete_only) {
    TypeList* list = instance_list(generic);
    if (!list) return nullptr;
    auto accept = [&](size_t i) { return !concrete_only || !(*list)[i]->is_placeholder; };
    int64_t found = find_first_instance(*this, list, list->size(), subtype_args_at(list), accept, args);
    return found < 0 ? nullptr : (*list)[static_cast<size_t>(found)];
}

// True when the instance must not be built, whether or not a diagnostic goes out in this call. The
// two limits differ in reach: depth condemns this one instance, while the count, once passed,
// refuses each unbuilt instance brought here. Those already built are unaffected in
// resolve_subtype, which returns their final type before asking.
bool Resolver::refuses_instance(ZelType* subtype, ast::Node* origin) {
    GenericResolver& generics = m_ctx->generics;
    const bool too_deep =
        subtype->nesting_depth() > MAX_INSTANCE_NESTING || subtype->subtype_depth() > MAX_SUBTYPE_DEPTH;
    // add_instance counts an instance before it is resolved, so with the limit at 20000 the check
    // still passes at a count of 20000 and fails from 20001 on.
    if (!too_deep && generics.instances_made <= MAX_INSTANCES) return false;
    ZelTypeSubtype* data = subtype->data.subtype;
    // The node nearest to the use comes first: the origin passed in, then the one stored on the
    // instance, and the generic's declaration last.
    ast::Node* at = origin ? origin : data->origin_node ? data->origin_node : data->root_node;
    // A use that starts a runaway hears of it once; the count is passed
    // once per request (filed under no node).
    const ast::Node* key = too_deep ? at : nullptr;
    // The insertion itself is the test for the first report. Without a node to point at nothing is
    // inserted, so a later call that has one can still report.
    if (at && generics.runaway_reported.try_emplace(key, true).second) {
        ast::Node* decl = declaration_of(data->generic);
        std::string name = decl ? decl->name : format_type_display(data->generic);
        if (too_deep) {
            error(at, errors::GENERIC_NESTS_TOO_DEEPLY, name);
        } else {
            error(at, errors::TOO_MANY_GENERIC_INSTANCES, name);
        }
    }
    return true;
}

// Expects the instance to be in the generic's list already, with its arguments and global id set:
// the filing below walks the list, and the record uses the global id as its key. Placeholder
// instances count against the limit too.
void Resolver::add_instance(ZelType* generic, ZelType* instance, const TypeList& type_params) {
    m_ctx->generics.instances_made++;
    // The next lookup would file the instance as well, but doing it here hashes its arguments as
    // they stand at creation, before an inference variable among them can be bound to something
    // else.
    if (TypeList* list = instance_list(generic)) {
        const ZelType* runtime_string = to_value_type(m_ctx->rt_string_type);
        auto args_at = subtype_args_at(list);
        file_new_entries(m_ctx->generics.index.family(list, runtime_string), list->size(), args_at, runtime_string);
    }
    // Instances over placeholders are indexed for lookup but get no record, so the pending pass
    // does not build them.
    if (!instance || instance->kind != TypeKind::Subtype || instance->is_placeholder) return;

    // Made while a shallower instance of the same generic is being built:
    // the pending pass leaves it to a direct resolution.
    bool from_method_sig = false;
    // Take S<T> with a method that returns S<S<T>>. Building S<i32> makes S<S<i32>>, whose own
    // build would make a deeper one, and so on. The second is deeper than the one being built and
    // is flagged, so the pending pass leaves it and the chain ends there. An instance of equal or
    // smaller depth is not flagged.
    ZelType* resolving = m_resolving_subtype;
    if (resolving && resolving->kind == TypeKind::Subtype &&
        to_value_type(resolving->data.subtype->generic) == to_value_type(generic)) {
        from_method_sig = resolving->subtype_depth() < instance->subtype_depth();
    }
    map<ZelType*, ZelType*> subs;
    bind_params(subs, &type_params, instance->data.subtype->args);
    m_ctx->generics.record_struct(instance->global_id, instance->global_id, generic, instance, std::move(subs),
                                  from_method_sig);
}

// ---------------------------------------------------------------------------
// The record.

bool GenericResolver::record_fn(const std::string& id, std::string name, ast::Node* node, ZelType* generic_fn,
                                map<ZelType*, ZelType*> subs) {
    // When the id is taken, the new name and substitutions are dropped and the existing record
    // stays untouched. `subtype` is left null, which is what marks a function's record.
    auto [it, inserted] = fn_envs.try_emplace(id);
    if (!inserted) return false;
    TypeEnvEntry& entry = it->second;
    entry.name = std::move(name);
    entry.subs = std::move(subs);
    entry.node = node;
    entry.generic_type = generic_fn;
    return true;
}

bool GenericResolver::record_struct(const std::string& id, std::string name, ZelType* generic, ZelType* subtype,
                                    map<ZelType*, ZelType*> subs, bool from_method_sig) {
    // A second call with the same id changes nothing, not even `from_method_sig`; resolve_subtype
    // clears that flag on the entry itself.
    auto [it, inserted] = struct_envs.try_emplace(id);
    if (!inserted) return false;
    TypeEnvEntry& entry = it->second;
    entry.name = std::move(name);
    entry.subs = std::move(subs);
    entry.node = declaration_of(generic);
    entry.generic_type = generic;
    entry.subtype = subtype;
    entry.from_method_sig = from_method_sig;
    // Queues the address of the map entry, not a copy, so a flag cleared later is seen by the
    // pending pass.
    if (subtype && subtype->kind == TypeKind::Subtype && !subtype->data.subtype->final_type) m_pending.add(&entry);
    return true;
}

void GenericResolver::resolve_pending(Resolver* resolver) {
    // A work list: resolving one record may add more at its end, and each
    // is looked at once, so the pass costs time in proportion to the
    // instances made, however they chain.
    for (size_t next = 0; next < m_pending.size(); next++) {
        // The entry is copied out of the list because resolving it can append to `m_pending`
        // through record_struct.
        TypeEnvEntry* entry = m_pending[next];
        ZelType* subtype = entry->subtype;
        // A direct use, or the build of an earlier entry, may have finished this instance since it
        // was queued.
        if (!subtype || subtype->kind != TypeKind::Subtype || subtype->data.subtype->final_type) continue;
        // Never built here; a runaway gets its diagnostic at the use that
        // started it.
        if (resolver->refuses_instance(subtype, nullptr)) continue;
        // With a null origin, resolve_subtype falls back to the current origin or the one stored
        // on the instance, so diagnostics still point at a use.
        if (!entry->from_method_sig) resolver->resolve_subtype(subtype, nullptr);
    }
    // Drops the skipped records as well. They do not come back in a later pass, because
    // record_struct queues an entry only when it first creates it.
    m_pending.clear();
}

// ---------------------------------------------------------------------------
// Struct instances.

ZelType* Resolver::get_subtype(ZelType* generic, const TypeList& type_args) {
    // Finds the first equal instance or makes one, without building its struct; that is left to
    // resolve_subtype. Enums are handed over before the search because get_enum_subtype does the
    // whole job for them.
    if (generic && generic->kind == TypeKind::TypeSymbol) generic = to_value_type(generic);
    if (generic && generic->kind == TypeKind::Enum) return get_enum_subtype(generic, type_args);

    // A concrete request accepts concrete instances only, while one with placeholders takes the
    // first equal instance of either sort.
    const bool concrete = !has_placeholder(type_args);
    if (ZelType* found = find_instance(generic, type_args, concrete)) return found;

    ZelType* instance = create_type(TypeKind::Subtype);
    ZelTypeSubtype* data = instance->data.subtype;
    data->generic = generic;
    data->origin_node = m_subtype_origin;
    data->args = type_args;
    instance->is_placeholder = !concrete;
    if (!generic || generic->kind != TypeKind::Struct) {
        // Nothing to instantiate: an instance of its own, kept nowhere,
        // that resolves to itself.
        return instance;
    }
    ZelTypeStruct* record = generic->data.struct_;
    data->root_node = record->node;
    // The id is the generic's id followed by the argument text: `Box` with `i32` gives `Box<i32>`,
    // which is then compacted. It must be complete before add_instance, which records the instance
    // under it, and resolve_subtype later gives the same id to the final struct.
    instance->global_id = record->global_id;
    instance->global_id += '<';
    instance->global_id += format_type_list(type_args, false);
    instance->global_id += '>';
    compact_global_id(instance->global_id);
    // Must come before add_instance, which files the list's new positions: an instance not yet in
    // the list would not be filed there.
    record->subtypes.add(instance);
    add_instance(generic, instance, record->type_params);
    return instance;
}

// Turns an instance into the struct it stands for, built once and kept in `final_type`. When it
// cannot be built (too deep, over the budget, no generic struct behind it), the instance itself
// comes back, so callers must be ready for a result that is still a Subtype. A type of another
// kind is returned as it is.
ZelType* Resolver::resolve_subtype(ZelType* subtype, ast::Node* origin) {
    if (!subtype || subtype->kind != TypeKind::Subtype) return subtype;
    ZelTypeSubtype* data = subtype->data.subtype;

    // While this call runs, `m_subtype_origin` names the use that caused it, and get_subtype
    // stores it on instances made meanwhile. That is how an error deep in a chain points back at
    // the use that began it. The guard restores the old value on each way out.
    ast::Node* const saved_origin = m_subtype_origin;
    ScopeExit keep_origin([&] { m_subtype_origin = saved_origin; });
    if (ast::Node* cause = origin ? origin : saved_origin) {
        // The first cause is kept; later uses of the same instance do not replace it.
        if (!data->origin_node) data->origin_node = cause;
        m_subtype_origin = cause;
    } else {
        m_subtype_origin = data->origin_node;
    }

    if (data->final_type) return data->final_type;
    // Asked for again while its own members are built (a member type that
    // leads back to it): the struct in the making, not a second build.
    GenericResolver& generics = m_ctx->generics;
    // `final_type` is set only after the members are done, so this map is what stops a struct
    // whose member refers back to it from recursing without end. The struct returned here may
    // still lack some of its members.
    if (ZelType** in_progress = generics.building.get(subtype)) return *in_progress;

    // Reported at each direct request, unlike the limits in refuses_instance, which report once
    // per use. An instance of subtype depth 99 passes; one of depth 100 does not.
    if (subtype->subtype_depth() > MAX_SUBTYPE_DEPTH) {
        ast::Node* at = origin ? origin : data->origin_node ? data->origin_node : data->root_node;
        error_with_notes(at, {}, errors::GENERIC_DEPTH_EXCEEDED, format_type_display(subtype), MAX_SUBTYPE_DEPTH);
        // The use has its diagnostic: the pending pass adds none there.
        generics.runaway_reported.try_emplace(at, true);
        return subtype;
    }
    // Subtype depth has been checked by now, so what can still fail here is the nesting of
    // wrappers or the number of instances.
    if (refuses_instance(subtype, origin)) return subtype;

    ZelType* generic = data->generic;
    if (!generic) return subtype;
    // Enum instances are built by get_enum_subtype. Its final type is preferred, and the instance
    // itself is returned when it has none yet.
    if (generic->kind == TypeKind::Enum) {
        ZelType* instance = get_enum_subtype(generic, data->args);
        if (instance && instance->kind == TypeKind::Subtype && instance->data.subtype->final_type) {
            return instance->data.subtype->final_type;
        }
        return instance;
    }
    if (generic->kind != TypeKind::Struct) return subtype;
    ZelTypeStruct* source = generic->data.struct_;

    // A direct request overrides the reason for which the pending pass would have left the
    // instance alone. A record made here is queued too, since there is no final type yet; the pass
    // skips it once the build below has set one.
    if (!subtype->is_placeholder) {
        if (TypeEnvEntry* entry = generics.struct_envs.get(subtype->global_id)) {
            entry->from_method_sig = false;
        } else {
            map<ZelType*, ZelType*> subs;
            bind_params(subs, &source->type_params, data->args);
            generics.record_struct(subtype->global_id, subtype->global_id, generic, subtype, std::move(subs), false);
        }
    }

    // `saved` takes the old value when the guard is created, before the next line overwrites it.
    // add_instance compares the depth of new instances with this one, so nested builds must put it
    // back.
    ScopeExit keep_resolving([&, saved = m_resolving_subtype] { m_resolving_subtype = saved; });
    m_resolving_subtype = subtype;

    // The final struct has its own name and member tables but shares the generic's declaration
    // node. Its global id equals that of the instance, which lets get_fn_variant find the record
    // of a method's container from the struct alone.
    ZelType* final_type = create_type(TypeKind::Struct);
    final_type->name = format_type_id(subtype);
    final_type->global_id = subtype->global_id;
    ZelTypeStruct* record = final_type->data.struct_;
    record->kind = source->kind;
    record->lost_base = source->lost_base;
    record->node = source->node;
    record->display_name = final_type->name;
    record->global_id = final_type->global_id;
    record->type = final_type;
    if (source->node) resolve_intrinsic_symbol(source->node);

    // Has to be registered before the first member type is substituted, as that may ask for this
    // same instance again. The guard removes the entry on return, when `final_type` has taken over
    // its role.
    generics.building[subtype] = final_type;
    ScopeExit done([&] { generics.building.unset(subtype); });

    ast::Node* filter = source->node;
    // For this declaration the member types are substituted without the filter; for others the
    // selective substitution gets the declaration node to filter by.
    const bool substitute_all = filter && filter->name == "__ZkEnumBase";
    ZelType* final_ref = get_pointer_type(final_type, TypeKind::Reference);

    // Whether the instance has the generic member at all.
    auto has_member = [&](ZelStructMember* member) {
        // Members without a resolved type, and those whose where-condition the arguments fail, are
        // left out of the instance altogether.
        if (!member->resolved_type) return false;
        if (member->where_condition && !check_where_condition(member->where_condition, data)) return false;
        if (member->method_index >= 0 && member->orig_parent && member->parent_member) {
            // A promoted method exists only while the embedded type still
            // has it after instantiation.
            ZelType* parent = type_placeholders_sub_selective(member->orig_parent, data, filter);
            ZelTypeStruct* parent_record = resolve_struct_type(parent);
            // If Outer<T> embeds Inner<T> and Inner<A> drops `show` through a where-condition,
            // then Outer<A> drops the promoted `show` too. When the parent does not resolve to a
            // struct, the method is kept.
            if (parent_record && !parent_record->find_member(member_name(member))) return false;
        }
        return true;
    };
    auto instance_type = [&](ZelStructMember* member, bool is_static) {
        ZelType* type = member->resolved_type;
        // A function type gets its container here, on a copy; anything
        // else is rebuilt by the substitution wherever it holds a
        // parameter, and shared as it is where it does not.
        if (type->kind == TypeKind::Fn && (is_static || member->is_method())) {
            // The generic's function type is shared, so writing the container into it would
            // redirect the generic's own method to this instance. A plain field of function type
            // does not come this way and gets no container.
            ZelType* copy = create_type(TypeKind::Fn);
            type->clone(copy);
            copy->data.fn->container_ref = final_ref;
            if (is_static) copy->data.fn->is_static = true;
            type = copy;
        }
        return substitute_all ? type_placeholders_sub(type, data) : type_placeholders_sub_selective(type, data, filter);
    };
    // Copies the member's declaration so that the instance's type can be set on it without
    // touching the generic's node. The prototype is copied too, because it holds a resolved type
    // and a link back to its definition, and both must refer to the copy.
    auto instance_node = [&](ast::Node* member_node, ZelType* type) -> ast::Node* {
        if (!member_node) return nullptr;
        ast::Node* node = create_node(member_node->type);
        // The generic's own variants were made for the generic container:
        // the copy has none.
        member_node->clone_declaration(node);
        node->resolved_type = type;
        node->root_node = member_node->get_root_node();
        if (member_node->type == ast::NodeType::FnDef) {
            ast::FnDef* def = node->data.fn_def;
            def->is_generated = true;
            if (ast::Node* proto = member_node->data.fn_def->fn_proto) {
                ast::Node* proto_copy = create_node(proto->type);
                proto->clone(proto_copy);
                proto_copy->resolved_type = type;
                if (proto_copy->type == ast::NodeType::FnProto) proto_copy->data.fn_proto->fn_def_node = node;
                def->fn_proto = proto_copy;
            }
        }
        return node;
    };
    // Ties a copy to the generic member in both directions. `variants` is keyed by the id of the
    // instance and is read again below to find a parent's copy. `root_variant` leads straight to
    // the first original: a copy of a copy takes over its source's root instead of adding a link.
    auto link = [&](ZelStructMember* member, ZelStructMember* copy) {
        if (member->symbol != IntrinsicSymbol::None) {
            copy->symbol = member->symbol;
            record->member_intrinsics[member->symbol] = copy;
        }
        member->variants[subtype->id] = copy;
        copy->root_variant = member->root_variant ? member->root_variant : member;
    };

    // The instance gets (at most) the generic's members: size its tables
    // once instead of growing them member by member.
    record->members.reserve(source->members.size());
    record->member_table.reserve(source->member_table.size());
    // Indexed loops: building a member may instantiate other types, and
    // nothing here may hold an iterator across that.
    for (size_t i = 0; i < source->members.size(); i++) {
        ZelStructMember* member = source->members[i];
        if (!has_member(member)) continue;
        ZelType* type = instance_type(member, false);
        ast::Node* node = instance_node(member->node, type);
        ZelStructMember* copy =
            record->add_member(m_ctx->allocator, member_name(member), node, type, member->parent_member == nullptr);
        link(member, copy);
        if (member->orig_parent) {
            copy->orig_parent = type_placeholders_sub_selective(member->orig_parent, data, filter);
        }
        if (ZelStructMember* parent = member->parent_member) {
            // A parent copied earlier in this loop is found under the instance's id. If it has no
            // copy at this point, the link goes to the generic's own parent member.
            ZelStructMember** parent_copy = parent->variants.get(subtype->id);
            copy->parent_member = parent_copy ? *parent_copy : parent;
            copy->field_index = member->field_index;
        }
    }
    // Static members are put together by hand, as add_member serves the instance members. The copy
    // must enter both the list and the name table, and in the table a later member of the same
    // name replaces the earlier one.
    for (size_t i = 0; i < source->static_members.size(); i++) {
        ZelStructMember* member = source->static_members[i];
        if (!has_member(member)) continue;
        ZelType* type = instance_type(member, true);
        ast::Node* node = instance_node(member->node, type);
        ZelStructMember* copy = m_ctx->allocator->create_struct_member();
        copy->node = node;
        copy->resolved_type = type;
        copy->parent_struct = record;
        record->static_members.add(copy);
        record->static_member_table[member_name(member)] = copy;
        link(member, copy);
    }
    // An instance over placeholders is itself still generic in them: S<U> gets U as a type
    // parameter, while S<i32> gets none.
    for (ZelType* arg : data->args) {
        if (arg && arg->is_placeholder) record->type_params.add(arg);
    }

    // Set once the members are complete but before the interfaces, so a where-condition or
    // interface key that leads back to this instance gets the finished struct from the first check
    // of resolve_subtype.
    data->final_type = final_type;

    for (size_t i = 0; i < source->interfaces.size(); i++) {
        InterfaceImpl* impl = source->interfaces[i];
        if (impl->where_condition && !check_where_condition(impl->where_condition, data)) continue;
        // The implementation record is shared with the generic and not copied. Only the table key
        // is made concrete, so that an interface such as Iterator<T> is filed under Iterator<i32>
        // for that argument.
        record->interfaces.add(impl);
        ZelType* key = impl->interface_type;
        if (key && key->kind == TypeKind::Subtype) key = type_placeholders_sub(key, data);
        if (key) record->interface_table[key] = impl;
    }
    return final_type;
}

// ---------------------------------------------------------------------------
// Function instances.

ast::Node* Resolver::get_fn_variant(ZelType* generic_fn, const TypeList& type_args, ast::Node* fn_node) {
    // Finds the variant of a generic function for these arguments or makes one, including its
    // prototype, signature and record. A node always comes back: when no variant can be made, the
    // caller gets the function's first variant or a stub.
    ast::Node* root = fn_node ? fn_node->get_root_node() : nullptr;
    ast::FnDef* def = fn_node && fn_node->type == ast::NodeType::FnDef ? fn_node->data.fn_def : nullptr;

    // A variant of nothing, kept nowhere: what a call gets when no variant
    // can be made.
    auto stub = [&]() {
        // Marked as a placeholder so that it does not pass for a concrete instance. It is not
        // added to the function's variants, so a lookup cannot find it and each request gets a
        // fresh one.
        ZelType* subtype = create_type(TypeKind::Subtype);
        subtype->is_placeholder = true;
        subtype->data.subtype->generic = generic_fn;
        subtype->data.subtype->root_node = root;
        ast::Node* node = create_node(ast::NodeType::GeneratedFn);
        node->module = fn_node ? fn_node->module : nullptr;
        node->token = fn_node ? fn_node->token : nullptr;
        node->root_node = root;
        node->resolved_type = generic_fn;
        node->data.generated_fn->original_fn = fn_node;
        node->data.generated_fn->fn_subtype = subtype;
        subtype->data.subtype->generated_fn = node;
        return node;
    };

    // The limit is applied to the arguments, before the lookup: a deepest argument of depth 99
    // passes and one of depth 100 is reported. Null arguments count as depth zero.
    int deepest = 0;
    for (ZelType* arg : type_args) {
        if (arg) deepest = std::max(deepest, arg->subtype_depth());
    }
    if (deepest > MAX_SUBTYPE_DEPTH) {
        std::string text = fn_node ? fn_node->name : std::string();
        text += '<';
        text += format_type_list(type_args, false);
        text += '>';
        error_with_notes(fn_node, {}, errors::GENERIC_DEPTH_EXCEEDED, text, MAX_SUBTYPE_DEPTH);
        if (def && !def->variants.empty()) return def->variants[0];
        return stub();
    }
    if (!def) return stub();

    array<ast::Node*>* variants = &def->variants;
    auto accept = [](size_t) { return true; };
    int64_t found = find_first_instance(*this, variants, variants->size(), variant_args_at(variants), accept, type_args);
    if (found >= 0) return (*variants)[static_cast<size_t>(found)];
    GenericResolver& generics = m_ctx->generics;
    // Variants that exist already were returned above, so only new ones are refused. The check
    // comes before the increment: at a count of 20000 one more is made, which takes the count to
    // 20001, and the next is refused.
    if (generics.instances_made > MAX_INSTANCES) {
        ast::Node* at = m_subtype_origin ? m_subtype_origin : fn_node;
        // The null key is shared with refuses_instance, so structs and functions together give one
        // such diagnostic per request.
        if (generics.runaway_reported.try_emplace(nullptr, true).second) {
            error(at, errors::TOO_MANY_GENERIC_INSTANCES, fn_node->name);
        }
        return variants->empty() ? stub() : (*variants)[0];
    }
    generics.instances_made++;

    ZelType* subtype = create_type(TypeKind::Subtype);
    ZelTypeSubtype* data = subtype->data.subtype;
    data->generic = generic_fn;
    data->root_node = root;
    data->origin_node = m_subtype_origin;

    ast::Node* generated = create_node(ast::NodeType::GeneratedFn);
    generated->module = fn_node->module;
    generated->token = fn_node->token;
    generated->root_node = root;
    generated->data.generated_fn->original_fn = fn_node;
    generated->data.generated_fn->fn_subtype = subtype;
    data->generated_fn = generated;

    // The variant gets a prototype of its own with cloned parameters, because their resolved types
    // are set below and differ from variant to variant. The return type node is not cloned.
    ast::Node* proto = create_node(ast::NodeType::FnProto);
    ast::FnProto* proto_data = proto->data.fn_proto;
    proto_data->fn_def_node = generated;
    ast::Node* source_proto = def->fn_proto;
    if (source_proto && source_proto->type == ast::NodeType::FnProto) {
        proto_data->return_type = source_proto->data.fn_proto->return_type;
        for (ast::Node* param : source_proto->data.fn_proto->params) {
            if (!param) continue;
            ast::Node* copy = create_node(param->type);
            param->clone(copy);
            proto_data->params.add(copy);
        }
    }
    generated->data.generated_fn->fn_proto = proto;

    // The arguments and the placeholder flag must be set before the variant joins the list, as the
    // index reads an entry once. Joining before the signature is resolved lets a request for the
    // same arguments made meanwhile find this variant instead of making a second one.
    data->args = type_args;
    subtype->is_placeholder = has_placeholder(type_args);
    variants->add(generated);

    ZelType* fn_type = resolve_fn_subtype(subtype);
    generated->resolved_type = fn_type;
    if (fn_type && fn_type->kind == TypeKind::Fn) {
        const TypeList& params = fn_type->data.fn->params;
        // The two counts can differ, for instance when the source has no prototype and the list
        // here is empty, so only the common positions get a type.
        size_t count = std::min(params.size(), proto_data->params.size());
        for (size_t i = 0; i < count; i++) proto_data->params[i]->resolved_type = params[i];
    }

    // A method's record needs its container's bindings as well as its own. For a method `map<U>`
    // of Box<i32> called with `bool`, T to i32 comes from the container and U to bool is added
    // after it. The container is either a built struct, whose record has the bindings, or an
    // instance not yet built, whose arguments are paired directly.
    if (!subtype->is_placeholder) {
        map<ZelType*, ZelType*> subs;
        ZelType* container_ref = fn_type && fn_type->kind == TypeKind::Fn ? fn_type->data.fn->container_ref : nullptr;
        ZelType* container = container_ref ? to_value_type(container_ref->get_elem()) : nullptr;
        if (container && container->kind == TypeKind::Struct) {
            if (const TypeEnvEntry* entry = m_ctx->generics.struct_envs.get(container->global_id)) subs = entry->subs;
        } else if (container && container->kind == TypeKind::Subtype) {
            bind_params(subs, type_params_of(container->data.subtype->generic), container->data.subtype->args);
        }
        bind_params(subs, type_params_of(generic_fn), type_args);
        std::string name = fn_node->name;
        name += '<';
        name += format_type_list(type_args, false);
        name += '>';
        m_ctx->generics.record_fn(resolve_global_id(generated), std::move(name), fn_node, generic_fn,
                                  std::move(subs));
    }

    resolve_fn_lifetimes(generated);
    return generated;
}

// Substitutes the arguments into the generic's signature and keeps the result in `final_type`.
// With T bound to i32, `fn(T) -> Array<T>` becomes `fn(i32) -> Array<i32>`. What is not an
// instance of a function comes back unchanged.
ZelType* Resolver::resolve_fn_subtype(ZelType* subtype) {
    if (!subtype || subtype->kind != TypeKind::Subtype) return subtype;
    ZelTypeSubtype* data = subtype->data.subtype;
    if (data->final_type) return data->final_type;
    ZelType* generic = to_value_type(data->generic);
    if (!generic || generic->kind != TypeKind::Fn) return subtype;
    const ZelTypeFn* fn = generic->data.fn;

    map<ZelType*, ZelType*> subs;
    bind_params(subs, &fn->type_params, data->args);
    ZelType* return_type = type_placeholders_sub_map(fn->return_type, &subs);
    TypeList params;
    params.reserve(fn->params.size());
    for (ZelType* param : fn->params) params.add(type_placeholders_sub_map(param, &subs));
    // The container is passed on without substitution; only the parameters and the return type go
    // through the map.
    ZelType* container = fn->container_ref ? fn->container_ref->get_elem() : nullptr;

    ZelType* result = get_fn_type(return_type, params, fn->is_variadic, container, fn->is_extern, nullptr);
    result = finalize_fn_type(result, data->generated_fn ? data->generated_fn : data->origin_node);
    data->final_type = result;
    return result;
}

namespace {

// Binds the placeholders of the generic side `g` to what stands at their
// place on the concrete side `c`; earlier bindings are kept.
void pair_types(ZelType* g, ZelType* c, map<ZelType*, ZelType*>& subs, int depth) {
    // Single-element wrappers are followed by looping and only branches recurse. `depth` is passed
    // by value, so the limit holds for each path from the root, and steps that merely unwrap a
    // symbol count towards it. A null on either side ends the walk without a binding.
    while (g && c && depth++ < MAX_PAIRING_DEPTH) {
        if (g->kind == TypeKind::TypeSymbol) {
            g = g->data.type_symbol.underlying_type;
            continue;
        }
        if (c->kind == TypeKind::TypeSymbol) {
            c = c->data.type_symbol.underlying_type;
            continue;
        }
        // An inference variable on the generic side stands for its placeholder, whatever it may be
        // bound to by now, since the placeholder is the key the record needs.
        if (g->kind == TypeKind::Infer) {
            g = g->data.infer.placeholder;
            continue;
        }
        // Must come before the comparison of kinds, because a placeholder pairs with a type of
        // whatever kind stands opposite.
        if (g->kind == TypeKind::Placeholder) {
            subs.try_emplace(g, c);
            return;
        }
        if (g->kind != c->kind) return;
        switch (g->kind) {
            case TypeKind::Fn: {
                const ZelTypeFn* gf = g->data.fn;
                const ZelTypeFn* cf = c->data.fn;
                // The return type is walked before the parameters, so if T appears in both, the
                // binding from the return type is the one kept.
                pair_types(gf->return_type, cf->return_type, subs, depth);
                size_t count = std::min(gf->params.size(), cf->params.size());
                for (size_t i = 0; i < count; i++) pair_types(gf->params[i], cf->params[i], subs, depth);
                if (!gf->container_ref || !cf->container_ref) return;
                g = gf->container_ref;
                c = cf->container_ref;
                continue;
            }
            case TypeKind::Pointer:
            case TypeKind::Reference:
            case TypeKind::MutRef:
            case TypeKind::MoveRef:
            case TypeKind::Array:
            case TypeKind::Span:
            case TypeKind::Optional:
                g = g->get_elem();
                c = c->get_elem();
                continue;
            case TypeKind::Subtype: {
                const TypeList& ga = g->data.subtype->args;
                const TypeList& ca = c->data.subtype->args;
                // Arguments are paired by position, which makes sense only when both sides have
                // the same number of them.
                if (ga.empty() || ga.size() != ca.size()) return;
                for (size_t i = 0; i < ga.size(); i++) pair_types(ga[i], ca[i], subs, depth);
                return;
            }
            case TypeKind::FnLambda:
                g = g->data.fn_lambda->fn;
                c = c->data.fn_lambda->fn;
                continue;
            default: return;
        }
    }
}

}  // namespace

// Records a method made by instantiating a container, which has no argument list to read. Its
// bindings are recovered by laying the generic function's type beside the concrete one: `fn(T)`
// against `fn(i32)` yields T to i32.
void Resolver::record_specialized_fn_env(ast::Node* node, const map<ZelType*, ZelType*>* base_subs) {
    if (!node || node->type != ast::NodeType::FnDef) return;
    ZelType* type = node->resolved_type;
    if (!type || type->kind != TypeKind::Fn) return;

    map<ZelType*, ZelType*> subs;
    // Copied first so that these bindings win, as pair_types does not replace a key that is
    // present.
    if (base_subs) subs = *base_subs;
    ast::Node* root = node->root_node;
    ZelType* root_type = root ? root->resolved_type : nullptr;
    const bool has_root = root && root != node;
    if (has_root && root_type && root_type->kind == TypeKind::Fn) pair_types(root_type, type, subs, 0);
    // Without bindings the function is not an instance of a generic, and no record is made.
    if (subs.empty()) return;

    std::string id = resolve_global_id(node);
    std::string name = id;
    m_ctx->generics.record_fn(id, std::move(name), has_root ? root : node, root_type ? root_type : type,
                              std::move(subs));
}

// ---------------------------------------------------------------------------
// Default instances and where-conditions.

ZelType* Resolver::resolve_value(ast::Node* node, ResolveScope& scope) {
    // Resolves a type expression and gives a generic struct written without arguments its default
    // instance. Other types pass straight through. The result may be an instance whose struct has
    // not been built yet.
    ZelType* type = to_value_type(resolve(node, scope, 0));
    if (!type || type->kind != TypeKind::Struct || !type->data.struct_->is_generic()) return type;

    ast::Node* decl = type->data.struct_->node;
    const array<ast::Node*>* params =
        decl && decl->type == ast::NodeType::StructDecl ? &decl->data.struct_decl->type_params : nullptr;
    // All parameters need a default. The loop condition tests the flag again, so the first
    // parameter without one ends the loop with the flag false.
    bool has_defaults = params && !params->empty();
    for (size_t i = 0; has_defaults && i < params->size(); i++) {
        ast::Node* param = (*params)[i];
        has_defaults = param && param->type == ast::NodeType::TypeParam && param->data.type_param->default_type;
    }
    // A default that leads back to the struct whose defaults are being
    // taken cannot be given either.
    array<ZelType*>& defaulting = m_ctx->generics.defaulting;
    const bool reentered = std::find(defaulting.begin(), defaulting.end(), type) != defaulting.end();
    if (!has_defaults || reentered) {
        // The bare generic is returned after the error, so resolution can carry on. For `A<T = A>`
        // written as `A`, the default asks for `A` again, finds it in `defaulting` and ends here
        // instead of recursing.
        error(node, errors::MISSING_TYPE_ARGUMENTS, format_type_display(type));
        return type;
    }

    // Used as a stack: defaults of other structs may be pushed and popped while these are
    // resolved, and the guard removes this entry last.
    defaulting.add(type);
    ScopeExit done([&] { defaulting.pop(); });
    TypeList defaults;
    defaults.reserve(params->size());
    for (ast::Node* param : *params) defaults.add(resolve_value(param->data.type_param->default_type, scope));
    return to_value_type(get_subtype(type, defaults));
}

// When the end of the type is still to be typed, a type that stops at a generic without its
// arguments yields Unknown instead of the bare generic.
ZelType* Resolver::resolve_declared_type(ast::Node* node, ResolveScope& scope, bool end_still_to_type) {
    ZelType* type = resolve_value(node, scope);
    if (!end_still_to_type) return type;
    const ZelType* part = type;
    // Goes through wrappers to the innermost element, so a pointer to a bare generic struct is
    // caught as well. Structs and `This` end the walk even if they report an element.
    while (part && part->kind != TypeKind::Struct && part->kind != TypeKind::This && part->has_elem()) {
        part = part->get_elem();
    }
    // (`Tuple` alone is the empty tuple written whole, and at a line's end
    // the start of `Tuple<...>` as well.)
    const bool lacks_arguments = part && ((part->kind == TypeKind::Struct && part->data.struct_->is_generic()) ||
                                          (part->kind == TypeKind::Tuple && part->data.tuple->elements.empty()));
    return lacks_arguments ? create_type(TypeKind::Unknown) : type;
}

WhereCondition* Resolver::build_where_condition(ast::ImplementBlockData* impl_data, ZelTypeStruct* struct_,
                                                ResolveScope& scope) {
    // Null means unconditional: has_member and the interface loop in resolve_subtype test for it
    // before they check a condition.
    if (!impl_data || impl_data->where_clauses.empty()) return nullptr;
    WhereCondition* condition = m_ctx->allocator->create_where_condition();
    for (size_t c = 0; c < impl_data->where_clauses.size(); c++) {
        const ast::WhereClause clause = impl_data->where_clauses[c];
        std::string_view name = clause.param_name ? std::string_view(clause.param_name->str) : std::string_view();
        // A clause is stored by the position of its parameter, not by its name. For `Map<K, V>`
        // with a bound on V the loop ends with index 1, and the bound is kept as that index with
        // its trait. Without a struct, no name can be found and each clause is reported.
        int64_t index = -1;
        if (struct_) {
            for (size_t i = 0; i < struct_->type_params.size(); i++) {
                ZelType* param = to_value_type(struct_->type_params[i]);
                if (param && param->kind == TypeKind::Placeholder && param->data.placeholder->name == name) {
                    index = static_cast<int64_t>(i);
                    break;
                }
            }
        }
        if (index < 0) {
            error(clause.bound_type, errors::UNKNOWN_TYPE_PARAMETER, name);
            // An unknown name drops only its own clause; the remaining ones are still resolved and
            // checked for errors.
            continue;
        }
        ZelType* trait = clause.bound_type ? resolve_value(clause.bound_type, scope) : nullptr;
        if (trait) condition->bounds.add(WhereBound{index, trait});
    }
    return condition;
}

}  // namespace zk
