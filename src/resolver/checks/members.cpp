// Member access: `a.b` and `a?.b`. The member is a module's export, a
// variant or static member named through a type, a trait method of a type
// parameter, a tuple element, the length of a fixed array, or a field or
// method of a struct-like value, seen through the visibility and mutability
// rules. A member missing on a struct may be reached through the struct's
// dereference operator; a method named without a call becomes a lambda.

#include <charconv>

#include "ast_printer/printer.h"
#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// The member's name as written: an identifier, `new` / `delete`, or the
// decimal index of a tuple element. Empty for a member not typed yet.
std::string member_name(const Token* field) {
    if (!field) return {};
    if (field->type == TokenType::INT) return field->str;
    return field->get_name();
}

// The element index a tuple member names: the whole text in base 10.
std::optional<uint64_t> tuple_index(const std::string& name) {
    uint64_t value = 0;
    const char* end = name.data() + name.size();
    auto [stop, error] = std::from_chars(name.data(), end, value, 10);
    if (name.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The type the members of an access are reached through: the type of the
// access's root, passing through field accesses, parentheses and pack
// expansions (`a.b.c = 1` writes through `a`). Walked in a loop: a chain is as
// long as the source makes it.
ZelType* access_root_type(const ast::DotExpr* dot, ZelType* receiver_type) {
    ast::Node* node = dot->effective_expr();
    while (node) {
        if (node->type == ast::NodeType::DotExpr) {
            const ast::DotExpr* inner = node->data.dot_expr;
            if (!inner->resolved_struct_member || inner->resolved_struct_member->is_method()) break;
            node = inner->effective_expr();
        } else if (node->type == ast::NodeType::ParenExpr) {
            node = node->data.child_expr;
        } else if (node->type == ast::NodeType::PackExpansion) {
            node = node->data.pack_expansion->expr;
        } else {
            break;
        }
    }
    ZelType* type = node ? Resolver::node_get_type(node) : nullptr;
    return type ? type : receiver_type;
}

// Whether the place a by-value access path reads may be mutated: it ends at
// a `var` (mutable), a parameter or a `let` (immutable); anything else, or no
// path, counts as mutable.
bool is_access_path_mutable(ast::Node* node) {
    while (node) {
        switch (node->type) {
            case ast::NodeType::UnaryOpExpr: node = node->data.unary_op_expr->op1; continue;
            case ast::NodeType::ParenExpr: node = node->data.child_expr; continue;
            case ast::NodeType::IndexExpr: node = node->data.index_expr->expr; continue;
            case ast::NodeType::DotExpr: node = node->data.dot_expr->effective_expr(); continue;
            case ast::NodeType::Identifier: {
                const ast::Identifier* id = node->data.identifier;
                if (id->kind != ast::IdentifierKind::Value || !id->decl) return true;
                node = id->decl;
                continue;
            }
            case ast::NodeType::ParamDecl: return false;
            case ast::NodeType::VarDecl: return node->data.var_decl->kind == ast::VarKind::Mutable;
            default: return true;
        }
    }
    return true;
}

// The receiver expression of an access, the path the later revision's
// mutability rule follows; null for a node that is no member access.
ast::Node* access_path_of(ast::Node* node) {
    return node && node->type == ast::NodeType::DotExpr ? node->data.dot_expr->expr : nullptr;
}

// Puts a subtree back to its unresolved state (types cleared, analysis flags
// at their initial values), so that it can be resolved again in another
// function. Nested functions are not entered: they keep their own checking.
void reset_subtree(ast::Node* root) {
    array<ast::Node*> pending;
    pending.add(root);
    while (!pending.empty()) {
        ast::Node* node = pending.back();
        pending.pop();
        if (!node || node->type == ast::NodeType::FnDef) continue;
        node->resolved_type = nullptr;
        node->analysis = ast::SemanticAnalysis{};
        auto push = [&](ast::Node* child) {
            if (child) pending.add(child);
        };
        switch (node->type) {
            case ast::NodeType::DotExpr:
                push(node->data.dot_expr->resolved_expr);
                push(node->data.dot_expr->expr);
                break;
            case ast::NodeType::ParenExpr: push(node->data.child_expr); break;
            case ast::NodeType::FnCallExpr:
                push(node->data.fn_call_expr->fn_ref_expr);
                for (ast::Node* arg : node->data.fn_call_expr->args) push(arg);
                break;
            case ast::NodeType::IndexExpr:
                push(node->data.index_expr->expr);
                push(node->data.index_expr->subscript);
                break;
            case ast::NodeType::SliceExpr:
                push(node->data.slice_expr->expr);
                push(node->data.slice_expr->start);
                push(node->data.slice_expr->end);
                break;
            case ast::NodeType::UnaryOpExpr: push(node->data.unary_op_expr->op1); break;
            case ast::NodeType::BinOpExpr:
                push(node->data.bin_op_expr->op1);
                push(node->data.bin_op_expr->op2);
                break;
            case ast::NodeType::CastExpr: push(node->data.cast_expr->expr); break;
            case ast::NodeType::PrefixExpr: push(node->data.prefix_expr->expr); break;
            case ast::NodeType::PackExpansion: push(node->data.pack_expansion->expr); break;
            case ast::NodeType::AwaitExpr: push(node->data.await_expr->expr); break;
            case ast::NodeType::TryExpr: {
                const ast::TryExpr* data = node->data.try_expr;
                push(data->resolved_expr ? data->resolved_expr : data->expr);
                push(data->catch_block);
                break;
            }
            case ast::NodeType::TupleExpr:
                for (ast::Node* item : node->data.tuple_expr->items) push(item);
                break;
            case ast::NodeType::ConstructExpr:
                for (ast::Node* item : node->data.construct_expr->items) push(item);
                for (ast::Node* init : node->data.construct_expr->field_inits) push(init);
                break;
            case ast::NodeType::FieldInitExpr:
                push(node->data.field_init_expr->value);
                push(node->data.field_init_expr->key_expr);
                break;
            default: break;
        }
    }
}

}  // namespace

ZelType* Resolver::case_dot_expr(ast::Node* node, ResolveScope& scope, uint32_t flags) {
    // This frame is on the stack once per link of a chain `a.b.c...`: it
    // holds nothing but the receiver's resolution.
    ZelType* receiver_type = resolve(node->data.dot_expr->expr, scope, flags);
    if (!receiver_type) return nullptr;
    return resolve_member_access(node, receiver_type, scope);
}

ZelType* Resolver::resolve_member_access(ast::Node* node, ZelType* receiver_type, ResolveScope& scope) {
    ast::DotExpr* dot = node->data.dot_expr;
    ensure_temp_owner(dot->expr, receiver_type, scope, false);
    // A receiver whose type is unknown failed where it was reported.
    if (receiver_type->kind == TypeKind::Unknown) return nullptr;

    ZelType* type = receiver_type;
    if (dot->is_optional_chain) {
        if (type->kind != TypeKind::Optional) {
            error(node, errors::OPTIONAL_CHAIN_NEEDS_OPTIONAL, format_type_display(type));
            return nullptr;
        }
        type = type->data.pointer->elem;
        if (!type) return nullptr;
    }

    const std::string name = member_name(dot->field);
    // An unfinished `a.` while the member is being typed.
    if (name.empty()) return create_type(TypeKind::Unknown);

    if (type->kind == TypeKind::Fn) type = get_lambda_for_fn(type);
    if (type->kind == TypeKind::Module) {
        Scope* exports = type->data.module.scope;
        ast::Node* exported = exports ? exports->find_export(name) : nullptr;
        if (!exported) {
            error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(type));
            return nullptr;
        }
        dot->resolved_decl = exported;
        return exported->resolved_type;
    }
    if (type->kind == TypeKind::TypeSymbol) return resolve_static_member_access(node, type, name);

    ZelType* base = type->is_pointer_like() ? type->data.pointer->elem : type;
    if (base && base->kind == TypeKind::Placeholder) {
        for (ZelType* trait : get_placeholder_traits(base)) {
            ZelType* form = eval_struct_type(trait, node);
            if (!form || !form->data.struct_->is_interface()) continue;
            ZelStructMember* method = form->data.struct_->find_member(name);
            if (!method || !method->is_method()) continue;
            if (!scope.is_fn_call) {
                error(node, errors::TRAIT_METHOD_AS_VALUE, name, format_type_display(base));
                return nullptr;
            }
            dot->resolved_struct_member = method;
            dot->resolved_decl = method->node;
            dot->field->node = method->node;
            dot->resolved_dot_kind = DotKind::TypeTrait;
            return substitute_this_type(method->resolved_type, type);
        }
        // A bound that failed (reported where it is written) may give it.
        if (!has_failed_bound(base)) error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(type));
        return nullptr;
    }
    if (type->kind == TypeKind::FixedArray) {
        if (name != "length") {
            error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(type));
            return nullptr;
        }
        dot->resolved_value = type->data.fixed_array.size;
        return uint32_type();
    }
    if (type->kind == TypeKind::Pointer && !scope.is_unsafe_block) {
        error(node, errors::RAW_POINTER_MEMBER_OUTSIDE_UNSAFE);
        return nullptr;
    }
    if (type->kind == TypeKind::Tuple) {
        const TypeList& elements = type->data.tuple->elements;
        std::optional<uint64_t> index = tuple_index(name);
        if (!index || *index >= elements.size()) {
            error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(type));
            return nullptr;
        }
        dot->resolved_value = static_cast<int64_t>(*index);
        dot->resolved_dot_kind = DotKind::TupleField;
        record_projection_access(node, elements[*index], scope);
        return elements[*index];
    }
    return resolve_struct_member_access(node, type, name, scope);
}

ZelType* Resolver::resolve_struct_member_access(ast::Node* node, ZelType* receiver_type, const std::string& name,
                                                ResolveScope& scope) {
    ast::DotExpr* dot = node->data.dot_expr;
    ZelType* struct_type = eval_struct_type(receiver_type, node);
    if (!struct_type) {
        // A reference or pointer to a type that failed (`&unknown`, a
        // parameter whose struct is not declared) failed where that was
        // reported.
        const ZelType* target = receiver_type;
        while (target->is_pointer_like() && target->data.pointer->elem) target = target->data.pointer->elem;
        if (target->kind == TypeKind::Unknown) return nullptr;
        error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(receiver_type));
        return nullptr;
    }
    // Construction and destruction belong to the struct's own code.
    if ((name == "new" || name == "delete") && !scope.parent_struct) {
        error(node, errors::NOT_CALLABLE_VIA_DOT, name);
        return nullptr;
    }
    ZelType* type = receiver_type;
    if (!struct_type->data.struct_->find_member(name)) {
        if (ZelType* target = try_auto_deref(node, struct_type, name, scope)) {
            if (ZelType* target_struct = eval_struct_type(target, node)) struct_type = target_struct;
            type = target;
        }
    }

    const bool is_internal = scope.parent_struct && is_friend_struct(scope.parent_struct, struct_type);
    ZelType* access_type = access_root_type(dot, type);
    ZelStructMember* member =
        get_struct_member_access(node, struct_type, name, is_internal, scope.is_lhs, &scope, access_type);
    if (!member) return nullptr;

    dot->resolved_struct_member = member;
    dot->resolved_decl = member->node;
    dot->field->node = member->node;
    ZelType* member_type = finalize_member_fn_type(member, node);
    dot->should_resolve_variant = struct_type->data.struct_->is_generic();

    if (!member->is_method()) {
        if (!scope.is_lhs && scope.block && scope.block->scope) {
            const std::string path = build_narrowing_path(node);
            ast::Node* narrowed = path.empty() ? nullptr : scope.block->scope->find_one(path, true);
            if (narrowed && narrowed->type == ast::NodeType::VarDecl && narrowed->data.var_decl->is_generated &&
                narrowed->data.var_decl->narrowed_from) {
                dot->narrowed_var = narrowed;
                return resolve(narrowed, scope, 0);
            }
        }
        if (dot->is_optional_chain) return member_type ? get_pointer_type(member_type, TypeKind::Optional) : nullptr;
        record_projection_access(node, member_type, scope);
        return member_type;
    }

    // A generic method keeps its generic type: the call infers its arguments.
    if (member_type && member_type->kind == TypeKind::Fn && !member_type->data.fn->type_params.empty()) {
        return member_type;
    }
    if (!scope.is_fn_call) {
        ast::Node* lambda = synthesize_method_lambda(node, member, scope);
        node->resolved_node = lambda;
        return lambda ? lambda->resolved_type : nullptr;
    }
    return member_type;
}

ZelType* Resolver::resolve_static_member_access(ast::Node* node, ZelType* symbol_type, const std::string& name) {
    ast::DotExpr* dot = node->data.dot_expr;
    ZelType* named = to_value_type(symbol_type);
    // An enum's name gives values of its base value type; its variants
    // belong to the enum it names.
    ZelType* underlying = symbol_type->data.type_symbol.underlying_type;
    if (underlying && underlying->kind == TypeKind::Enum) named = underlying;
    if (!named) return nullptr;

    const bool is_enum = named->kind == TypeKind::Enum ||
                         (named->kind == TypeKind::Subtype && named->data.subtype->generic &&
                          named->data.subtype->generic->kind == TypeKind::Enum);
    if (is_enum) {
        ZelEnumVariant* variant = nullptr;
        ZelType* variant_type = resolve_enum_member_type(named, name, &variant);
        if (variant && variant_type) {
            dot->resolved_decl = variant->node;
            dot->field->node = variant->node;
            dot->resolved_dot_kind = DotKind::EnumVariant;
            return variant_type;
        }
    } else if (named->kind == TypeKind::Subtype) {
        ZelType* instance = resolve_subtype(named, node);
        ZelTypeStruct* record = instance && instance->kind == TypeKind::Struct ? instance->data.struct_ : nullptr;
        if (ZelStructMember* member = record ? record->find_static_member(name) : nullptr) {
            dot->resolved_decl = member->node;
            dot->field->node = member->node;
            return finalize_member_fn_type(member, node);
        }
    } else if (named->kind == TypeKind::String) {
        ZelType* runtime = m_ctx->rt_string_type;
        ZelStructMember* member =
            runtime && runtime->kind == TypeKind::Struct ? runtime->data.struct_->find_static_member(name) : nullptr;
        if (!member) {
            error(node, errors::MEMBER_NOT_FOUND, name, "string");
            return nullptr;
        }
        dot->resolved_decl = member->node;
        dot->field->node = member->node;
        return member->resolved_type;
    } else if (named->kind == TypeKind::Struct) {
        ZelTypeStruct* record = named->data.struct_;
        if (ZelStructMember* member = record->find_static_member(name)) {
            dot->resolved_decl = member->node;
            dot->field->node = member->node;
            ZelType* type = member->resolved_type;
            // Named through the generic struct itself, a static method is
            // generic over the struct's parameters, so that its call infers
            // them.
            if (record->is_generic() && type && type->kind == TypeKind::Fn && type->data.fn->type_params.empty()) {
                const ZelTypeFn* fn = type->data.fn;
                type = get_fn_type(fn->return_type, fn->params, fn->is_variadic, fn->container_ref, fn->is_extern,
                                   &record->type_params, fn->lifetime_params.empty() ? nullptr : &fn->lifetime_params);
            }
            return finalize_fn_type(type, node);
        }
    }
    error(node, errors::MEMBER_NOT_FOUND, name, format_type_display(named));
    return nullptr;
}

ZelType* Resolver::try_auto_deref(ast::Node* node, ZelType* stype, const std::string& field_name,
                                  ResolveScope& scope) {
    ZelTypeStruct* record = resolve_struct_type(stype);
    if (!record) return nullptr;
    const bool is_write = scope.is_lhs;
    const IntrinsicSymbol order[2] = {is_write ? IntrinsicSymbol::DerefMut : IntrinsicSymbol::Deref,
                                      is_write ? IntrinsicSymbol::Deref : IntrinsicSymbol::DerefMut};
    for (IntrinsicSymbol symbol : order) {
        ZelStructMember** found = record->member_intrinsics.get(symbol);
        ZelStructMember* op = found ? *found : nullptr;
        ZelType* op_type = op ? op->resolved_type : nullptr;
        if (!op_type || op_type->kind != TypeKind::Fn) continue;
        ZelType* result = op_type->data.fn->return_type;
        if (!result || !result->is_reference()) continue;
        const bool result_is_mutable = result->kind == TypeKind::MutRef || result->kind == TypeKind::MoveRef;
        if (is_write && !result_is_mutable) continue;
        ZelTypeStruct* target = resolve_struct_type(result->data.pointer->elem);
        ZelStructMember* wanted = target ? target->find_member(field_name) : nullptr;
        if (!wanted) continue;
        if (wanted->is_method() && !result_is_mutable) {
            const ast::DeclSpec* spec = wanted->node ? wanted->node->get_declspec() : nullptr;
            if (spec && spec->is_mutable()) continue;
        }

        // The access reads the member through the operator: `a.x` is
        // `a.deref().x` from here on.
        ast::DotExpr* dot = node->data.dot_expr;
        ast::Node* op_access = create_node(ast::NodeType::DotExpr);
        op_access->token = node->token;
        op_access->module = node->module;
        op_access->parent_fn = node->parent_fn;
        ast::DotExpr* op_dot = op_access->data.dot_expr;
        op_dot->expr = dot->effective_expr();
        op_dot->field = op->node ? op->node->token : nullptr;
        op_dot->resolved_struct_member = op;
        op_dot->resolved_decl = op->node;
        ast::Node* call = create_node(ast::NodeType::FnCallExpr);
        call->token = node->token;
        call->module = node->module;
        call->parent_fn = node->parent_fn;
        call->data.fn_call_expr->fn_ref_expr = op_access;
        resolve(call, scope, 0);
        dot->resolved_expr = call;
        return result;
    }
    return nullptr;
}

ZelStructMember* Resolver::get_struct_member_access(ast::Node* node, ZelType* struct_type,
                                                    const std::string& field_name, bool is_internal, bool is_write,
                                                    ResolveScope* scope, ZelType* access_type) {
    ZelTypeStruct* record = resolve_struct_type(struct_type);
    ZelStructMember* member = record ? record->find_member(field_name) : nullptr;
    if (!member) {
        if (record && record->lost_base) return nullptr;
        // A member still being typed (a method's header, or the text ending
        // among the members; for an enum variant, among its payload's
        // fields) may be the one named.
        if (const ast::StructDecl* decl = struct_decl_of(record); decl && decl->member_being_typed) return nullptr;
        if (const ZelStructMember* payload = record ? record->find_member("__data") : nullptr) {
            const ZelType* type = payload->resolved_type;
            const ZelTypeStruct* fields = type && type->kind == TypeKind::Struct ? type->data.struct_ : nullptr;
            if (const ast::StructDecl* decl = struct_decl_of(fields); decl && decl->member_being_typed) return nullptr;
        }
        error(node, errors::MEMBER_NOT_FOUND, field_name, format_type_display(struct_type));
        return nullptr;
    }
    const bool later = m_ctx->revision == Revision::Later;
    ast::Node* path = later ? access_path_of(node) : nullptr;
    ZelType* mutability_type = access_type ? access_type : struct_type;
    // The later revision names the receiver as written; an access without
    // one (a field initialiser), or one that prints as nothing, names the
    // type, so no message goes out with an empty name.
    auto receiver_text = [&] {
        std::string text = path ? format_node_to_string(path, Revision::Later) : std::string();
        return text.empty() ? format_type_display(struct_type) : text;
    };
    if (is_write && !is_struct_access_mutable(mutability_type, scope, path)) {
        if (later) {
            error(node, errors::IMMUTABLE_REFERENCE, receiver_text());
        } else {
            error(node, errors::IMMUTABLE_REFERENCE, format_type_display(struct_type));
        }
        return nullptr;
    }
    if (!member->check_access(is_internal, is_write)) {
        if (member->get_visibility() == Visibility::Protected) {
            error(node, errors::PROTECTED_NOT_WRITABLE, field_name);
        } else {
            error(node, errors::PRIVATE_NOT_ACCESSIBLE, field_name);
        }
        return nullptr;
    }
    if (!member->is_method()) return member;

    bool is_mutating = false;
    if (later) {
        const ast::DeclSpec* spec = member->node ? member->node->get_declspec() : nullptr;
        is_mutating = spec && spec->is_mutable();
    } else {
        // Every method the parser or the checker makes has a declaration spec.
        is_mutating = member->node && member->node->declspec_ref().is_mutable();
    }
    if (is_mutating && !is_struct_access_mutable(mutability_type, scope, path)) {
        if (later) {
            error(node, errors::MUTATING_METHOD_ON_IMMUTABLE_QUOTED, field_name, receiver_text());
        } else {
            error(node, errors::MUTATING_METHOD_ON_IMMUTABLE, field_name, format_type_display(struct_type));
        }
        return nullptr;
    }
    return member;
}

bool Resolver::is_friend_struct(ZelType* a, ZelType* b) {
    if (!a || !b) return false;
    auto is_builtin_container = [](ZelType* type) {
        return type->kind == TypeKind::Array || type->kind == TypeKind::String;
    };
    if (is_builtin_container(a) || is_builtin_container(b)) return a->kind == b->kind;
    ZelTypeStruct* first = resolve_struct_type(a);
    ZelTypeStruct* second = resolve_struct_type(b);
    if (!first || !second || !first->node || !second->node) return false;
    return first->node == second->node || resolve_global_id(first->node) == resolve_global_id(second->node);
}

bool Resolver::may_become_constructor(const ast::Node* fn) {
    if (!params_still_to_type(fn) || fn->data.fn_def->fn_kind != ast::FnKind::Method) return false;
    // Nameless: the header stands at its `func` or a modifier.
    if (!fn->token || fn->token->type != TokenType::IDEN) return true;
    const std::string_view name = fn->name;
    return std::string_view("new").starts_with(name) || std::string_view("delete").starts_with(name);
}

bool Resolver::mutates_this(const ast::Node* fn) {
    if (!fn || fn->type != ast::NodeType::FnDef) return false;
    const ast::FnKind kind = fn->data.fn_def->fn_kind;
    // A constructor sets the fields it initialises and a destructor tears
    // them down: both change `this` without being written `mut`.
    if (kind == ast::FnKind::Constructor || kind == ast::FnKind::Destructor) return true;
    const ast::DeclSpec* spec = fn->get_declspec();
    return spec && spec->is_mutable();
}

bool Resolver::is_struct_access_mutable(ZelType* type, ResolveScope* scope, ast::Node* access_path) {
    if (!type) return true;
    switch (type->kind) {
        case TypeKind::This: {
            const ast::Node* fn = scope ? scope->parent_fn_node : nullptr;
            // A method named as a value forwards to it from a generated lambda:
            // the access was checked where it was written, so `this` is as
            // mutable there as in the function that wrote it.
            while (fn && fn->type == ast::NodeType::FnDef && fn->data.fn_def->is_generated && fn->parent_fn) {
                fn = fn->parent_fn;
            }
            return mutates_this(fn) || may_become_constructor(fn);
        }
        case TypeKind::Pointer:
        case TypeKind::MutRef:
        case TypeKind::MoveRef: return true;
        case TypeKind::Reference: return false;
        default:
            if (m_ctx->revision == Revision::Later) return is_access_path_mutable(access_path);
            return true;
    }
}

ast::Node* Resolver::synthesize_method_lambda(ast::Node* dot_node, ZelStructMember* member, ResolveScope& scope) {
    ast::DotExpr* dot = dot_node->data.dot_expr;
    ast::Node* method = member->node;
    ast::Node* method_proto = nullptr;
    if (method && method->type == ast::NodeType::FnDef) method_proto = method->data.fn_def->fn_proto;
    if (method && method->type == ast::NodeType::GeneratedFn) method_proto = method->data.generated_fn->fn_proto;
    const ZelTypeFn* method_fn =
        member->resolved_type && member->resolved_type->kind == TypeKind::Fn ? member->resolved_type->data.fn
                                                                            : nullptr;
    Context* allocator = m_ctx->allocator;

    ast::Node* lambda = create_node(ast::NodeType::FnDef);
    ast::Node* proto = create_node(ast::NodeType::FnProto);
    for (ast::Node* made : {lambda, proto}) {
        made->token = dot_node->token;
        made->module = dot_node->module;
        made->parent_fn = scope.parent_fn_node;
    }
    lambda->name = fmt::format("__method_lambda_{}_{}", member->get_name(), dot_node->id);
    ast::FnDef* def = lambda->data.fn_def;
    def->is_generated = true;
    def->fn_kind = ast::FnKind::Lambda;
    def->decl_spec = allocator->create_decl_spec();
    def->fn_proto = proto;
    ast::FnProto* proto_data = proto->data.fn_proto;
    proto_data->fn_def_node = lambda;

    // The result: the method's own return type node, unless the method is
    // seen through an instance whose return type differs from it.
    ast::Node* return_node = method_proto ? method_proto->data.fn_proto->return_type : nullptr;
    ZelType* return_type = method_fn ? method_fn->return_type : nullptr;
    if (return_type && (!return_node || to_value_type(node_get_type(return_node)) != return_type)) {
        return_node = create_node(ast::NodeType::InferredType);
        return_node->token = dot_node->token;
        return_node->module = dot_node->module;
        return_node->resolved_type = return_type;
    }
    proto_data->return_type = return_node;

    // One parameter per method parameter, passed on as an argument.
    ast::Node* access = create_node(ast::NodeType::DotExpr);
    ast::Node* call = create_node(ast::NodeType::FnCallExpr);
    const array<ast::Node*>* method_params = method_proto ? &method_proto->data.fn_proto->params : nullptr;
    const size_t param_count = method_params ? method_params->size() : 0;
    for (size_t i = 0; i < param_count; ++i) {
        ast::Node* source = (*method_params)[i];
        ast::Node* param = create_node(ast::NodeType::ParamDecl);
        param->token = source && source->token ? source->token : dot_node->token;
        param->module = dot_node->module;
        param->name = source ? source->name : std::string();
        param->parent_fn = lambda;
        param->data.param_decl->is_variadic = source && source->data.param_decl->is_variadic;
        param->resolved_type = method_fn && i < method_fn->params.size() ? method_fn->params[i] : nullptr;
        proto_data->params.add(param);

        ast::Node* arg = create_node(ast::NodeType::Identifier);
        arg->token = param->token;
        arg->module = dot_node->module;
        arg->name = param->name;
        arg->parent_fn = lambda;
        arg->data.identifier->kind = ast::IdentifierKind::Value;
        arg->data.identifier->decl = param;
        call->data.fn_call_expr->args.add(arg);
    }

    // The receiver is resolved again inside the lambda, so that the
    // variables it names become the lambda's captures.
    if (dot->expr) reset_subtree(dot->expr);

    access->token = dot_node->token;
    access->module = dot_node->module;
    access->name = dot_node->name;
    access->parent_fn = lambda;
    access->data.dot_expr->expr = dot->expr;
    access->data.dot_expr->field = dot->field;
    access->data.dot_expr->is_optional_chain = dot->is_optional_chain;
    call->token = dot_node->token;
    call->module = dot_node->module;
    call->parent_fn = lambda;
    call->data.fn_call_expr->fn_ref_expr = access;

    ast::Node* body = create_node(ast::NodeType::Block);
    body->token = dot_node->token;
    body->module = dot_node->module;
    body->parent_fn = lambda;
    ast::Block* block = body->data.block;
    // The parameters are seen by name from the body, as a written
    // function's are: a binding of the same name around the method value
    // (`A(id) =>` above `this.get` with `get(id: int)`) does not stand in
    // for the lambda's own parameter.
    Scope* params_scope = allocator->create_scope(scope.block ? scope.block->scope : nullptr);
    for (ast::Node* param : proto_data->params) {
        if (!param->name.empty()) params_scope->put(param->name, param);
    }
    block->scope = allocator->create_scope(params_scope);
    block->is_arrow = true;
    if (!return_type || return_type->kind == TypeKind::Void) {
        block->statements.add(call);
    } else {
        ast::Node* ret = create_node(ast::NodeType::ReturnStmt);
        ret->token = dot_node->token;
        ret->module = dot_node->module;
        ret->parent_fn = lambda;
        ret->data.return_stmt->expr = call;
        block->statements.add(ret);
    }
    def->body = body;

    resolve(lambda, scope, 0);
    return lambda;
}

}  // namespace zk
