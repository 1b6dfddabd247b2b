// Values built from parts: constructions (`P{...}`, `new P{...}`, array
// literals, `{...}` typed by what the context expects), tuples, and the type
// information of a value, `x.(type)`.
//
// A construction first settles the type it builds (written, expected or
// inferred from an array literal), then how it is initialised: a fixed
// array item by item, a key-value or list initialiser through the
// struct's `KvInit` / `ListInit` implementation, the constructor, an enum
// payload or an optional's value; then the named fields, the spread value
// and the fields nobody gave.
//
// Constructions nest in their items as deep as the source nests them. The
// case function keeps a small frame and hands each step to a helper that
// is not inlined into it; items are resolved with the caller's scope
// changed in place and put back, not with a copy per level.

#include <algorithm>
#include <string_view>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

using ast::ResolvedTypeSourceKind;

bool is_unknown(const ZelType* type) { return !type || type->kind == TypeKind::Unknown; }

bool is_pointer_target(const ZelType* type) {
    return type->kind == TypeKind::Pointer || type->kind == TypeKind::MutRef || type->kind == TypeKind::MoveRef;
}

// Resolves `value` expecting `expected`, with `outlet` as the place it is
// moved into; the scope is changed in place and put back.
ZelType* resolve_part(Resolver& resolver, ResolveScope& scope, ast::Node* value, ZelType* expected,
                      ast::Node* outlet) {
    return resolver.resolve_expecting(value, scope, expected, outlet);
}

// Checks the arguments against `method` (a constructor, `list_init` or
// `kv_init`) as a call made at `call_node`. The call must not clear the
// expected type the rest of the construction is checked with.
void call_method(Resolver& resolver, ast::Node* call_node, ResolveScope& scope, ZelStructMember* method,
                 array<ast::Node*>* args) {
    ZelType* fn_type = resolver.finalize_member_fn_type(method, call_node);
    if (!fn_type || fn_type->kind != TypeKind::Fn) return;
    ZelType* const value_type = scope.value_type;
    resolver.resolve_fn_call(call_node, scope, fn_type->data.fn, args, method->node);
    scope.value_type = value_type;
}

// The constructor "new" of an interface bound of a type parameter that
// takes `arity` arguments (any number when negative); null when no bound
// has one.
ZelStructMember* bound_constructor(Resolver& resolver, ZelType* placeholder, int64_t arity) {
    for (ZelType* trait : resolver.get_placeholder_traits(placeholder)) {
        ZelType* value = Resolver::to_value_type(trait);
        if (!value || value->kind != TypeKind::Struct || !value->data.struct_->is_interface()) continue;
        ZelStructMember* ctor = value->data.struct_->find_member("new");
        if (!ctor || !ctor->node || ctor->node->type != ast::NodeType::FnDef ||
            ctor->node->data.fn_def->fn_kind != ast::FnKind::Constructor) {
            continue;
        }
        ZelType* fn = ctor->resolved_type;
        if (!fn || fn->kind != TypeKind::Fn) continue;
        if (arity < 0 || fn->data.fn->params.size() == static_cast<size_t>(arity)) return ctor;
    }
    return nullptr;
}

// A type parameter built without items needs a bound that can build it.
[[gnu::noinline]] bool check_default_constructible(Resolver& resolver, ast::Node* node, ZelType* placeholder) {
    if (bound_constructor(resolver, placeholder, 0)) return true;
    if (!resolver.has_failed_bound(placeholder)) {
        resolver.error(node, errors::CANNOT_DEFAULT_CONSTRUCT, resolver.format_type_display(placeholder));
    }
    return false;
}

// What a construction builds: `result` is its type (a `&move` reference
// for `new`), `build` the type whose value is initialised. Both null when
// the construction has no type to give.
struct Target {
    ZelType* result = nullptr;
    ZelType* build = nullptr;
};

// Whether a written member access names a variant of the expected enum
// under the same name, with the same enum root as the type it built.
bool names_expected_variant(Resolver& resolver, ast::Node* written, ZelType* built, ZelType* expected) {
    if (written->type != ast::NodeType::DotExpr || !written->data.dot_expr->field) return false;
    const std::string name = written->data.dot_expr->field->get_name();
    if (!resolver.find_expected_enum_variant(name, expected)) return false;
    ZelType* root = resolver.get_enum_root(built);
    return root && root == resolver.get_enum_root(expected);
}

[[gnu::noinline]] Target written_target(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    ast::ConstructExpr* data = node->data.construct_expr;
    ast::Node* written = data->type;
    ZelType* expected = scope.value_type;
    ZelType* type = nullptr;
    // The parser reported a type it could not read.
    if (written->type == ast::NodeType::Error) {
        ZelType* unknown = resolver.create_type(TypeKind::Unknown);
        return {unknown, unknown};
    }

    // A bare name of a variant of the enum the context expects builds that
    // variant, whatever else the name means lexically.
    ZelEnumVariant* variant = nullptr;
    if (expected && written->type == ast::NodeType::Identifier) {
        variant = resolver.find_expected_enum_variant(written->name, expected);
    }
    if (variant && variant->node) {
        ast::Identifier* id = written->data.identifier;
        data->resolved_type_is_ambiguous =
            resolver.is_contextual_resolution_ambiguous(written->name, variant->node, scope);
        id->decl = variant->node;
        id->kind = ast::IdentifierKind::Value;
        id->decl_is_provisional = false;
        id->resolved_decl_source = ast::ResolvedDeclSourceKind::Contextual;
        type = resolver.resolve_expected_enum_variant_type(variant, expected);
        written->resolved_type = type;
    } else {
        type = resolver.resolve_value(written, scope);
    }
    if (!type) return {};
    // The written type failed before and was reported there.
    if (type->kind == TypeKind::Unknown) return {type, type};

    if (type->kind == TypeKind::Placeholder && data->items.empty() &&
        !check_default_constructible(resolver, node, type)) {
        return {};
    }

    if (!expected) {
        data->resolved_type_source = ResolvedTypeSourceKind::Explicit;
    } else if (resolver.is_same_type(type, expected) || names_expected_variant(resolver, written, type, expected)) {
        data->resolved_type_source = ResolvedTypeSourceKind::Contextual;
        if (written->type == ast::NodeType::DotExpr) {
            data->resolved_type_is_ambiguous = resolver.is_contextual_resolution_ambiguous(
                written->data.dot_expr->field->get_name(), written->data.dot_expr->resolved_decl, scope);
        }
    } else {
        data->resolved_type_source = ResolvedTypeSourceKind::Explicit;
    }

    if (data->is_new) return {resolver.get_pointer_type(type, TypeKind::MoveRef), type};
    // `&T{...}` (or `&mut`, `&move`, `*`) builds a fresh T in place and
    // gives a reference to it: the fields written are those of the new
    // value, never fields reached through a reference.
    if (type->is_pointer_like() && type->get_elem()) return {type, type->get_elem()};
    return {type, type};
}

// An array literal with no type to expect: the array of its first item's
// type (built through the runtime array's list initialiser).
[[gnu::noinline]] Target inferred_target(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    ast::ConstructExpr* data = node->data.construct_expr;
    if (!data->is_array_literal || data->items.empty() || !data->items[0]) {
        resolver.error(node, errors::CANNOT_INFER_CONSTRUCT);
        return {};
    }
    ZelType* first = resolve_part(resolver, scope, data->items[0], nullptr, nullptr);
    if (!first) return {};
    first = Resolver::to_value_type(first);
    if (first->kind == TypeKind::Unknown) return {first, first};
    // Without the runtime there is no list initialiser to build it with.
    if (!resolver.context()->rt_array_type) return {};
    data->resolved_type_source = ResolvedTypeSourceKind::Inferred;
    ZelType* array_type = resolver.get_array_type(first);
    return {array_type, array_type};
}

[[gnu::noinline]] Target expected_target(Resolver& resolver, ast::Node* node, ResolveScope& scope) {
    ast::ConstructExpr* data = node->data.construct_expr;
    ZelType* expected = Resolver::to_value_type(scope.value_type);
    if (!expected) return inferred_target(resolver, node, scope);
    if (expected->kind == TypeKind::Unknown) return {expected, expected};

    // An array literal built as the fixed array the context expects could
    // not be written with that type: it keeps no type source.
    if (expected->kind == TypeKind::FixedArray && data->is_array_literal) return {expected, expected};
    data->resolved_type_source = ResolvedTypeSourceKind::Contextual;

    if (data->items.empty()) {
        if (expected->kind == TypeKind::Infer && !expected->data.infer.inferred_type) {
            resolver.error(node, errors::CANNOT_INFER_CONSTRUCT);
            return {};
        }
        if (expected->kind == TypeKind::Placeholder && !check_default_constructible(resolver, node, expected)) {
            return {};
        }
    }
    // `new` builds the element of the reference the context expects; a
    // plain construction builds no reference. The construction still has
    // the expected type, but its parts are not checked against a type it
    // cannot build: that would only report the same fault again.
    if (is_pointer_target(expected) != data->is_new) {
        resolver.error(node, errors::CANNOT_INFER_CONSTRUCT);
        const bool buildable = !data->is_new || (expected->has_elem() && expected->get_elem());
        return buildable ? Target{expected, resolver.create_type(TypeKind::Unknown)} : Target{};
    }

    ZelType* build = data->is_new ? expected->get_elem() : expected;
    if (!build) return {};
    // What the expected type stands for: an inference variable's binding,
    // the struct of a method's `this`.
    if (build->kind == TypeKind::Infer && build->data.infer.inferred_type) build = build->data.infer.inferred_type;
    if (build->kind == TypeKind::This && build->get_elem()) build = build->get_elem();
    return {expected, build};
}

// ---- Initialisation ---------------------------------------------------------------

// Whether the code of `scope` may call the constructor of `type`; a refusal
// is reported.
bool constructor_accessible(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* type,
                            ZelStructMember* ctor) {
    const bool is_internal = scope.parent_struct && resolver.is_friend_struct(scope.parent_struct, type);
    if (ctor->check_access(is_internal, false)) return true;
    resolver.error(node, errors::PRIVATE_NOT_ACCESSIBLE, std::string("new"));
    return false;
}

bool is_managed_module(const Resolver& resolver, const ResolveScope& scope) {
    const ast::Module* module = scope.module ? scope.module : resolver.current_module();
    return module && module->kind == ast::ModuleKind::ZM;
}

ZelStructMember* intrinsic_member(ZelTypeStruct* record, IntrinsicSymbol symbol) {
    if (!record) return nullptr;
    ZelStructMember** found = record->member_intrinsics.get(symbol);
    return found ? *found : nullptr;
}

// `T{k: v, ...}`: each entry is a call of the struct's `kv_init`.
[[gnu::noinline]] bool init_key_values(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build,
                                       ZelTypeStruct* record, ZelStructMember* ctor) {
    ast::ConstructExpr* data = node->data.construct_expr;
    ZelStructMember* kv_init = intrinsic_member(record, IntrinsicSymbol::KvInit);
    data->use_kv_init = kv_init != nullptr;
    data->use_list_init = false;
    data->use_alloc_init =
        is_managed_module(resolver, scope) && intrinsic_member(record, IntrinsicSymbol::AllocInit);
    if (!kv_init) {
        // An implemented interface that failed may be the KvInit one.
        if (!record || !record->lost_base) resolver.error(node, errors::NO_KV_INIT, resolver.format_type_display(build));
        return false;
    }
    if (ctor) {
        if (!constructor_accessible(resolver, node, scope, build, ctor)) return false;
        array<ast::Node*> none;
        call_method(resolver, node, scope, ctor, &none);
    }
    array<ast::Node*> entry;
    for (ast::Node* init_node : data->field_inits) {
        const ast::FieldInitExpr* init = init_node->data.field_init_expr;
        entry.clear();
        entry.add(init->key_expr);
        entry.add(init->value);
        call_method(resolver, init_node, scope, kv_init, &entry);
        resolver.record_item_borrows(node, init->key_expr, scope);
        resolver.record_item_borrows(node, init->value, scope);
    }
    return true;
}

// `T{a, b, c}` for a struct with a `list_init`: the items are its arguments.
[[gnu::noinline]] bool init_list(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build,
                                 ZelStructMember* list_init, ZelStructMember* ctor) {
    ast::ConstructExpr* data = node->data.construct_expr;
    if (ctor) {
        if (!constructor_accessible(resolver, node, scope, build, ctor)) return false;
        array<ast::Node*> none;
        call_method(resolver, node, scope, ctor, &none);
    }
    call_method(resolver, node, scope, list_init, &data->items);
    for (ast::Node* item : data->items) resolver.record_item_borrows(node, item, scope);
    return true;
}

// Items checked one by one against `expected` (a fixed array's element or
// an enum payload field's type, by position).
void check_item(Resolver& resolver, ResolveScope& scope, ast::Node* item, ZelType* expected, ast::Node* outlet) {
    if (!item) return;
    ZelType* type = resolve_part(resolver, scope, item, expected, outlet);
    if (type) resolver.check_assignment(item, type, expected, &scope, false);
}

[[gnu::noinline]] void init_fixed_array(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build) {
    const array<ast::Node*>& items = node->data.construct_expr->items;
    const ZelTypeFixedArray& fixed = build->data.fixed_array;
    if (items.size() > fixed.size) {
        resolver.error(node, errors::TOO_MANY_ITEMS, fixed.size, resolver.format_type_display(fixed.elem),
                       items.size(), fixed.size);
    }
    for (ast::Node* item : items) check_item(resolver, scope, item, fixed.elem, nullptr);
}

// Positional items without a list initialiser: the constructor's
// arguments, a type parameter bound's constructor, an enum payload or an
// optional's value. False when the construction has no type to give.
[[gnu::noinline]] bool init_items(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build,
                                  ZelStructMember* ctor) {
    array<ast::Node*>& items = node->data.construct_expr->items;
    if (ctor) {
        if (!constructor_accessible(resolver, node, scope, build, ctor)) return false;
        call_method(resolver, node, scope, ctor, &items);
        resolver.record_constructor_borrows(node, ctor, items, scope);
        return true;
    }
    if (build->kind == TypeKind::Placeholder && !items.empty()) {
        ZelStructMember* bound = bound_constructor(resolver, build, -1);
        if (!bound) {
            if (!resolver.has_failed_bound(build)) resolver.error(node, errors::ARGUMENT_COUNT, 0, items.size());
            return false;
        }
        call_method(resolver, node, scope, bound, &items);
        return true;
    }

    const array<ZelStructMember*> payload = resolver.get_enum_payload_fields(build);
    if (payload.empty()) {
        if (build->kind == TypeKind::Optional) {
            if (items.size() != 1) {
                resolver.error(node, errors::ARGUMENT_COUNT, 1, items.size());
                return false;
            }
            check_item(resolver, scope, items[0], build->get_elem(), nullptr);
            return true;
        }
        if (!items.empty()) {
            // An implemented interface that failed may be the ListInit one.
            const ZelTypeStruct* record = resolver.resolve_struct_type(build);
            if (!record || !record->lost_base) resolver.error(node, errors::ARGUMENT_COUNT, 0, items.size());
            return false;
        }
        return true;
    }
    if (items.empty()) return true;
    if (items.size() < payload.size() && Resolver::arguments_left_open(node)) return false;
    if (items.size() != payload.size()) {
        resolver.error(node, errors::ARGUMENT_COUNT, payload.size(), items.size());
        return false;
    }
    ast::Node* outlet = node->resolved_outlet ? node->resolved_outlet : node;
    for (size_t i = 0; i < items.size(); ++i) {
        check_item(resolver, scope, items[i], payload[i]->resolved_type, outlet);
        resolver.record_part_borrows(node, items[i], payload[i]->resolved_type, -1, payload[i], scope);
    }
    return true;
}

// A spread value gives the fields it shares with the built type; those
// must have the same type in both.
[[gnu::noinline]] ZelType* check_spread(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build) {
    ast::Node* spread = node->data.construct_expr->spread_expr;
    ZelType* type = resolve_part(resolver, scope, spread, nullptr, nullptr);
    if (is_unknown(type)) return type;
    ZelType* value = Resolver::to_value_type(type);
    if (resolver.is_same_type(value, build)) return type;
    ZelTypeStruct* from = resolver.resolve_struct_type(value);
    if (!from) {
        resolver.error(spread, errors::CANNOT_SPREAD_NON_STRUCT, resolver.format_type_display(value));
        return type;
    }
    ZelTypeStruct* to = resolver.resolve_struct_type(build);
    if (!to) return type;
    for (ZelStructMember* field : from->fields) {
        ZelStructMember* same = to->find_member(field->get_name());
        if (!same || !same->is_field() || resolver.is_same_type(field->resolved_type, same->resolved_type)) continue;
        // A field whose type failed was reported where it is declared.
        if (holds_unknown(field->resolved_type) || holds_unknown(same->resolved_type)) continue;
        resolver.error(spread, errors::SPREAD_FIELD_TYPE, field->get_name(),
                       resolver.format_type_display(field->resolved_type), resolver.format_type_display(value),
                       resolver.format_type_display(same->resolved_type), resolver.format_type_display(build));
    }
    return type;
}

// `name: value`: a field written from outside the struct, so private and
// protected fields are refused even inside the struct's own methods.
[[gnu::noinline]] bool init_fields(Resolver& resolver, ast::Node* node, ResolveScope& scope, ZelType* build) {
    for (ast::Node* init_node : node->data.construct_expr->field_inits) {
        ast::FieldInitExpr* init = init_node->data.field_init_expr;
        if (!init->field) continue;
        ZelStructMember* member = resolver.get_struct_member_access(init_node, build, init->field->get_name(), false,
                                                                    true, nullptr, nullptr);
        if (!member) return false;
        init->resolved_field = member;
        if (!init->value) continue;
        ZelType* type = resolve_part(resolver, scope, init->value, member->resolved_type, init_node);
        if (type) resolver.check_assignment(init->value, type, member->resolved_type, &scope, false);
        resolver.record_part_borrows(node, init->value, member->resolved_type, -1, member, scope);
    }
    return true;
}

// Whether a field is named by one of the initialisers.
bool is_given(const array<ast::Node*>& field_inits, const ZelStructMember* field) {
    for (const ast::Node* init_node : field_inits) {
        if (init_node->data.field_init_expr->resolved_field == field) return true;
    }
    return false;
}

// Every own field without a default value must be given, by an initialiser
// or by a spread struct that has a field of that name.
[[gnu::noinline]] void report_missing_fields(Resolver& resolver, ast::Node* node, ZelType* build,
                                             ZelType* spread_type) {
    ast::ConstructExpr* data = node->data.construct_expr;
    if (data->values_left_open) return;
    ZelTypeStruct* record = build->data.struct_;
    // A method whose header is still being typed may be the constructor
    // that gives the fields.
    const ast::StructDecl* decl = Resolver::struct_decl_of(record);
    if (decl && decl->member_being_typed) return;
    ZelTypeStruct* spread_record = nullptr;
    if (data->spread_expr) {
        // A spread value that failed before may have had any field.
        if (is_unknown(spread_type)) return;
        ZelType* value = Resolver::to_value_type(spread_type);
        if (value->kind == TypeKind::Struct) spread_record = value->data.struct_;
        if (spread_record == record) return;
    }
    // Initialisers are matched by the member they resolved to; a long list
    // of them is matched through a sorted copy, so that a struct with many
    // fields does not cost fields times initialisers.
    constexpr size_t kLinearLimit = 16;
    array<const ZelStructMember*> sorted;
    if (data->field_inits.size() > kLinearLimit) {
        sorted.reserve(data->field_inits.size());
        for (const ast::Node* init_node : data->field_inits) {
            sorted.add(init_node->data.field_init_expr->resolved_field);
        }
        std::sort(sorted.begin(), sorted.end());
    }
    std::string built;
    for (ZelStructMember* field : record->fields) {
        if (field->is_promoted() || !field->node || field->node->type != ast::NodeType::VarDecl) continue;
        if (field->node->data.var_decl->initialized_at) continue;
        // A field whose type failed in its declaration (a member still being
        // typed, `retries: i` on the way to `retries: int = 0`) was reported
        // there; demanding it here is the same fault.
        const ast::Node* field_type = field->node->data.var_decl->type;
        if (field_type && field_type->type == ast::NodeType::Error) continue;
        if (holds_unknown(field->resolved_type)) continue;
        // Nor one whose line ended before its ";": its default may still come.
        if (field->node->data.var_decl->end_still_to_type) continue;
        const bool given = sorted.empty() ? is_given(data->field_inits, field)
                                          : std::binary_search(sorted.begin(), sorted.end(), field);
        if (given) continue;
        const std::string name = field->get_name();
        if (spread_record) {
            const ZelStructMember* spread_field = spread_record->find_member(name);
            if (spread_field && spread_field->is_field() && !spread_field->is_promoted()) continue;
        }
        if (built.empty()) built = resolver.format_type_display(build);
        resolver.error(node, errors::MISSING_FIELD, name, built);
    }
}

// How a type that is no unit and no fixed array is initialised, from the
// initialiser it uses to the fields nobody gave.
[[gnu::noinline]] ZelType* initialise(Resolver& resolver, ast::Node* node, ResolveScope& scope, Target target,
                                      ZelType* expected) {
    ast::ConstructExpr* data = node->data.construct_expr;
    ZelType* build = target.build;
    ZelTypeStruct* record = resolver.resolve_struct_type(build);
    ZelStructMember* ctor = record ? record->get_constructor() : nullptr;
    if (ctor && (!ctor->node || ctor->node->type != ast::NodeType::FnDef)) ctor = nullptr;

    if (data->items.empty() && !data->field_inits.empty() &&
        data->field_inits[0]->data.field_init_expr->key_expr) {
        return init_key_values(resolver, node, scope, build, record, ctor) ? target.result : nullptr;
    }

    const bool managed = is_managed_module(resolver, scope);
    const bool plain_list = !data->items.empty() && data->field_inits.empty() && !data->spread_expr;
    ZelStructMember* list_init = intrinsic_member(record, IntrinsicSymbol::ListInit);
    data->use_kv_init = false;
    data->use_alloc_init = managed && intrinsic_member(record, IntrinsicSymbol::AllocInit);
    if (list_init && plain_list) {
        data->use_list_init = true;
        return init_list(resolver, node, scope, build, list_init, ctor) ? target.result : nullptr;
    }
    data->use_list_init = false;

    if (!init_items(resolver, node, scope, build, ctor)) return nullptr;
    if (build->kind == TypeKind::Optional) return target.result;

    // A value built as another type than expected is converted, not moved
    // into the place that expected it.
    if (node->resolved_outlet && expected && !resolver.is_same_type(expected, build)) node->resolved_outlet = nullptr;

    ZelType* spread_type = data->spread_expr ? check_spread(resolver, node, scope, build) : nullptr;
    if (!init_fields(resolver, node, scope, build)) return nullptr;
    resolver.record_spread_borrows(node, build, scope);
    if (build->kind == TypeKind::Struct) resolver.check_construct_lifetime_bounds(node, build, scope);
    // A construct whose "}" (or ")", for a variant built by call syntax) is
    // still to come is being typed: the fields it lacks are not written
    // yet (the parser reported where it stopped).
    const bool cut = node->end_token && node->end_token->type != TokenType::RBRACE &&
                     node->end_token->type != TokenType::RPAREN;
    if (cut) return target.result;
    if (build->kind == TypeKind::Struct && !ctor) report_missing_fields(resolver, node, build, spread_type);
    if (resolver.context()->revision == Revision::Later) resolver.report_missing_enum_fields(node, build, spread_type);
    return target.result;
}

}  // namespace

ZelType* Resolver::case_construct_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::ConstructExpr* data = node->data.construct_expr;
    bool is_call = false;
    ZelType* call_type = resolve_call_written_as_construct(node, scope, is_call);
    if (is_call) return call_type;
    data->use_list_init = false;
    data->use_alloc_init = false;
    data->resolved_type_source = ResolvedTypeSourceKind::None;
    ZelType* expected = scope.value_type;
    // The value is built in the place that receives it.
    if (scope.move_outlet && !data->is_new) {
        node->resolved_outlet = scope.move_outlet;
        node->analysis.moved = true;
    }

    const Target target = data->type ? written_target(*this, node, scope) : expected_target(*this, node, scope);
    if (!target.result) return nullptr;
    ZelType* build = target.build;
    if (build->kind == TypeKind::Unknown) return target.result;
    // A refused construction is reported once: its type is unknown, not
    // missing, so that nothing asks for it again.
    if (!check_tuple_enum_construct(node, build)) return create_type(TypeKind::Unknown);

    if (build->kind == TypeKind::Unit && data->items.empty() && data->field_inits.empty() && !data->spread_expr) {
        node->type = ast::NodeType::UnitExpr;
        return m_ctx->system_types.unit;
    }
    if (build->kind == TypeKind::FixedArray) {
        init_fixed_array(*this, node, scope, build);
        return target.result;
    }
    return initialise(*this, node, scope, target, expected);
}

ZelType* Resolver::case_tuple_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    // The tuple's owner is the variable or place it initialises, when there
    // is one: its items are moved into it.
    if (scope.move_outlet) node->resolved_outlet = scope.move_outlet;
    const array<ast::Node*>& items = node->data.tuple_expr->items;
    TypeList item_types;
    item_types.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        ZelType* type = resolve(items[i], scope, 0);
        if (!type) return nullptr;
        item_types.push_back(type);
        record_part_borrows(node, items[i], type, static_cast<int>(i), nullptr, scope);
    }
    return get_tuple_type(item_types);
}

// ---- Type information ------------------------------------------------------------

ZelType* Resolver::case_type_info_expr(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    ast::TypeInfoExpr* info = node->data.type_info_expr;
    ZelType* operand = resolve(info->expr, scope, flags);
    // The later revision knows type information only as the subject of a
    // type switch, which reads the operand itself.
    if (!operand || m_ctx->revision == Revision::Later) return nullptr;
    ensure_temp_owner(info->expr, operand, scope, false);

    ast::Node* decl = get_reflect_type_decl(scope);
    if (!decl) {
        error(node, errors::REFLECT_TYPE_NOT_LOADED);
        return nullptr;
    }
    ZelType* type = to_value_type(decl->resolved_type);
    if (!type || type->kind != TypeKind::Struct) {
        error(node, errors::REFLECT_TYPE_NOT_STRUCT);
        return nullptr;
    }
    for (ZelStructMember* member : type->data.struct_->members) {
        ast::Node* fn = member->node;
        if (fn && fn->type == ast::NodeType::FnDef && fn->data.fn_def->fn_kind == ast::FnKind::Constructor) {
            info->resolved_ctor = fn;
            return type;
        }
    }
    error(node, errors::REFLECT_TYPE_NO_CONSTRUCTOR);
    return nullptr;
}

// The later revision builds a tuple variant with call syntax, and only with
// it, and requires the fields of an enum value that have no default.

namespace {

bool has_default_value(const ZelStructMember* field) {
    return field->node && field->node->type == ast::NodeType::VarDecl && field->node->data.var_decl->initialized_at;
}

ZelType* struct_form_type(ZelType* type) {
    return type && type->kind == TypeKind::Struct ? type : nullptr;
}

// The names a construction gives, sorted, so that a long list of
// initialisers against a wide enum does not cost one times the other.
class GivenNames {
public:
    void add(std::string_view name) { m_names.add(name); }
    void seal() { std::sort(m_names.begin(), m_names.end()); }
    bool contains(std::string_view name) const { return std::binary_search(m_names.begin(), m_names.end(), name); }

private:
    array<std::string_view> m_names;
};

}  // namespace

ZelEnumVariant* Resolver::get_resolved_enum_variant_member(ZelType* type, ast::Node* type_node) {
    if (type && type->kind == TypeKind::This && type->get_elem()) type = type->get_elem();
    if (type && type->kind == TypeKind::EnumValue && type->data.enum_value->member) {
        return type->data.enum_value->member;
    }
    if (!type_node) return nullptr;
    ast::Node* decl = nullptr;
    if (type_node->type == ast::NodeType::Identifier) {
        decl = type_node->data.identifier->decl;
    } else if (type_node->type == ast::NodeType::DotExpr) {
        decl = type_node->data.dot_expr->resolved_decl;
    } else {
        decl = type_node->get_decl(std::nullopt, m_ctx->revision);
    }
    if (!decl || decl->type != ast::NodeType::EnumVariant) return nullptr;
    return decl->data.enum_variant->resolved_enum_variant;
}

array<ZelStructMember*> Resolver::get_required_enum_base_fields(ZelType* type) {
    array<ZelStructMember*> result;
    ZelType* enum_type = get_enum_type(type);
    if (!enum_type || enum_type->kind != TypeKind::Enum || !enum_type->data.enum_->base_struct) return result;
    ZelType* base = struct_form_type(eval_struct_type(enum_type->data.enum_->base_struct, nullptr));
    if (!base) return result;
    for (ZelStructMember* field : base->data.struct_->fields) {
        if (!field->is_promoted() && !has_default_value(field)) result.add(field);
    }
    return result;
}

bool Resolver::is_enum_storage_field(const ZelType* type, std::string_view name) {
    if (type && type->kind == TypeKind::This && type->get_elem()) type = type->get_elem();
    if (!type || type->kind != TypeKind::EnumValue) return false;
    return name == type->data.enum_value->discriminator_field || name == "__data";
}

array<ZelStructMember*> Resolver::get_required_enum_fields(ZelType* type) {
    array<ZelStructMember*> result;
    if (type && type->kind == TypeKind::This && type->get_elem()) type = type->get_elem();
    if (!type || type->kind != TypeKind::EnumValue) return result;
    const ZelTypeEnumValue* value = type->data.enum_value;
    ZelType* resolved = struct_form_type(value->resolved_struct);
    if (!resolved) return result;
    for (ZelStructMember* field : resolved->data.struct_->fields) {
        if (field->is_promoted() || has_default_value(field)) continue;
        const std::string name = field->get_name();
        if (is_enum_storage_field(type, name)) continue;
        result.add(field);
    }
    ZelType* payload = struct_form_type(value->variant_struct);
    ZelType* form = struct_form_type(eval_struct_type(type, nullptr));
    if (!payload || !form) return result;
    for (ZelStructMember* field : payload->data.struct_->fields) {
        if (field->is_promoted() || has_default_value(field)) continue;
        if (ZelStructMember* member = form->data.struct_->find_member(field->get_name())) result.add(member);
    }
    return result;
}

bool Resolver::check_tuple_enum_construct(ast::Node* node, ZelType* build) {
    if (m_ctx->revision != Revision::Later) return true;
    const ast::ConstructExpr* data = node->data.construct_expr;
    ZelEnumVariant* variant = get_resolved_enum_variant_member(build, data->type);
    const bool tuple_form = variant && variant->node && variant->node->type == ast::NodeType::EnumVariant &&
                            variant->node->data.enum_variant->is_tuple_form;
    if (!data->is_tuple_enum_construct) {
        if (!tuple_form) return true;
        error(node, errors::TUPLE_ENUM_NEEDS_CALL_SYNTAX);
        return false;
    }
    if (!tuple_form) {
        error(node, errors::TUPLE_ENUM_NEEDS_TUPLE_VARIANT);
        return false;
    }
    if (!data->field_inits.empty() || data->spread_expr) {
        error(node, errors::TUPLE_ENUM_POSITIONAL_ONLY);
        return false;
    }
    const array<ZelStructMember*> base_fields = get_required_enum_base_fields(build);
    if (!base_fields.empty()) {
        error(node, errors::TUPLE_ENUM_BASE_FIELD, base_fields[0]->get_name());
        return false;
    }
    return true;
}

void Resolver::report_missing_enum_fields(ast::Node* node, ZelType* build, ZelType* spread_type) {
    const ast::ConstructExpr* data = node->data.construct_expr;
    if (data->values_left_open) return;
    // A spread value that failed before may have had any field.
    if (data->spread_expr && (!spread_type || spread_type->kind == TypeKind::Unknown)) return;
    const array<ZelStructMember*> required = get_required_enum_fields(build);
    if (required.empty()) return;

    // The names stay valid while this runs: the members and tokens that
    // hold them belong to the request.
    array<std::string> owned;
    GivenNames given;
    for (const ast::Node* init_node : data->field_inits) {
        const ast::FieldInitExpr* init = init_node->data.field_init_expr;
        if (init->field) owned.add(init->field->get_name());
    }
    const array<ZelStructMember*> payload = get_enum_payload_fields(build);
    const size_t positional = std::min(data->items.size(), payload.size());
    for (size_t i = 0; i < positional; ++i) owned.add(payload[i]->get_name());
    if (data->spread_expr) {
        ZelType* form = struct_form_type(eval_struct_type(to_value_type(spread_type), nullptr));
        bool has_payload_block = false;
        if (form) {
            for (ZelStructMember* field : form->data.struct_->fields) {
                if (field->is_promoted()) continue;
                owned.add(field->get_name());
                if (owned.back() == "__data") has_payload_block = true;
            }
        }
        if (has_payload_block) {
            for (ZelStructMember* field : payload) owned.add(field->get_name());
        }
    }
    for (const std::string& name : owned) given.add(name);
    given.seal();

    std::string built;
    for (ZelStructMember* field : required) {
        const std::string name = field->get_name();
        if (given.contains(name)) continue;
        if (built.empty()) built = format_type_display(build);
        error(node, errors::MISSING_FIELD, name, built);
    }
}

ZelType* Resolver::resolve_call_written_as_construct(ast::Node* node, ResolveScope& scope, bool& handled) {
    handled = false;
    ast::ConstructExpr* data = node->data.construct_expr;
    ast::Node* callee = data->type;
    if (m_ctx->revision != Revision::Later || !data->is_tuple_enum_construct || !callee) return nullptr;
    if (node->resolved_node) {
        handled = true;
        return resolve(node->resolved_node, scope, 0);
    }
    // A bare name of a variant of the enum the context expects builds it,
    // whatever else the name means.
    if (callee->type == ast::NodeType::Identifier && scope.value_type &&
        find_expected_enum_variant(callee->name, scope.value_type)) {
        return nullptr;
    }

    // The callee is resolved as a call resolves it; the construction reads
    // the same (memoised) type when it is no function.
    ZelType* callee_type = nullptr;
    {
        ZelType* const value_type = scope.value_type;
        const bool is_lhs = scope.is_lhs;
        const bool is_fn_call = scope.is_fn_call;
        scope.is_lhs = false;
        scope.is_fn_call = true;
        callee_type = resolve(callee, scope, 0);
        scope.value_type = value_type;
        scope.is_lhs = is_lhs;
        scope.is_fn_call = is_fn_call;
    }
    // Reported where it failed; resolving it again would report it twice.
    if (!callee_type) {
        handled = true;
        return nullptr;
    }
    const TypeKind kind = callee_type->kind;
    if (kind != TypeKind::Fn && kind != TypeKind::FnLambda) return nullptr;

    ast::Node* call = create_node(ast::NodeType::FnCallExpr);
    call->token = node->token;
    call->end_token = node->end_token;
    call->module = node->module;
    call->parent = node->parent;
    ast::FnCallExpr* call_data = call->data.fn_call_expr;
    call_data->fn_ref_expr = callee;
    call_data->args = data->items;
    call_data->args_left_open = data->values_left_open;
    node->resolved_node = call;
    handled = true;
    // A call that failed was reported: its type is unknown from now on, so
    // that asking for the construction again does not report it twice.
    ZelType* type = resolve(call, scope, 0);
    if (!type) call->resolved_type = type = create_type(TypeKind::Unknown);
    return type;
}

}  // namespace zk
