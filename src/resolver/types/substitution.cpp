// Type substitution: one traversal that rebuilds a type with its
// placeholders (or This types, or unresolved generic instances) replaced,
// and the operations built on it.
//
// Every operation runs as one session with a memo from input type to result:
// a subtree shared by several parts of the input is rebuilt once (so a type
// graph with much sharing is walked in linear time, not re-walked per path),
// and a struct or enum value that is being rebuilt is entered before its
// members are, so a member type leading back to it (a struct holding a
// pointer to itself) ends at the new object instead of recursing forever.
// Within one session a shared subtree therefore gives one result object;
// across calls, rebuilt fn, lambda and enum-value types are always new.

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "context/context.h"
#include "resolver/resolver.h"
#include "util/flat_pointer_map.h"

namespace zk {

// Input type to result, for one substitution. Most substitutions meet only a
// handful of distinct types, so the first few entries live inline and the
// open table is only built for big inputs. Keys are never null.
struct TypeMemo {
    // Entries are added or overwritten but not removed, so the inline array fills once: the first
    // 8 distinct types stay in small, and the ninth is the first to go to large.
    static constexpr size_t INLINE = 8;
    std::pair<ZelType*, ZelType*> small[INLINE];
    size_t small_count = 0;
    flat_pointer_map<ZelType*, ZelType*> large;

    // The result points at the stored slot, so a type whose result is null still counts as found,
    // and a null return means the type has not been met. Use the pointer before the next set,
    // which may grow the open table and move its slots.
    ZelType** find(ZelType* key) {
        for (size_t i = 0; i < small_count; i++) {
            if (small[i].first == key) return &small[i].second;
        }
        // While small has room, large is still empty, so a miss in the inline entries is final.
        return small_count < INLINE ? nullptr : large.get(key);
    }
    void set(ZelType* key, ZelType* value) {
        // A key can be set twice: the struct and enum value cases enter their new object early,
        // and the session stores the finished result afterwards. Looking first keeps one entry per
        // key; a second entry in small would be hidden behind the older one.
        if (ZelType** found = find(key)) {
            *found = value;
        } else if (small_count < INLINE) {
            small[small_count++] = {key, value};
        } else {
            large[key] = value;
        }
    }
};

namespace {

bool is_this_kind(const ZelType* type) {
    return type && (type->kind == TypeKind::This || type->kind == TypeKind::ThisType);
}

// The runtime Lambda struct once its resolution has started; null before,
// and null when the runtime declares no usable Lambda.
ZelType* ready_lambda_struct(ResolveContext* ctx) {
    // This is the same readiness test as in get_lambda_for_fn, so a lambda made too early can get
    // its struct when it is next rebuilt.
    ZelType* lambda = Resolver::to_value_type(ctx->rt_lambda_type);
    if (!lambda || lambda->kind != TypeKind::Struct) return nullptr;
    return lambda->data.struct_->resolve_status != ResolveStatus::None ? lambda : nullptr;
}

// Whether a type holds an instance without final type
// (ZelType::has_unresolved_subtype), remembered per type for one substitution,
// so that shared subtrees are looked at once.
struct UnresolvedCache {
    pointer_map<ZelType, bool> known;

    // A null type counts as having nothing unresolved. The answers stay in known, so an object of
    // this type should serve one operation only: instances resolved later could still be answered
    // from an old entry.
    bool check(const ZelType* type) { return type && type->has_unresolved_subtype(&known); }
};

}  // namespace

// ---------------------------------------------------------------------------
// The traversal.

template <typename PlaceholderHandler, typename RecursiveCallHandler>
ZelType* Resolver::recursive_type_replace(ZelType* type, ZelTypeSubtype* subs, PlaceholderHandler& handle_placeholder,
                                          RecursiveCallHandler& make_recursive_call, TypeMemo* memo) {
    // Each component goes to make_recursive_call and not straight back into this function, which
    // lets an operation apply its memo and its own checks at each level. The memo is used here
    // only to enter a new struct or enum value early; lookups happen in the session. Some kinds,
    // such as Fn, give a new object even if no component changed, so a new pointer does not prove
    // that something was replaced.
    if (!type) return nullptr;
    auto replace = [&](ZelType* component) -> ZelType* {
        return component ? make_recursive_call(component, subs) : nullptr;
    };
    // The arguments an enum's own type parameters become; `changed` when one
    // differs from the parameter.
    auto enum_args = [&](ZelTypeEnum* record, bool& changed) {
        // The comparison is with to_value_type(param) and not with param itself, since that is
        // what was passed to replace; a parameter stored in another form would otherwise count as
        // changed. For parameters {T, U} with only T mapped to Int, the result is {Int, U} and
        // changed is true.
        TypeList args;
        args.reserve(record->type_params.size());
        changed = false;
        for (ZelType* param : record->type_params) {
            ZelType* value = to_value_type(param);
            ZelType* result = replace(value);
            changed |= result != value;
            args.add(result);
        }
        return args;
    };

    switch (type->kind) {
        case TypeKind::Placeholder: return handle_placeholder(type, subs);

        case TypeKind::Infer: {
            ZelTypeInfer& infer = type->data.infer;
            // The inferred type wins over the placeholder: a bound Infer vanishes from the result,
            // and the type it was bound to is traversed in its place. An unbound one is treated as
            // its placeholder, and one with neither stays.
            if (infer.inferred_type) return replace(infer.inferred_type);
            if (infer.placeholder) return handle_placeholder(infer.placeholder, subs);
            return type;
        }

        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional: {
            // The kinds' bare system types (no element) have nothing to replace.
            ZelType* elem = type->data.pointer->elem;
            // The type is rebuilt from the inside out. With T mapped to Int, an Optional of a
            // Reference to T first yields the Reference to Int and then the Optional of that, each
            // looked up by element and kind in get_pointer_type.
            return elem ? get_pointer_type(replace(elem), type->kind) : type;
        }

        case TypeKind::Array: {
            ZelType* elem = type->data.array.elem;
            return elem ? get_array_type(replace(elem)) : type;
        }

        case TypeKind::Span: {
            ZelTypeSpan* span = type->data.span;
            if (!span->elem) return type;
            // get_span_type takes a single lifetime, so the first one is carried over; null stands
            // for a span that has none.
            ZelLifetime* lifetime = span->lifetimes.empty() ? nullptr : span->lifetimes[0];
            return get_span_type(replace(span->elem), span->is_mut, lifetime);
        }

        case TypeKind::Tuple: {
            TypeList elements;
            elements.reserve(type->data.tuple->elements.size());
            for (ZelType* element : type->data.tuple->elements) elements.add(replace(element));
            return get_tuple_type(elements);
        }

        case TypeKind::Subtype: {
            ZelTypeSubtype* subtype = type->data.subtype;
            TypeList args;
            args.reserve(subtype->args.size());
            // The instance is requested again from its generic with the new arguments, because a
            // final type found for the old arguments would not fit them. Box of T with T mapped to
            // Int becomes get_subtype(Box, {Int}). Turning such an instance into its final type is
            // the work of resolve_concrete_subtypes.
            for (ZelType* arg : subtype->args) args.add(replace(arg));
            return get_subtype(subtype->generic, args);
        }

        case TypeKind::Fn: {
            const ZelTypeFn* source = type->data.fn;
            // The fn gets no memo entry before its parts are done, so it cannot end a cycle by
            // itself. A type that leads back to itself through a fn relies on the early entry of
            // the struct or enum value on the way.
            ZelType* return_type = replace(source->return_type);
            TypeList params;
            params.reserve(source->params.size());
            for (ZelType* param : source->params) params.add(replace(param));
            ZelType* container_ref = replace(source->container_ref);

            ZelType* result = create_type(TypeKind::Fn);
            ZelTypeFn* fn = result->data.fn;
            fn->return_type = return_type;
            fn->params = std::move(params);
            // The fn's own type parameters are copied and not replaced. fn_type_has_placeholder
            // looks at them too, so a fn with placeholder type parameters stays marked even when
            // its parameters and return type have become concrete.
            fn->type_params = source->type_params;
            fn->is_variadic = source->is_variadic;
            fn->container_ref = container_ref;
            fn->is_extern = source->is_extern;
            fn->is_static = source->is_static;
            // The flag is read from the fields of the new fn, so it has to be computed after all
            // of them are set.
            result->is_placeholder = fn_type_has_placeholder(result);
            return result;
        }

        case TypeKind::FnLambda: {
            const ZelTypeFnLambda* source = type->data.fn_lambda;
            ZelType* fn = replace(source->fn);
            ZelType* internal = replace(source->internal);
            ZelType* bound_fn = replace(source->bound_fn);
            ZelType* bind_struct = replace(source->bind_struct);
            // A lambda made before the runtime struct was ready gets it here. If the struct is
            // still not ready, internal stays null and the result is marked as a placeholder
            // below, whatever its fn looks like.
            if (!internal) internal = ready_lambda_struct(m_ctx);

            ZelType* result = create_type(TypeKind::FnLambda);
            ZelTypeFnLambda* lambda = result->data.fn_lambda;
            lambda->fn = fn;
            lambda->internal = internal;
            lambda->bound_fn = bound_fn;
            lambda->bind_struct = bind_struct;
            result->is_placeholder = (fn && fn->is_placeholder) || !internal;
            return result;
        }

        case TypeKind::Enum: {
            ZelTypeEnum* record = type->data.enum_;
            if (record->type_params.empty()) return type;
            bool changed = false;
            TypeList args = enum_args(record, changed);
            // Handing back the input keeps the identity of an enum that the substitution does not
            // touch.
            if (!changed) return type;
            // An enum that is itself an instance names its generic in resolved_generic, and the
            // new instance is made from that. Without one, the enum at hand is taken as the
            // generic.
            return get_enum_subtype(record->resolved_generic ? record->resolved_generic : type, args);
        }

        case TypeKind::Struct: {
            ZelTypeStruct* record = type->data.struct_;
            // A struct with type parameters is instantiated anew from its generic, which is
            // reached through the type symbol on its declaration node. If no argument changed, or
            // no generic struct is found that way, control falls through to the placeholder check
            // below.
            if (!record->type_params.empty()) {
                TypeList args;
                args.reserve(record->type_params.size());
                bool changed = false;
                for (ZelType* param : record->type_params) {
                    ZelType* result = replace(param);
                    changed |= result != param;
                    args.add(result);
                }
                ZelType* symbol = record->node ? record->node->resolved_type : nullptr;
                if (changed && symbol && symbol->kind == TypeKind::TypeSymbol) {
                    ZelType* generic = symbol->data.type_symbol.underlying_type;
                    if (generic && generic->kind == TypeKind::Struct) return get_subtype(generic, args);
                }
            }
            // Without the placeholder flag the struct is returned as it is and its fields are not
            // walked.
            if (!type->is_placeholder) return type;

            // A placeholder struct without a declaration to instantiate (an
            // anonymous struct type): a new struct of its layout fields.
            ZelType* result = create_type(TypeKind::Struct);
            ZelTypeStruct* rebuilt = result->data.struct_;
            result->display_name = type->display_name;
            rebuilt->display_name = record->display_name;
            rebuilt->kind = record->kind;
            rebuilt->type = result;
            // The entry must exist before the field loop. A field that points back to this struct
            // then finds result in the memo and becomes a pointer to the new struct; without the
            // entry the walk would go from struct to pointer to struct without end.
            if (memo) memo->set(type, result);
            bool any_placeholder = false;
            for (size_t i = 0; i < record->fields.size(); i++) {
                ZelStructMember* field = record->fields[i];
                ZelType* field_type = replace(field->resolved_type);
                // Each field gets a new generated node named by its position, field_0, field_1 and
                // so on. The member name is separate: it comes from the old field and is empty
                // when that field has no node.
                ast::Node* node = get_dummy_var(fmt::format("field_{}", rebuilt->fields.size()), nullptr);
                std::string name = field->node ? field->get_name() : std::string();
                rebuilt->add_member(m_ctx->allocator, name, node, field_type, true);
                any_placeholder |= field_type && field_type->is_placeholder;
            }
            // The flag follows the new field types. Fields {T, Int} with T mapped to Float become
            // {Float, Int}, so the result is no longer a placeholder; if T stays, it still is one.
            result->is_placeholder = any_placeholder;
            return result;
        }

        case TypeKind::EnumValue: {
            const ZelTypeEnumValue* source = type->data.enum_value;
            ZelType* parent = source->enum_type;
            // The parent is settled first, because a concrete parent enum already holds the
            // finished variant and then nothing has to be copied. A null parent, or an enum
            // without type parameters, is kept as it is.
            if (parent && parent->kind == TypeKind::Subtype) {
                parent = replace(parent);
            } else if (parent && parent->kind == TypeKind::Enum && !parent->data.enum_->type_params.empty()) {
                ZelTypeEnum* record = parent->data.enum_;
                bool changed = false;
                TypeList args = enum_args(record, changed);
                if (changed) {
                    parent = get_enum_subtype(record->resolved_generic ? record->resolved_generic : parent, args);
                }
            }
            // An instance without a final type has no variants to look into yet. The lookup is
            // skipped for it, and a new enum value that refers to the pending instance is built
            // further down.
            bool pending_instance =
                parent && parent->kind == TypeKind::Subtype && !parent->data.subtype->final_type;
            if (!pending_instance) {
                parent = resolve_enum_value_parent_type(parent);
                if (parent && parent->kind == TypeKind::Enum && !is_enum_value_placeholder(parent)) {
                    ZelTypeEnum* record = parent->data.enum_;
                    // The variant is matched by name, since the source's member may belong to the
                    // generic enum and not to this instance. With no member, or no variant of that
                    // name, the answer is the enum's base_value_type.
                    ZelEnumVariant* variant = source->member ? record->find_member(source->member->name) : nullptr;
                    return variant ? variant->resolved_type : record->base_value_type;
                }
            }

            ZelType* result = create_type(TypeKind::EnumValue);
            // The plain copy still refers to the source's parent and structs. The steps below
            // replace these, the parent first, because the placeholder flag is computed from it.
            ZelTypeEnumValue* value = result->data.enum_value;
            *value = *source;
            result->name = type->name;
            result->display_name = type->display_name;
            if (parent && (parent->kind == TypeKind::Enum || parent->kind == TypeKind::Subtype)) {
                value->enum_type = parent;
            }
            update_enum_value_member(result, source->member);
            result->is_placeholder = is_enum_value_placeholder(value->enum_type);
            // The entry is made before the variant's structs are rebuilt, since a member type can
            // lead back to this enum value. The structs are filled in later on the same object, so
            // whoever picked it up early sees them too.
            if (memo) memo->set(type, result);

            // A variant's structs are copied whole and their member types
            // replaced; methods keep their types.
            auto rebuild_struct = [&](ZelType* old_type) -> ZelType* {
                if (!old_type || old_type->kind != TypeKind::Struct) return old_type;
                ZelType* copy = create_type(TypeKind::Struct);
                old_type->clone(copy);
                ZelTypeStruct* old_record = old_type->data.struct_;
                ZelTypeStruct* record = copy->data.struct_;
                record->type = copy;
                // clone brings over the rest of the record, but its member containers describe the
                // old struct. All three are emptied together and refilled through add_member; old
                // entries left in one of them would mix the two structs' members.
                record->members.clear();
                record->fields.clear();
                record->member_table.clear();
                // The copy numbers its own methods from the start, as the
                // generic's did.
                record->vtable_size = 0;
                array<ZelStructMember*> added;
                added.reserve(old_record->members.size());
                for (ZelStructMember* old_member : old_record->members) {
                    ZelType* member_type = old_member->resolved_type;
                    // A negative method_index marks a member that is not a method, and only those
                    // have their type replaced.
                    if (old_member->method_index < 0) member_type = replace(member_type);
                    std::string name = old_member->node ? old_member->get_name() : std::string();
                    ZelStructMember* member =
                        record->add_member(m_ctx->allocator, name, old_member->node, member_type, true);
                    // A member that belongs to a parent member keeps the field_index it had in the
                    // old struct; the others keep what add_member gave them.
                    if (old_member->parent_member) member->field_index = old_member->field_index;
                    added.add(member);
                }
                // Parent links need a second pass, because a parent may stand later in the list
                // than the member that names it. added runs parallel to the old members, so an
                // index carries over: if old member 2 has old member 0 as its parent, added[2] is
                // linked to added[0] and not to a member of the old struct.
                for (size_t i = 0; i < old_record->members.size(); i++) {
                    ZelStructMember* parent_member = old_record->members[i]->parent_member;
                    if (!parent_member) continue;
                    for (size_t j = 0; j < old_record->members.size(); j++) {
                        if (old_record->members[j] == parent_member) {
                            added[i]->parent_member = added[j];
                            break;
                        }
                    }
                }
                return copy;
            };
            value->variant_struct = rebuild_struct(source->variant_struct);
            value->resolved_struct = rebuild_struct(source->resolved_struct);
            return result;
        }

        default: return type;  // not looked into: a FixedArray's or Promise's element stays
    }
}

// ---------------------------------------------------------------------------
// The operations. Each runs the traversal with its rule; components go
// through the same rule (the operation's own checks) via `recurse`.

namespace {

// One session of an operation: the memo and the recursive call that
// consults it before running the operation's step on a component.
template <typename Step>
struct Session {
    // step receives the session as its second argument, so it can hand it to the traversal as the
    // recursive call and reach the memo. Memo entries do not record which arguments they were made
    // with, so a session must keep to one set of replacements.
    Step step;
    TypeMemo memo;

    // The second argument is ignored, because each operation's step supplies its own arguments to
    // the traversal.
    ZelType* operator()(ZelType* type, ZelTypeSubtype*) { return run(type); }
    ZelType* run(ZelType* type) {
        if (!type) return nullptr;
        if (ZelType** hit = memo.find(type)) return *hit;
        // While step runs there is no entry for type, unless the traversal makes one itself.
        // Storing the result here also covers what step adds after the traversal, such as the
        // final type in resolve_concrete_subtypes.
        ZelType* result = step(type, *this);
        memo.set(type, result);
        return result;
    }
};

template <typename Step>
Session<Step> make_session(Step step) {
    // Going through a function lets Step be deduced, as the type of a lambda cannot be written
    // out.
    return Session<Step>{std::move(step), {}};
}

// The argument a placeholder stands for in `subs`, or the placeholder itself
// when its index has no argument.
ZelType* argument_for(ZelType* placeholder, ZelTypeSubtype* subs) {
    if (!subs || placeholder->kind != TypeKind::Placeholder) return placeholder;
    int64_t index = placeholder->data.placeholder->index;
    // With two arguments, the indexes 0 and 1 are replaced, while -1 or 2 leaves the placeholder
    // in place.
    if (index < 0 || static_cast<uint64_t>(index) >= subs->args.size()) return placeholder;
    // The argument is returned as it is and not traversed again. With arguments {T1, Int}, where
    // T1 is the placeholder of index 1, the placeholder of index 0 becomes T1 and not Int. An
    // argument that contains the placeholder it replaces therefore cannot cause a loop.
    return subs->args[static_cast<size_t>(index)];
}

}  // namespace

// Null subs leaves the placeholders as they are, though composite types are still rebuilt. handle
// is a named local because the traversal takes it by non-const reference, and it is captured by
// reference, so the session must not outlive this call.
ZelType* Resolver::type_placeholders_sub(ZelType* type, ZelTypeSubtype* subs) {
    auto handle = [](ZelType* placeholder, ZelTypeSubtype* s) { return argument_for(placeholder, s); };
    auto session = make_session([&, subs](ZelType* t, auto& self) {
        return recursive_type_replace(t, subs, handle, self, &self.memo);
    });
    return session.run(type);
}

// An index alone does not tell the parameters of two declarations apart: index 0 of a method and
// index 0 of its container would both take args[0]. Here a placeholder is replaced only if its
// source_decl is source_filter, and the others stay for a later substitution.
ZelType* Resolver::type_placeholders_sub_selective(ZelType* type, ZelTypeSubtype* subs, ast::Node* source_filter) {
    auto handle = [source_filter](ZelType* placeholder, ZelTypeSubtype* s) {
        if (placeholder->kind != TypeKind::Placeholder) return placeholder;
        return placeholder->data.placeholder->source_decl == source_filter ? argument_for(placeholder, s)
                                                                            : placeholder;
    };
    auto session = make_session([&, subs](ZelType* t, auto& self) {
        return recursive_type_replace(t, subs, handle, self, &self.memo);
    });
    return session.run(type);
}

// One session serves the whole list, so a type shared by two entries gives one result object in
// both. Results are appended in the order of the list, and what output already holds stays. list
// and output must be different objects, since the loop adds to output while it walks list.
void Resolver::type_placeholders_sub_each(TypeList* list, ZelTypeSubtype* subs, TypeList* output) {
    auto handle = [](ZelType* placeholder, ZelTypeSubtype* s) { return argument_for(placeholder, s); };
    auto session = make_session([&, subs](ZelType* t, auto& self) {
        return recursive_type_replace(t, subs, handle, self, &self.memo);
    });
    for (ZelType* type : *list) output->add(session.run(type));
}

// The filter works as in type_placeholders_sub_selective, and the single session and the order of
// results as in type_placeholders_sub_each.
void Resolver::type_placeholders_sub_each_selective(TypeList* list, ZelTypeSubtype* subs, TypeList* output,
                                                    ast::Node* source_filter) {
    auto handle = [source_filter](ZelType* placeholder, ZelTypeSubtype* s) {
        if (placeholder->kind != TypeKind::Placeholder) return placeholder;
        return placeholder->data.placeholder->source_decl == source_filter ? argument_for(placeholder, s)
                                                                            : placeholder;
    };
    auto session = make_session([&, subs](ZelType* t, auto& self) {
        return recursive_type_replace(t, subs, handle, self, &self.memo);
    });
    for (ZelType* type : *list) output->add(session.run(type));
}

// The caller's map ties each placeholder to one Infer, so passing the same map for several types
// makes them share their inference: binding T through one parameter is then seen in the others. An
// unbound Infer in the input that has a placeholder is exchanged for the map's Infer of that
// placeholder.
ZelType* Resolver::wrap_placeholders_with_infer(ZelType* type, map<ZelType*, ZelType*>& infer_map) {
    auto handle = [&](ZelType* placeholder, ZelTypeSubtype*) {
        auto [it, inserted] = infer_map.try_emplace(placeholder, nullptr);
        if (inserted) {
            ZelType* infer = create_type(TypeKind::Infer);
            infer->data.infer.placeholder = placeholder;
            infer->data.infer.inferred_type = nullptr;
            // The flag marks the Infer as open, and pointer types and fns built around it take it
            // over.
            infer->is_placeholder = true;
            it->second = infer;
        }
        return it->second;
    };
    auto session = make_session([&](ZelType* t, auto& self) {
        return recursive_type_replace(t, nullptr, handle, self, &self.memo);
    });
    return session.run(type);
}

// The map is dropped on return. A caller that has to find the Infer of a given placeholder, or
// share it between types, needs the other overload.
ZelType* Resolver::wrap_placeholders_with_infer(ZelType* type) {
    map<ZelType*, ZelType*> infer_map;
    return wrap_placeholders_with_infer(type, infer_map);
}

ZelType* Resolver::type_placeholders_sub_map(ZelType* type, map<ZelType*, ZelType*>* subs) {
    auto handle = [subs](ZelType* placeholder, ZelTypeSubtype*) -> ZelType* {
        if (!subs) return placeholder;
        // The exact object is tried first because it is a direct lookup; the scan by global_id
        // below is the slower fallback. An empty global_id is ruled out before the scan, as it
        // would match keys that merely have no id either.
        if (ZelType** value = subs->get(placeholder)) return *value;
        if (placeholder->global_id.empty()) return placeholder;
        // The same type parameter reached through a copy of its placeholder.
        for (auto& [key, value] : *subs) {
            if (key && key->global_id == placeholder->global_id) return value;
        }
        return placeholder;
    };
    auto session = make_session([&](ZelType* t, auto& self) {
        return recursive_type_replace(t, nullptr, handle, self, &self.memo);
    });
    return session.run(type);
}

ZelType* Resolver::substitute_this_type(ZelType* type, ZelType* replacement) {
    // A This at the top is handled here, because the session below checks only components, and the
    // traversal returns both This kinds unchanged.
    if (is_this_kind(type)) return replacement;
    auto handle = [](ZelType* placeholder, ZelTypeSubtype*) { return placeholder; };
    auto session = make_session([&](ZelType* t, auto& self) {
        // A nested This becomes the replacement without a memo entry.
        auto recurse = [&](ZelType* component, ZelTypeSubtype*) {
            // The replacement is put in as it stands and is not walked, so a This inside it
            // remains.
            return is_this_kind(component) ? replacement : self.run(component);
        };
        return recursive_type_replace(t, nullptr, handle, recurse, &self.memo);
    });
    return session.run(type);
}

ZelType* Resolver::resolve_concrete_subtypes(ZelType* type, ast::Node* origin) {
    UnresolvedCache unresolved;
    if (!unresolved.check(type)) return type;
    auto handle = [](ZelType* placeholder, ZelTypeSubtype*) { return placeholder; };
    auto session = make_session([&](ZelType* t, auto& self) -> ZelType* {
        // A subtree with nothing unresolved is returned as the same object. Without this check the
        // traversal would give new fn and lambda types even where there is nothing to resolve.
        if (!unresolved.check(t)) return t;
        ZelType* result = recursive_type_replace(t, nullptr, handle, self, &self.memo);
        // Arguments are done before the instance that holds them: for List of Box of Int, Box of
        // Int is resolved first and List is then resolved with that result. An instance that is
        // still a placeholder is left alone, since its arguments are not known yet.
        if (result && result->kind == TypeKind::Subtype && !result->is_placeholder &&
            !result->data.subtype->final_type) {
            result = resolve_subtype(result, origin);
        }
        return result;
    });
    return session.run(type);
}

// ---------------------------------------------------------------------------
// Finalising function types.

ZelType* Resolver::finalize_fn_type(ZelType* type, ast::Node* origin) {
    // A fn that still has placeholders is returned unchanged, as it can be finalised once they are
    // replaced. The result is a new object only if something was unresolved, and
    // finalize_fn_decl_type relies on that to see whether it has work to do.
    if (!type || type->kind != TypeKind::Fn || type->is_placeholder) return type;
    UnresolvedCache unresolved;
    return unresolved.check(type) ? resolve_concrete_subtypes(type, origin) : type;
}

ZelType* Resolver::finalize_fn_decl_type(ast::Node* decl, ast::Node* origin) {
    if (!decl || !decl->resolved_type) return nullptr;
    ZelType* type = finalize_fn_type(decl->resolved_type, origin);
    if (type == decl->resolved_type) return type;
    decl->resolved_type = type;

    ast::Node* proto = nullptr;
    if (decl->type == ast::NodeType::FnDef) proto = decl->data.fn_def->fn_proto;
    else if (decl->type == ast::NodeType::GeneratedFn) proto = decl->data.generated_fn->fn_proto;
    if (!proto) return type;
    // The declaration, its prototype and the parameter nodes each hold a type of their own, so all
    // of them are moved to the new fn type; otherwise a reader of a parameter node would still see
    // the unresolved instance.
    proto->resolved_type = type;
    if (type && type->kind == TypeKind::Fn && proto->type == ast::NodeType::FnProto) {
        const TypeList& params = type->data.fn->params;
        array<ast::Node*>& param_nodes = proto->data.fn_proto->params;
        // The two lists may differ in length, so only the positions present in both are updated.
        size_t count = std::min(params.size(), param_nodes.size());
        for (size_t i = 0; i < count; i++) {
            if (param_nodes[i]) param_nodes[i]->resolved_type = params[i];
        }
    }
    return type;
}

ZelType* Resolver::finalize_member_fn_type(ZelStructMember* member, ast::Node* origin) {
    if (!member || !member->resolved_type) return nullptr;
    // When the member and its node share one type, the node is finalised and the member takes over
    // the result, which keeps them on the same object. If their types differ, only the member's is
    // finalised and the node is not touched.
    ZelType* result = member->node && member->node->resolved_type == member->resolved_type
                          ? finalize_fn_decl_type(member->node, origin)
                          : finalize_fn_type(member->resolved_type, origin);
    member->resolved_type = result;
    return result;
}

bool Resolver::fn_type_has_placeholder(ZelType* fn_type) {
    if (!fn_type || fn_type->kind != TypeKind::Fn) return false;
    const ZelTypeFn* fn = fn_type->data.fn;
    // Only the flags of the direct parts are read, not the types below them, so each part must
    // carry a correct flag before the fn is checked. A type that is not a fn gives false, even if
    // it is a placeholder itself.
    for (const ZelType* param : fn->params) {
        if (param && param->is_placeholder) return true;
    }
    for (const ZelType* param : fn->type_params) {
        if (param && param->is_placeholder) return true;
    }
    if (fn->return_type && fn->return_type->is_placeholder) return true;
    return fn->container_ref && fn->container_ref->is_placeholder;
}

}  // namespace zk
