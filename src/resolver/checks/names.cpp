// Names: what an identifier means and its type. A name is bound by the
// parser, replaced by a narrowed variable of an enclosing block, bound to a
// variant of the enum the context expects, or is `this` / `This`. Resolving
// it also records the captures of nested functions and the last use of the
// name, and reports reads before initialisation and after a move.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/lifetime.h"
#include "sema/scope.h"

namespace zk {

namespace {

// Whether `fn`, or a function it is written in, has a parameter list still
// being typed: a name its body reads may be a parameter to come.
bool in_header_being_typed(const ast::Node* fn) {
    for (; fn && fn->type == ast::NodeType::FnDef; fn = fn->parent_fn) {
        if (Resolver::params_still_to_type(fn)) return true;
    }
    return false;
}

// Whether the struct being checked has its type-parameter list still being
// typed: a name its members read may be a parameter to come.
bool in_struct_params_being_typed(const ResolveScope& scope) {
    const ZelType* parent = scope.parent_struct;
    const ast::StructDecl* decl =
        parent && parent->kind == TypeKind::Struct ? Resolver::struct_decl_of(parent->data.struct_) : nullptr;
    return decl && decl->type_params_still_to_type;
}

// Whether the innermost loop is a `for` whose header is still being typed
// (its "{" missing, its body read from the lines below it): a name its
// body reads may be a variable the header is about to declare.
bool in_loop_header_being_typed(const ResolveScope& scope) {
    const ast::Node* loop = scope.parent_loop;
    if (!loop || loop->type != ast::NodeType::ForStmt) return false;
    const ast::Node* body = loop->data.for_stmt->body;
    return body && body->type == ast::NodeType::Block && !body->data.block->has_braces;
}

// The variable narrowing made for `name` in the block's scope chain, or null.
ast::Node* find_narrowed(const ResolveScope& scope, std::string_view name) {
    if (!scope.block || !scope.block->scope || name.empty()) return nullptr;
    ast::Node* found = scope.block->scope->find_one(name, true);
    if (found && found->type == ast::NodeType::VarDecl && found->data.var_decl->is_generated) return found;
    return nullptr;
}

// Whether a declaration without initialisation was reported where it is
// declared: a local `var x: T;` is, so a read of it adds nothing.
bool missing_init_reported_at_decl(const ast::Node* decl) {
    const ast::VarDecl* var = decl->data.var_decl;
    if (var->is_field || var->is_embed || var->is_generated) return false;
    // A local must be initialised where it is declared, and a module-level
    // constant must have a value: either is said at the declaration. So is
    // a declaration with neither a type nor a value (`const limit` still
    // being typed).
    return decl->parent_fn || (!var->expr && (var->kind == ast::VarKind::Constant || !var->type ||
                                              var->type->type == ast::NodeType::Error));
}

// Whether reading `decl` at `use` reads it before it holds a value. Source
// order is execution order for the locals of one function and for module
// initialisers; a function body runs after every module variable is set, so
// it may name one declared further down.
bool is_read_before_initialized(const ast::Node* use, const ast::Node* decl, const ResolveScope& scope) {
    const ast::VarDecl* var = decl->data.var_decl;
    if (!var->initialized_at) return !missing_init_reported_at_decl(decl);
    if (!decl->parent_fn && scope.parent_fn_node) return false;
    const Token* init = var->initialized_at->token;
    return init && use->token && init->pos.offset > use->token->pos.offset;
}

}  // namespace

ZelType* Resolver::this_instance_type(ZelType* struct_type) {
    if (struct_type->kind != TypeKind::Struct || !struct_type->data.struct_->is_generic()) return struct_type;
    // The instance is the first one made over these arguments, and instances
    // are never dropped: once found, it is the answer for the whole request.
    flat_pointer_map<ZelType*, ZelType*>& known = m_ctx->this_instance_of;
    if (ZelType** found = known.get(struct_type)) return *found;
    TypeList args;
    for (ZelType* param : struct_type->data.struct_->type_params) args.add(to_value_type(param));
    ZelType* instance = to_value_type(get_subtype(struct_type, args));
    known[struct_type] = instance;
    return instance;
}

ZelType* Resolver::resolve_this_identifier(ast::Node* node, ResolveScope& scope) {
    ast::Identifier* id = node->data.identifier;
    if (ast::Node* narrowed = find_narrowed(scope, "this")) {
        if (narrowed->data.var_decl->narrowed_from) {
            id->decl = narrowed;
            return node_get_type(narrowed);
        }
    }
    if (!scope.parent_struct) {
        error(node, errors::THIS_OUTSIDE_METHOD);
        return create_type(TypeKind::Unknown);
    }
    const ast::FnDef* fn = scope.parent_fn_def();
    if (fn && fn->is_static()) {
        error(node, errors::THIS_IN_STATIC_METHOD);
        return create_type(TypeKind::Unknown);
    }
    ZelType* struct_type = scope.parent_struct;
    ZelType* this_type = create_type(TypeKind::This);
    this_type->data.pointer->elem = this_instance_type(struct_type);
    if (struct_type->kind == TypeKind::Struct) {
        ZelTypeStruct* record = struct_type->data.struct_;
        if (!record->this_lifetime) {
            record->this_lifetime = m_ctx->allocator->create_lifetime("this", LifetimeKind::This, nullptr, struct_type);
        }
        this_type->data.pointer->lifetimes.add(record->this_lifetime);
    }
    return this_type;
}

ZelType* Resolver::resolve_this_type_identifier(ast::Node* node, ResolveScope& scope) {
    ZelType* struct_type = scope.parent_struct;
    if (!struct_type) {
        error(node, errors::THIS_OUTSIDE_METHOD);
        return create_type(TypeKind::Unknown);
    }
    if (struct_type->kind == TypeKind::Struct && struct_type->data.struct_->is_interface()) {
        return create_type(TypeKind::ThisType);
    }
    if (struct_type->kind == TypeKind::Struct && struct_type->data.struct_->is_generic()) {
        return this_instance_type(struct_type);
    }
    return scope.parent_type_symbol ? scope.parent_type_symbol : struct_type;
}

void Resolver::resolve_contextual_identifier(ast::Node* node, ResolveScope& scope, ast::Identifier* data,
                                             ZelType** type_override) {
    ZelType* expected = scope.value_type;
    bool contextual = false;
    if (expected) {
        const TypeKind kind =
            expected->kind == TypeKind::This && expected->data.pointer->elem ? expected->data.pointer->elem->kind
                                                                              : expected->kind;
        contextual = kind == TypeKind::TypeSymbol || kind == TypeKind::Enum || kind == TypeKind::EnumValue ||
                     kind == TypeKind::Subtype || kind == TypeKind::This;
    }
    if (contextual) {
        if (ZelEnumVariant* variant = find_expected_enum_variant(node->name, expected)) {
            if (data->decl_is_provisional && data->decl && data->decl != variant->node) {
                data->resolved_decl_is_ambiguous = true;
            }
            data->decl = variant->node;
            data->decl_is_provisional = false;
            data->resolved_decl_source = ast::ResolvedDeclSourceKind::Contextual;
            if (type_override) *type_override = resolve_expected_enum_variant_type(variant, expected);
            return;
        }
    }
    if (data->decl_is_provisional) {
        data->decl_is_provisional = false;
        data->resolved_decl_source = ast::ResolvedDeclSourceKind::Lexical;
        data->resolved_decl_is_ambiguous = false;
    }
}

void Resolver::record_captures(ast::Node* node, ast::Node* decl, const ResolveScope& scope) {
    ast::Node* owner = decl->parent_fn;
    if (!owner || !scope.parent_fn_node || owner == scope.parent_fn_node) return;
    decl->analysis.escaped = true;
    for (ast::Node* fn = scope.parent_fn_node; fn && fn != owner; fn = fn->parent_fn) {
        if (fn->type != ast::NodeType::FnDef) break;
        ast::FnDef* def = fn->data.fn_def;
        int32_t index = 0;
        if (int32_t* known = def->capture_map.get(decl)) {
            index = *known;
        } else {
            index = static_cast<int32_t>(def->captures.size());
            ast::CaptureMode mode = ast::CaptureMode::ByRef;
            for (const std::string& name : def->value_captures) {
                if (name == decl->name) mode = ast::CaptureMode::ByValue;
            }
            def->captures.add(ast::FnCapture{decl, mode});
            def->capture_map[decl] = index;
        }
        node->analysis.capture_path.add(ast::CapturePath{fn, index});
    }
}

bool Resolver::is_contextual_resolution_ambiguous(const std::string& name, ast::Node* resolved_decl,
                                                  const ResolveScope& scope) const {
    if (!resolved_decl) return false;
    if (ast::Node* builtin = get_builtin(name); builtin && builtin != resolved_decl) return true;
    if (!scope.block) return false;
    for (const Scope* level = scope.block->scope; level; level = level->parent) {
        if (ast::Node* found = level->find_one(name, false)) return found != resolved_decl;
    }
    return false;
}

bool Resolver::is_ref_mutable(ast::Node* node, const ResolveScope&) {
    if (!node || node->type != ast::NodeType::Identifier) return true;
    const ast::Node* decl = node->get_decl();
    return decl && decl->is_mutable();
}

bool Resolver::arguments_left_open(const ast::Node* call) {
    if (!call) return false;
    if (call->type == ast::NodeType::FnCallExpr) return call->data.fn_call_expr->args_left_open;
    return call->type == ast::NodeType::ConstructExpr && call->data.construct_expr->values_left_open;
}

const ast::StructDecl* Resolver::struct_decl_of(const ZelTypeStruct* record) {
    const ast::Node* decl = record ? record->node : nullptr;
    return decl && decl->type == ast::NodeType::StructDecl ? decl->data.struct_decl : nullptr;
}

bool Resolver::params_still_to_type(const ast::Node* fn) {
    if (!fn || fn->type != ast::NodeType::FnDef) return false;
    const ast::Node* proto = fn->data.fn_def->fn_proto;
    return proto && proto->type == ast::NodeType::FnProto && proto->data.fn_proto->params_still_to_type;
}

bool Resolver::body_still_to_type(const ast::Node* fn) {
    if (params_still_to_type(fn)) return true;
    if (!fn || fn->type != ast::NodeType::FnDef) return false;
    const ast::Node* body = fn->data.fn_def->body;
    if (!body) {
        // (A header the text ends with has its body to come.)
        const ast::Node* proto = fn->data.fn_def->fn_proto;
        return proto && proto->type == ast::NodeType::FnProto && proto->data.fn_proto->return_still_to_type;
    }
    if (body->type != ast::NodeType::Block) return false;
    return body->data.block->has_braces && (!body->end_token || body->end_token->type != TokenType::RBRACE);
}

ZelType* Resolver::case_identifier(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::Identifier* id = node->data.identifier;
    if (id->kind == ast::IdentifierKind::This) return resolve_this_identifier(node, scope);
    if (id->kind == ast::IdentifierKind::ThisType) return resolve_this_type_identifier(node, scope);

    ZelType* override_type = nullptr;
    if (id->kind == ast::IdentifierKind::Value && (!id->decl || id->decl_is_provisional)) {
        resolve_contextual_identifier(node, scope, id, &override_type);
    }
    if (!id->decl) {
        // Where the type expected failed (reported there), a bare name is
        // most likely one of its variants (`let s: Shap = Circle{...}`,
        // `state == Idle` after `state` failed): not a second fault.
        const bool expected_failed = scope.value_type && holds_unknown(scope.value_type);
        if (!expected_failed && !id->statement_being_typed && !scope.binding_to_come &&
            !in_header_being_typed(scope.parent_fn_node) &&
            !in_struct_params_being_typed(scope) && !in_loop_header_being_typed(scope)) {
            error(node, errors::UNDECLARED_IDENTIFIER,
                  node->name.empty() && node->token ? node->token->str : node->name);
        }
        return create_type(TypeKind::Unknown);
    }
    if (id->kind == ast::IdentifierKind::Value) {
        if (ast::Node* narrowed = find_narrowed(scope, id->decl->name)) id->decl = narrowed;
    }
    ast::Node* decl = id->decl;

    ZelType* type = override_type;
    if (!type) {
        // A module-level declaration is checked in its own context, not in
        // that of the function that happens to name it first.
        if (decl->type == ast::NodeType::VarDecl && !decl->parent_fn) {
            ResolveScope module_scope = ResolveScope{}.set_module(decl->module ? decl->module : scope.module);
            module_scope.skip_fn_bodies = true;
            type = resolve(decl, module_scope, 0);
        } else {
            type = resolve(decl, scope, 0);
        }
    }

    record_captures(node, decl, scope);

    if (decl->type == ast::NodeType::VarDecl && !scope.is_lhs && is_read_before_initialized(node, decl, scope)) {
        error(decl, errors::USED_BEFORE_INITIALIZED, decl->name);
    }

    ast::FnDef* fn = scope.parent_fn_def();
    if (fn && !scope.is_lhs && m_module && m_module->kind == ast::ModuleKind::ZS) {
        if (ast::Node* target = fn->sink_target(decl)) report_used_after_sink(node, decl, target);
    }
    if (fn && node->token) {
        fn->flow.note_last_use(decl, node->token->pos.offset, node);
    }
    if (fn && !scope.is_lhs) note_loop_use(decl, node, scope);

    if (decl->type == ast::NodeType::FnDef && !scope.is_fn_call && type && type->kind == TypeKind::Fn) {
        return get_lambda_for_fn(type);
    }
    return type;
}

void Resolver::report_used_after_sink(ast::Node* use, ast::Node* decl, ast::Node* target) {
    const bool deleted = target->type == ast::NodeType::PrefixExpr && target->data.prefix_expr->prefix &&
                         target->data.prefix_expr->prefix->type == TokenType::KW_DELETE;
    array<Note> notes;
    if (target->token) {
        notes.add(Note{deleted ? errors::DELETED_HERE_NOTE : errors::MOVED_HERE_NOTE, target->token->pos});
    }
    error_with_notes(use, std::move(notes), errors::USED_AFTER, decl->name, deleted ? "delete" : "move");
}

}  // namespace zk
