// Destructuring patterns: `let (a, b, ...r) = t`, `let [a, ...rest] = v`
// and `let {x, y: py, &z, inner: {a}} = s`, also as the pattern of an
// if-let or a switch arm (which give it its value through `resolved_expr`).
//
// The source value is held by a generated temporary; each binding becomes a
// generated variable, typed from the source, that replaces the name the
// parser declared in the block's scope (names are found again by the
// identifiers through that scope). A pattern that cannot be bound binds
// nothing: the names it declares then take a type that fits everything, so
// their uses report nothing the pattern caused.
//
// Nested patterns recurse through `resolve_destructure` and the struct
// form, as deep as the parser allows: those two frames stay small, and the
// work with texts or lists is kept out of line.

#include <string>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"
#include "sema/scope.h"

namespace zk {

namespace {

// Gives the names a pattern declares (nested patterns included) the type
// that fits everything, for a pattern that binds nothing.
[[gnu::noinline]] void settle_unbound(Resolver& resolver, ast::Node* pattern, const ResolveScope& scope) {
    if (!pattern || pattern->type != ast::NodeType::DestructureDecl) return;
    for (ast::Node* field : pattern->data.destructure_decl->fields) {
        const ast::DestructureField* element = field->data.destructure_field;
        if (element->nested) {
            settle_unbound(resolver, element->nested, scope);
            continue;
        }
        if (!element->binding_name || !scope.block || !scope.block->scope) continue;
        ast::Node* var = scope.block->scope->find_one(element->binding_name->get_name(), true);
        if (!var || var->type != ast::NodeType::VarDecl || var->data.var_decl->identifier != element->binding_name ||
            var->resolved_type) {
            continue;
        }
        var->resolved_type = resolver.create_type(TypeKind::Unknown);
        if (!var->data.var_decl->initialized_at) var->data.var_decl->initialized_at = pattern;
    }
}

// The settling of one element of a struct pattern whose member was not found.
[[gnu::noinline]] void settle_element(Resolver& resolver, ast::Node* pattern, ast::Node* field,
                                      const ResolveScope& scope) {
    const ast::DestructureField* element = field->data.destructure_field;
    if (element->nested) {
        settle_unbound(resolver, element->nested, scope);
        return;
    }
    if (!element->binding_name || !scope.block || !scope.block->scope) return;
    ast::Node* var = scope.block->scope->find_one(element->binding_name->get_name(), true);
    if (!var || var->type != ast::NodeType::VarDecl || var->data.var_decl->identifier != element->binding_name ||
        var->resolved_type) {
        return;
    }
    var->resolved_type = resolver.create_type(TypeKind::Unknown);
    if (!var->data.var_decl->initialized_at) var->data.var_decl->initialized_at = pattern;
}

bool is_unknown(const ZelType* type) { return type && type->kind == TypeKind::Unknown; }

// The variable's type: the element type, or a reference to it for `&v` and
// `&mut v`.
ZelType* binding_type(Resolver& resolver, ZelType* elem, ast::SigilKind sigil) {
    switch (sigil) {
        case ast::SigilKind::Reference: return resolver.get_pointer_type(elem, TypeKind::Reference);
        case ast::SigilKind::MutRef: return resolver.get_pointer_type(elem, TypeKind::MutRef);
        default: return elem;
    }
}

// The return type of a method member, or null.
ZelType* method_return_type(const ZelStructMember* member) {
    if (!member || !member->resolved_type || member->resolved_type->kind != TypeKind::Fn) return nullptr;
    return Resolver::to_value_type(member->resolved_type->data.fn->return_type);
}

}  // namespace

ZelType* Resolver::case_destructure_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    ast::DestructureDecl* data = node->data.destructure_decl;
    ast::Node* source = data->effective_expr();

    ast::Node* temp = get_dummy_var("__destructure_tmp", source);
    temp->module = node->module;
    temp->parent_fn = scope.parent_fn_node;
    temp->token = node->token;
    temp->data.var_decl->kind = ast::VarKind::Immutable;
    temp->data.var_decl->initialized_at = node;
    data->temp_var = temp;

    // A value the source moves goes into the temporary; a pattern expects
    // no type of its source.
    ZelType* source_type = nullptr;
    {
        ResolveScope source_scope = scope.set_move_outlet(temp).set_value_type(nullptr);
        source_type = resolve(source, source_scope, 0);
    }
    if (!source_type || is_unknown(source_type)) {
        // The source's fault has been reported where it is.
        settle_unbound(*this, node, scope);
        return source_type;
    }
    temp->resolved_type = source_type;

    ast::FnDef* fn = scope.parent_fn_def();
    if (fn) temp->decl_order = fn->next_decl_order++;
    record_init_borrows(temp, source, source_type, source_type, scope);

    // The variables borrow from the place the source names, or from the
    // temporary that holds a value made here.
    ast::Node* borrow_source = find_operand_root(source) ? source : temp;
    resolve_destructure(node, source_type, scope, borrow_source);

    if (fn && scope.block && should_destroy(temp, source_type) && !temp->analysis.is_capture()) {
        scope.block->cleanup_vars.add(temp);
        fn->has_cleanup = true;
    }
    return source_type;
}

void Resolver::resolve_destructure(ast::Node* pattern, ZelType* source_type, ResolveScope& scope,
                                   ast::Node* borrow_source) {
    if (!pattern || pattern->type != ast::NodeType::DestructureDecl) return;
    ast::DestructureDecl* data = pattern->data.destructure_decl;
    if (!source_type || is_unknown(source_type)) {
        settle_unbound(*this, pattern, scope);
        return;
    }
    if (data->is_tuple) {
        resolve_tuple_destructure(pattern, data->fields, source_type, scope, data->generated_vars, borrow_source);
    } else if (data->is_array) {
        resolve_array_destructure(pattern, data->fields, source_type, scope, data->generated_vars, borrow_source);
    } else {
        resolve_destructure_fields(pattern, data->fields, source_type, scope, data->generated_vars, borrow_source);
    }
}

[[gnu::noinline]] ast::Node* Resolver::bind_pattern_variable(ast::Node* pattern, ast::Node* field, ZelType* type,
                                           ZelType* cleanup_type, ResolveScope& scope,
                                           array<ast::Node*>& generated_vars) {
    const ast::DestructureField* element = field->data.destructure_field;
    Token* binding = element->binding_name;
    ast::Node* var = get_dummy_var(binding ? binding->get_name() : std::string(), nullptr);
    ast::VarDecl* decl = var->data.var_decl;
    var->module = pattern->module;
    var->parent_fn = scope.parent_fn_node;
    var->resolved_type = type;
    decl->kind = pattern->data.destructure_decl->kind;
    decl->initialized_at = pattern;
    if (binding) {
        var->token = binding;
        decl->identifier = binding;
        binding->node = var;
    }

    ast::FnDef* fn = scope.parent_fn_def();
    if (fn) var->decl_order = fn->next_decl_order++;
    if (scope.block && scope.block->scope && !var->name.empty()) scope.block->scope->put(var->name, var);
    if (fn && scope.block && should_destroy(var, cleanup_type) && !var->analysis.is_capture()) {
        scope.block->cleanup_vars.add(var);
        fn->has_cleanup = true;
    }
    generated_vars.add(var);
    return var;
}

[[gnu::noinline]] void Resolver::resolve_tuple_destructure(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                         ResolveScope& scope, array<ast::Node*>& generated_vars,
                                         ast::Node* borrow_source) {
    ast::DestructureDecl* data = parent->data.destructure_decl;
    ast::Node* source = borrow_source ? borrow_source : data->temp_var;
    TypeList elements;
    if (source_type->kind == TypeKind::Tuple) {
        elements = source_type->data.tuple->elements;
    } else {
        ZelTypeStruct* record = resolve_struct_type(source_type);
        if (!record) {
            error(parent, errors::TUPLE_DESTRUCTURE_NOT_TUPLE, format_type_display(source_type));
            settle_unbound(*this, parent, scope);
            return;
        }
        // A struct whose fields are named by position reads as a tuple.
        for (size_t i = 0;; ++i) {
            const ZelStructMember* member = record->find_member(std::to_string(i));
            if (!member || !member->is_field()) break;
            elements.add(member->resolved_type);
        }
        if (elements.empty()) {
            ZelStructMember* const* found = record->member_intrinsics.get(IntrinsicSymbol::AsTuple);
            ZelStructMember* as_tuple = found ? *found : nullptr;
            if (!as_tuple) {
                error(parent, errors::TUPLE_DESTRUCTURE_NOT_TUPLE, format_type_display(source_type));
                settle_unbound(*this, parent, scope);
                return;
            }
            ZelType* result = method_return_type(as_tuple);
            if (!result || result->kind != TypeKind::Tuple) {
                error(parent, errors::AS_TUPLE_NOT_TUPLE);
                settle_unbound(*this, parent, scope);
                return;
            }
            data->resolved_as_tuple = as_tuple;
            data->as_tuple_result_type = result;
            elements = result->data.tuple->elements;
            // The elements come from the value the method made.
            source = data->temp_var;
        }
    }

    const size_t count = fields.size();
    const bool has_rest = count > 0 && fields[count - 1]->data.destructure_field->is_rest;
    const size_t bindings = has_rest ? count - 1 : count;
    if (bindings > elements.size()) {
        error(parent, errors::TUPLE_DESTRUCTURE_TOO_MANY, elements.size(), bindings);
        settle_unbound(*this, parent, scope);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const ast::DestructureField* element = fields[i]->data.destructure_field;
        ZelType* elem = nullptr;
        if (element->is_rest) {
            TypeList rest;
            for (size_t j = i; j < elements.size(); ++j) rest.add(elements[j]);
            elem = get_tuple_type(rest);
        } else {
            elem = elements[i];
        }
        if (!elem) elem = create_type(TypeKind::Unknown);
        ZelType* type = binding_type(*this, elem, element->sigil);
        ast::Node* var = bind_pattern_variable(parent, fields[i], type, type, scope, generated_vars);
        if (records_borrows(scope)) {
            add_projection_source_edges(scope.parent_fn_node, source, elem, var, type->is_reference(),
                                        element->is_rest ? -1 : static_cast<int>(i), nullptr);
        }
    }
}

[[gnu::noinline]] void Resolver::resolve_array_destructure(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                         ResolveScope& scope, array<ast::Node*>& generated_vars,
                                         ast::Node* borrow_source) {
    ast::DestructureDecl* data = parent->data.destructure_decl;
    ast::Node* source = borrow_source ? borrow_source : data->temp_var;
    ZelTypeStruct* record = resolve_struct_type(source_type);
    if (!record || !has_interface_impl(record, "std.ops.IndexMut")) {
        error(parent, errors::ARRAY_DESTRUCTURE_NOT_INDEXABLE, format_type_display(source_type));
        settle_unbound(*this, parent, scope);
        return;
    }
    ZelStructMember* index_mut = record->find_member("index_mut");
    data->resolved_index_method = index_mut;
    const bool has_rest = !fields.empty() && fields[fields.size() - 1]->data.destructure_field->is_rest;
    if (has_rest) {
        data->resolved_slice_method = record->find_member("slice");
        if (!data->resolved_slice_method) {
            error(parent, errors::ARRAY_DESTRUCTURE_NO_REST, format_type_display(source_type));
            settle_unbound(*this, parent, scope);
            return;
        }
    }
    // An implementation without its method, or one whose result has no
    // element, was reported where the struct declares it: the elements then
    // take the type that fits everything.
    ZelType* accessor = method_return_type(index_mut);
    ZelType* elem = accessor && accessor->has_elem() ? accessor->get_elem() : nullptr;
    if (!elem) elem = create_type(TypeKind::Unknown);
    for (ast::Node* field : fields) {
        const ast::DestructureField* element = field->data.destructure_field;
        ZelType* type = element->is_rest ? get_array_type(elem) : binding_type(*this, elem, element->sigil);
        ast::Node* var = bind_pattern_variable(parent, field, type, type, scope, generated_vars);
        if (records_borrows(scope)) {
            const bool is_ref = element->sigil == ast::SigilKind::Reference || element->sigil == ast::SigilKind::MutRef;
            add_borrow_source_edges(scope.parent_fn_node, source, var, is_ref, -1);
        }
    }
}

void Resolver::resolve_destructure_fields(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                          ResolveScope& scope, array<ast::Node*>& generated_vars,
                                          ast::Node* borrow_source) {
    if (!resolve_struct_type(source_type)) {
        report_types(parent, errors::STRUCT_DESTRUCTURE_NOT_STRUCT, source_type);
        settle_unbound(*this, parent, scope);
        return;
    }
    ast::Node* source = borrow_source ? borrow_source : parent->data.destructure_decl->temp_var;
    for (ast::Node* field : fields) {
        ast::DestructureField* element = field->data.destructure_field;
        ZelStructMember* member =
            element->field_name
                ? get_struct_member_access(field, source_type, element->field_name->get_name(), false, false,
                                           nullptr, nullptr)
                : nullptr;
        if (!member) {
            // The member lookup said why.
            settle_element(*this, parent, field, scope);
            continue;
        }
        element->resolved_field = member;
        if (element->nested) {
            // The nested pattern reads the member's part when it is tracked.
            ast::Node* nested_source = get_projection_node(find_projection_owner(source), -1, member, false);
            resolve_destructure(element->nested, member->resolved_type, scope, nested_source ? nested_source : source);
            continue;
        }
        ZelType* elem = member->resolved_type ? member->resolved_type : create_type(TypeKind::Unknown);
        ast::Node* var =
            bind_pattern_variable(parent, field, binding_type(*this, elem, element->sigil), elem, scope, generated_vars);
        if (records_borrows(scope)) {
            const bool is_ref = element->sigil == ast::SigilKind::Reference || element->sigil == ast::SigilKind::MutRef;
            add_projection_source_edges(scope.parent_fn_node, source, member->resolved_type, var, is_ref, -1, member);
        }
    }
}

}  // namespace zk
