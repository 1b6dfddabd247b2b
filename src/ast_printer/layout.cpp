// Layout of declarations, statements and expressions: what each node kind
// prints.

#include <algorithm>

#include "ast_printer/printer.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace {

// Prefers the token's get_name() and falls back to its raw text, so the result is empty only for a
// null token or one whose text is empty as well. Callers use the empty result as "no name", as the
// field shorthand in the FieldInitExpr case does.
std::string token_name(const Token* token) {
    if (!token) return {};
    std::string name = token->get_name();
    return name.empty() ? token->str : name;
}

// A declaration's name: the node's own, else its name token's.
std::string decl_name(const Node* node, const Token* name_token) {
    if (!node->name.empty()) return node->name;
    if (name_token) return token_name(name_token);
    return token_name(node->token);
}

// Returns the name without adding a quote: print_lifetime_params and print_subtype write the "'"
// in front themselves. Unlike decl_name, the fallback is the token's raw text and does not go
// through get_name().
std::string lifetime_name(const Node* node) {
    if (!node->name.empty()) return node->name;
    return node->token ? node->token->str : std::string();
}

// Null counts as no assignment, so callers can pass an optional child unchecked. The answer
// matters wherever a value is about to lose its braces or parentheses: is_collapsible_block and
// strip_one_paren both leave an assignment wrapped.
bool is_assignment(const Node* node) {
    return node && node->type == NodeType::BinOpExpr && is_assignment_op(node->data.bin_op_expr->op_type);
}

bool is_fn_with_body(const Node* node) {
    return node && node->type == NodeType::FnDef && node->data.fn_def->body;
}

// A braced block holding only a trailing value that reads back the same
// after `=>`. An assignment is a statement, not an expression after `=>`.
bool is_collapsible_block(const Node* node) {
    if (!node || node->type != NodeType::Block) return false;
    const ast::Block* block = node->data.block;
    return block->has_braces && block->statements.empty() && block->return_expr &&
           !is_assignment(block->return_expr);
}

}  // namespace

// Must agree with the print functions: the struct, extern, enum and implement printers end with
// "}" and a newline of their own, and print_fn_def ends the line after the body of a function that
// is not a lambda. print_root and print_member_lines use the answer to decide whether to add a
// line break, so a kind that changes its ending has to change here too, or lines get doubled or
// run together.
bool AstPrinter::decl_emits_trailing_newline(const Node* node) {
    if (!node) return false;
    switch (node->type) {
        case NodeType::StructDecl:
        case NodeType::ExternDecl:
        case NodeType::EnumDecl:
        case NodeType::ImplementBlock:
            return true;
        case NodeType::FnDef:
            return node->data.fn_def->body != nullptr;
        default:
            return false;
    }
}

// ---- Dispatcher ------------------------------------------------------------

void AstPrinter::print_node(Node* node) {
    // Optional children can be passed without a check, because null prints nothing. The slice case
    // relies on this: with no start and no end it prints "[..]".
    if (!node) return;
    // m_next_slot and m_next_return_flow are one-shot messages from the parent, set right before
    // its print_node call. They are taken over and reset here, before any child prints, so a child
    // whose parent says nothing gets Slot::Free and no return flow instead of inheriting this
    // node's values.
    const Slot slot = m_next_slot;
    m_next_slot = Slot::Free;
    const bool saved_return_flow = m_return_flow;
    m_return_flow = m_next_return_flow;
    m_next_return_flow = false;

    // Comments that stand before the node in the source go out ahead of its text. Code that starts
    // a new line flushes by itself before calling print_indent, since a comment written at this
    // point would land between the indentation and the node.
    if (Token* first = first_token(node)) flush_comments_before(first->pos);

    switch (node->type) {
        case NodeType::Error:
            if (node->token) emit(node->token->to_string());
            break;
        case NodeType::Root: print_root(node); break;
        case NodeType::FnProto: print_fn_proto(node); break;
        case NodeType::FnDef: print_fn_def(node); break;
        case NodeType::ParamDecl: {
            const ast::ParamDecl* param = node->data.param_decl;
            if (param->is_variadic) emit("...");
            emit(decl_name(node, nullptr));
            if (param->type) {
                emit(": ");
                print_node(param->type);
            }
            if (param->default_value) {
                emit(" = ");
                print_node(param->default_value);
            }
            break;
        }
        case NodeType::Block: print_block(node); break;
        case NodeType::ReturnStmt: {
            Node* value = node->data.return_stmt->expr;
            emit("return");
            if (value) {
                emit(" ");
                // A returned construction drops its type when the enclosing function already
                // declares the same one. In a function returning Point, a returned Point
                // construction is written without "Point". A "new" expression keeps its type, and
                // so does any value in a function without a declared return type, where
                // m_fn_return_type is null.
                if (m_fn_return_type && value->type == NodeType::ConstructExpr) {
                    const ast::ConstructExpr* construct = value->data.construct_expr;
                    if (construct->type && !construct->is_new && types_match(m_fn_return_type, construct->type)) {
                        m_suppress_construct_type = true;
                    }
                }
                // Set immediately before print_node, which consumes it: the returned value is in
                // return flow whatever the state of the statement around it.
                m_next_return_flow = true;
                print_node(value);
                // Cleared even if the value was not a construction that used the flag, so that it
                // cannot strip the type from an unrelated construction printed later.
                m_suppress_construct_type = false;
            }
            break;
        }
        case NodeType::VarDecl: print_var_decl(node); break;
        case NodeType::BinOpExpr: print_binop(node); break;
        case NodeType::UnaryOpExpr: {
            const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
            if (unary->is_suffix) {
                print_operand(unary->op1);
                emit(get_token_symbol(unary->op_type));
                break;
            }
            // These operators are spelled here with a trailing space, because they would otherwise
            // fuse with the operand: "move x" would come out as "movex". The remaining prefix
            // operators are written directly against it.
            switch (unary->op_type) {
                case TokenType::MUTREF: emit("&mut "); break;
                case TokenType::MOVEREF: emit("&move "); break;
                case TokenType::KW_MOVE: emit("move "); break;
                case TokenType::KW_DELETE: emit("delete "); break;
                default: emit(get_token_symbol(unary->op_type)); break;
            }
            print_operand(unary->op1);
            break;
        }
        case NodeType::LiteralExpr:
        case NodeType::BindIdentifier:
            emit(spell_literal_token(node->token));
            break;
        case NodeType::IfExpr: print_if(node, slot); break;
        case NodeType::FnCallExpr: {
            const ast::FnCallExpr* call = node->data.fn_call_expr;
            print_operand(call->fn_ref_expr);
            // The angle brackets are emitted around the list instead of being passed as its
            // delimiters, and a call without type arguments gets no "<>" at all.
            if (!call->type_args.empty()) {
                emit("<");
                emit_wrapped_list(call->type_args, "", "", ", ", 1);
                emit(">");
            }
            emit_wrapped_list(call->args, "(", ")", ", ", 1);
            break;
        }
        case NodeType::Primitive:
        case NodeType::Identifier:
            emit(node->name.empty() ? token_name(node->token) : node->name);
            break;
        case NodeType::EmptyStmt: break;
        case NodeType::ConstructExpr: print_construct(node); break;
        case NodeType::ParenExpr:
            emit("(");
            print_node(node->data.child_expr);
            emit(")");
            break;
        case NodeType::StructDecl: print_struct_decl(node); break;
        case NodeType::DotExpr: {
            const ast::DotExpr* dot = node->data.dot_expr;
            print_operand(dot->expr);
            emit(dot->is_optional_chain ? "?." : ".");
            if (dot->field) emit(dot->field->str);
            break;
        }
        // The revision decides the spelling: "typeof x" for Later, "x.(type)" otherwise.
        // print_switch makes the same choice for type switches, so a change to one belongs in the
        // other as well.
        case NodeType::TypeInfoExpr:
            if (m_revision == Revision::Later) {
                emit("typeof ");
                print_operand(node->data.type_info_expr->expr);
            } else {
                print_operand(node->data.type_info_expr->expr);
                emit(".(type)");
            }
            break;
        case NodeType::SubtypeExpr: print_subtype(node); break;
        case NodeType::IndexExpr:
            print_operand(node->data.index_expr->expr);
            emit("[");
            print_node(node->data.index_expr->subscript);
            emit("]");
            break;
        case NodeType::SliceExpr: {
            const ast::SliceExpr* slice = node->data.slice_expr;
            print_operand(slice->expr);
            emit("[");
            print_node(slice->start);
            emit("..");
            print_node(slice->end);
            emit("]");
            break;
        }
        case NodeType::RangeExpr:
            print_operand(node->data.range_expr->start);
            emit("..");
            print_operand(node->data.range_expr->end);
            break;
        case NodeType::TypedefDecl: {
            const ast::TypedefDecl* typedef_decl = node->data.typedef_decl;
            emit("typedef ");
            emit(decl_name(node, typedef_decl->identifier));
            if (!typedef_decl->type_params.empty()) {
                emit("<");
                emit_wrapped_list(typedef_decl->type_params, "", "", ", ", 1);
                emit(">");
            }
            emit(" = ");
            print_node(typedef_decl->type);
            emit(";");
            break;
        }
        case NodeType::TypeSigil: print_type_sigil(node); break;
        case NodeType::EnumVariant: print_enum_variant(node); break;
        case NodeType::CastExpr:
            print_operand(node->data.cast_expr->expr);
            emit(" as ");
            print_node(node->data.cast_expr->dest_type);
            break;
        case NodeType::ForStmt: print_for(node); break;
        case NodeType::WhileStmt: {
            const ast::WhileStmt* loop = node->data.while_stmt;
            emit("while");
            if (loop->condition) {
                emit(" ");
                print_condition(loop->condition);
            }
            emit(" ");
            print_node(loop->body);
            emit("\n");
            break;
        }
        case NodeType::BranchStmt:
            if (node->token) emit(node->token->to_string());
            break;
        case NodeType::TypeParam: {
            const ast::TypeParam* param = node->data.type_param;
            if (param->is_variadic) emit("...");
            emit(decl_name(node, nullptr));
            // A lifetime bound takes precedence: when one is present, the type bounds are not
            // written. Otherwise the bounds are joined with " + ", so T with bounds A and B prints
            // as "T: A + B".
            if (!param->lifetime_bound.empty()) {
                emit_fmt(": '{}", param->lifetime_bound);
            } else if (!param->type_bounds.empty()) {
                emit(": ");
                for (size_t i = 0; i < param->type_bounds.size(); ++i) {
                    if (i > 0) emit(" + ");
                    print_node(param->type_bounds[i]);
                }
            }
            if (param->default_type) {
                emit(" = ");
                print_node(param->default_type);
            }
            break;
        }
        case NodeType::PrefixExpr: {
            const ast::PrefixExpr* prefix = node->data.prefix_expr;
            if (prefix->prefix) emit_fmt("{} ", prefix->prefix->str);
            print_node(prefix->expr);
            break;
        }
        case NodeType::ExternDecl: print_extern_decl(node); break;
        case NodeType::TryExpr: print_try(node); break;
        case NodeType::AwaitExpr:
            emit("await ");
            print_operand(node->data.await_expr->expr);
            break;
        case NodeType::ImportDecl:
        case NodeType::ExportDecl: print_import_export(node); break;
        case NodeType::SwitchExpr: print_switch(node); break;
        case NodeType::CaseExpr: print_case(node); break;
        case NodeType::ImportSymbol: {
            const ast::ImportSymbol* symbol = node->data.import_symbol;
            if (symbol->name) emit(spell_literal_token(symbol->name));
            if (symbol->alias) emit_fmt(" as {}", spell_literal_token(symbol->alias));
            break;
        }
        case NodeType::FieldInitExpr: {
            const ast::FieldInitExpr* init = node->data.field_init_expr;
            const std::string field = token_name(init->field);
            // Three shapes, tried in this order: a key expression is printed as an expression
            // before the colon; a value that is an identifier spelling the field's own name is
            // shortened, so "x: x" becomes ":x"; anything else prints as "field: value". The
            // emptiness check keeps a field without a name from matching the short form.
            if (init->key_expr) {
                print_node(init->key_expr);
                emit(": ");
                print_node(init->value);
            } else if (init->value && init->value->type == NodeType::Identifier && !field.empty() &&
                       node_spells_name(init->value, field)) {
                emit_fmt(":{}", field);
            } else {
                emit_fmt("{}: ", field);
                print_node(init->value);
            }
            break;
        }
        case NodeType::EnumDecl: print_enum_decl(node); break;
        case NodeType::ThrowStmt:
            emit("throw ");
            print_node(node->data.throw_stmt->expr);
            break;
        case NodeType::ImplementBlock: print_implement_block(node); break;
        case NodeType::PackExpansion:
            emit("...");
            print_node(node->data.pack_expansion->expr);
            break;
        case NodeType::DestructureDecl: {
            switch (node->data.destructure_decl->kind) {
                case ast::VarKind::Mutable: emit("var "); break;
                case ast::VarKind::Immutable: emit("let "); break;
                case ast::VarKind::Constant: emit("const "); break;
            }
            print_destructure_pattern(node);
            emit(" = ");
            print_node(node->data.destructure_decl->expr);
            break;
        }
        case NodeType::UnitExpr: emit("()"); break;
        case NodeType::TupleExpr: {
            emit("(");
            const array<Node*>& items = node->data.tuple_expr->items;
            for (size_t i = 0; i < items.size(); ++i) {
                if (i > 0) emit(", ");
                print_node(items[i]);
            }
            // A one-element tuple keeps its comma, or it would read back as
            // a parenthesised value.
            if (items.size() == 1) emit(",");
            emit(")");
            break;
        }
        // These kinds print nothing when they reach the dispatcher. Some are written by their
        // parents instead: lifetime parameters by print_lifetime_params, destructure fields by
        // print_destructure_pattern, and the term of an attribute by print_declspec and
        // print_block_statement. A node kind added without a case of its own also ends up here and
        // vanishes from the output silently.
        case NodeType::LifetimeParam:
        case NodeType::InferredType:
        case NodeType::SizeofExpr:
        case NodeType::DeclAttribute:
        case NodeType::GeneratedFn:
        case NodeType::DestructureField:
        default:
            break;
    }
    // Each case leaves the switch by break, so this line runs for every non-null node. A return
    // inside a case would leak this node's return flow into the siblings printed after it.
    m_return_flow = saved_return_flow;
}

// Marks the child as part of a larger expression that may continue after it. An "if" printed in
// this slot keeps its braces, because an arrow value would swallow whatever operators follow; see
// may_collapse in print_if.
void AstPrinter::print_operand(Node* node) {
    m_next_slot = Slot::Operand;
    print_node(node);
}

void AstPrinter::print_node_list(const array<Node*>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) emit(", ");
        print_node(list[i]);
    }
}

// Attributes come first, each on its own line, and print_indent then brings the next attribute or
// the declaration back to the current indentation. The modifiers follow in the fixed order of the
// tests below, not in source order: flags for async and export print as "export async ".
void AstPrinter::print_declspec(ast::DeclSpec* spec) {
    if (!spec) return;
    for (Node* attribute : spec->attributes) {
        emit("@[");
        print_node(attribute && attribute->type == NodeType::DeclAttribute ? attribute->data.decl_attribute->term
                                                                           : attribute);
        emit("]\n");
        print_indent(m_indent);
    }
    if (spec->has_flag(ast::DECL_EXPORTED)) emit("export ");
    if (spec->has_flag(ast::DECL_PRIVATE)) emit("private ");
    if (spec->has_flag(ast::DECL_PROTECTED)) emit("protected ");
    if (spec->has_flag(ast::DECL_STATIC)) emit("static ");
    if (spec->has_flag(ast::DECL_MUTABLE)) emit("mut ");
    if (spec->has_flag(ast::DECL_ASYNC)) emit("async ");
    if (spec->has_flag(ast::DECL_UNSAFE)) emit("unsafe ");
}

// ---- Root and blocks -------------------------------------------------------

void AstPrinter::print_root(Node* node) {
    const array<Node*>& decls = node->data.root->top_level_decls;
    for (size_t i = 0; i < decls.size(); ++i) {
        Node* decl = decls[i];
        Token* first = first_token(decl);
        if (i > 0) {
            const Node* prev = decls[i - 1];
            const int64_t prev_end = end_line(prev);
            // -1 stands for an unknown position. If either line number is negative, no blank lines
            // are worked out and the two declarations are separated only by the line breaks
            // written after the previous one.
            int64_t start_line = first ? first->pos.line : -1;
            // A pending comment that precedes the declaration is printed before it, so the gap is
            // measured up to the comment. Measuring to the declaration would count the comment's
            // own lines as blank ones.
            if (m_comments && m_comment_idx < m_comments->size() && first &&
                (*m_comments)[m_comment_idx].pos.offset < first->pos.offset) {
                start_line = (*m_comments)[m_comment_idx].pos.line;
            }
            if (prev_end >= 0 && start_line >= 0) {
                int64_t newlines = std::max<int64_t>(0, start_line - prev_end - 1);
                if (decl_emits_trailing_newline(prev)) newlines = std::max<int64_t>(0, newlines - 1);
                for (int64_t k = 0; k < newlines; ++k) emit("\n");
            }
        }
        if (first) flush_comments_before(first->pos);
        print_node(decl);
        // print_var_decl leaves the ";" to its caller, because the same text also serves inside a
        // "for" header and as a struct member.
        if (decl->type == NodeType::VarDecl) emit(";");
        // Between declarations the line break is unconditional. After the last one it is added
        // only if the declaration has not ended its own line, so the output does not finish with a
        // blank line.
        if (i + 1 < decls.size() || !decl_emits_trailing_newline(decl)) emit("\n");
    }
    if (m_comments) {
        // Comments after the last declaration have no node left to trigger their output, so they
        // are written here, one to a line. In a source without declarations this loop writes
        // whatever comments there are.
        while (m_comment_idx < m_comments->size()) {
            emit((*m_comments)[m_comment_idx].text);
            emit("\n");
            ++m_comment_idx;
        }
    }
}

void AstPrinter::print_block(Node* node) {
    ast::Block* block = node->data.block;
    // print_node has already moved the parent's message into m_return_flow. The copy lets the loop
    // below switch the member on for one returned value and then put the block's own state back.
    const bool block_flow = m_return_flow;
    // An inline block is just a value, such as the "x" of "=> x": it stays on the current line and
    // gets neither indentation nor a line break of its own.
    const bool is_inline = block->statements.empty() && !block->has_braces;
    const bool unbraced_arrow = block->is_arrow && !block->has_braces;
    // In these positions the arrow itself yields the value, so "=> return x" is written as "=> x".
    // It applies inside a lambda printed in arrow form, where print_fn_def sets
    // m_strip_arrow_return, or where the block is read as a value.
    const bool strip = unbraced_arrow && (m_strip_arrow_return || is_value_context(node));

    // The arrow brings its own leading space. For that reason print_fn_def, print_branch and
    // print_case add no space before a block that is printed as an arrow.
    if (block->is_arrow) emit(" => ");
    if (block->is_unsafe) emit("unsafe ");
    if (block->has_braces) {
        if (block->statements.empty() && !block->return_expr) {
            // The later revision keeps comments written inside an empty
            // block inside it.
            if (m_revision == Revision::Later && m_comments && node->end_token &&
                m_comment_idx < m_comments->size() &&
                (*m_comments)[m_comment_idx].pos.offset < node->end_token->pos.offset) {
                emit("{\n");
                ++m_indent;
                flush_comments_before(node->end_token->pos);
                --m_indent;
                print_indent(m_indent);
                emit("}");
            } else {
                // The indentation has not been raised at this point, so returning below leaves
                // nothing to undo. Outside the later revision a comment from inside the braces is
                // still pending here and comes out at a later flush.
                emit("{}");
            }
            return;
        }
        emit("{\n");
        ++m_indent;
    }

    for (size_t i = 0; i < block->statements.size(); ++i) {
        Node* stmt = block->statements[i];
        // Only a return that carries a value loses its keyword; a bare "return" goes on to
        // print_block_statement. m_return_flow is set directly, not through m_next_return_flow,
        // because the value goes to print_arrow_body_value, which has to see the state already in
        // force.
        if (strip && stmt->type == NodeType::ReturnStmt && stmt->data.return_stmt->expr) {
            // The value of a return in an arrow body flows to the result.
            m_return_flow = true;
            print_arrow_body_value(stmt->data.return_stmt->expr, true);
            m_return_flow = block_flow;
            continue;
        }
        // A lone construction in an arrow body is the value of the arrow even though it is stored
        // as a statement. Sending it through print_block_statement would add indentation and a ";"
        // in the middle of the expression.
        if (unbraced_arrow && block->statements.size() == 1 && stmt->type == NodeType::ConstructExpr &&
            !block->return_expr) {
            print_arrow_body_value(stmt, true);
            continue;
        }
        print_block_statement(node, stmt, i);
    }

    if (Node* value = block->return_expr) {
        // One blank line between the last statement and the trailing value survives, under the
        // same rule that print_block_statement applies between statements.
        if (!block->statements.empty() && has_blank_line_between(block->statements.last(), value)) emit("\n");
        if (!is_inline) {
            if (Token* first = first_token(value)) flush_comments_before(first->pos);
            print_indent(m_indent);
        }
        if (unbraced_arrow) {
            print_arrow_body_value(value, true);
        } else if (value->type == NodeType::ConstructExpr && is_value_context(value) &&
                   should_suppress_construct_type_in_value_context(value)) {
            print_value_without_type(value, true);
        } else {
            // Both messages are set directly before print_node, which consumes them. The trailing
            // value of a block is the value of the block, so it inherits the block's return flow,
            // which the statements above do not.
            m_next_slot = block->has_braces ? Slot::Trailing : Slot::Free;
            m_next_return_flow = block_flow;
            print_node(value);
        }
        // The trailing value ends its line without a ";", in contrast to the statements before it.
        if (!is_inline) emit("\n");
    }

    if (block->has_braces) {
        // Flushed while m_indent is still that of the body, so a comment standing just before the
        // closing brace stays inside the block and lines up with its statements.
        if (node->end_token) flush_comments_before(node->end_token->pos);
        --m_indent;
        print_indent(m_indent);
        emit("}");
    }
}

void AstPrinter::print_block_statement(Node* block_node, Node* stmt, size_t index) {
    const ast::Block* block = block_node->data.block;
    // However many blank lines the source has between two statements, one is written.
    if (index > 0 && has_blank_line_between(block->statements[index - 1], stmt)) emit("\n");
    for (size_t k = 0; k < stmt->attributes.size(); ++k) {
        Node* attribute = stmt->attributes[k];
        if (Token* first = first_token(attribute)) flush_comments_before(first->pos);
        // Attributes share the line of their statement, as in "@[a] @[b] stmt", so the indentation
        // is written once: by the first attribute if there is one, otherwise just before the
        // statement itself. Comments are flushed ahead of it so that they do not break into the
        // indented line.
        if (k == 0) print_indent(m_indent);
        emit("@[");
        print_node(attribute->type == NodeType::DeclAttribute ? attribute->data.decl_attribute->term : attribute);
        emit("] ");
    }
    if (Token* first = first_token(stmt)) flush_comments_before(first->pos);
    if (stmt->attributes.empty()) print_indent(m_indent);

    bool as_ternary = false;
    // A block read as a value may hold its result as a single construction statement. If the
    // context already gives the type, it is printed without it. Arrow blocks are excluded because
    // print_block deals with their values.
    if (!block->is_arrow && stmt->type == NodeType::ConstructExpr && !block->return_expr &&
        block->statements.size() == 1 && is_value_context(block_node) &&
        should_suppress_construct_type_in_value_context(stmt)) {
        print_value_without_type(stmt, true);
    } else {
        // Asked with the same slot that print_node is about to hand to print_if, which puts the
        // same question to choose its form. If the two slots differed, an "if" could get a stray
        // ";" or a conditional could lose the one it needs.
        if (stmt->type == NodeType::IfExpr) as_ternary = prints_as_ternary(stmt, Slot::Statement);
        m_next_slot = Slot::Statement;
        print_node(stmt);
    }
    // Whatever the statement did with the flag, the next one starts with construction types
    // written out.
    m_suppress_construct_type = false;

    // Line endings depend on what the statement has already written. Loops finish with their own
    // newline, and adding one would leave a blank line behind each loop. An "if" in its keyword
    // form, a switch and a nested block need only the newline, while the default adds ";" too.
    switch (stmt->type) {
        case NodeType::ForStmt:
        case NodeType::WhileStmt:
            break;
        case NodeType::IfExpr:
            // A conditional-operator statement is an expression statement and
            // needs its ";" to read back as one.
            if (as_ternary) {
                emit(";");
                flush_trailing_comment(stmt);
            }
            emit("\n");
            break;
        case NodeType::SwitchExpr:
        case NodeType::Block:
            emit("\n");
            break;
        default:
            // The order matters: the ";" belongs to the statement, the trailing comment follows it
            // on the same line, and only then does the line end.
            emit(";");
            flush_trailing_comment(stmt);
            emit("\n");
            break;
    }
}

// ---- Functions -------------------------------------------------------------

void AstPrinter::print_fn_def(Node* node) {
    ast::FnDef* fn = node->data.fn_def;
    if (fn->decl_spec) print_declspec(fn->decl_spec);
    // The capture list stands between "func" and the parameters, as in "func [a, b] (x)". The
    // keyword is therefore written here, and the prototype is told not to write it a second time.
    if (!fn->value_captures.empty()) {
        m_suppress_func_keyword = true;
        emit("func [");
        for (size_t i = 0; i < fn->value_captures.size(); ++i) {
            if (i > 0) emit(", ");
            emit(fn->value_captures[i]);
        }
        emit("] ");
    }

    Node* body = fn->body;
    bool arrow_form = false;
    bool block_form = false;
    // A lambda with an arrow body is printed in one of two forms. Normally it stays an arrow and
    // drops "func", as in "(a) => a". If should_arrow_body_use_block_form picks out the value of
    // an unbraced body, it becomes "func (a) { ... }" instead. An arrow body that already has
    // braces stays an arrow. For any other function both flags remain false, and the body follows
    // the prototype after a space.
    if (fn->fn_kind == ast::FnKind::Lambda && body && body->type == NodeType::Block && body->data.block->is_arrow) {
        if (!body->data.block->has_braces) {
            block_form = should_arrow_body_use_block_form(get_arrow_block_value(body));
            arrow_form = !block_form;
        } else {
            arrow_form = true;
        }
        if (arrow_form) m_suppress_func_keyword = true;
    }

    print_node(fn->fn_proto);
    // print_fn_proto consumes the flag itself. The reset covers a definition without a prototype,
    // where print_node returns at once and the flag would otherwise reach the next prototype
    // printed.
    m_suppress_func_keyword = false;
    // A declaration without a body ends with ";" but not with a newline, which leaves room for the
    // container to put a trailing comment on the same line first.
    if (!body) {
        emit(";");
        return;
    }
    if (!arrow_form) emit(" ");

    // Functions nest, so the state of the outer one is saved and put back afterwards. Without
    // that, a "return" following a lambda would be compared with the lambda's return type, and a
    // braced function inside an arrow lambda would lose its "return" keywords in arrow blocks.
    const bool saved_strip = m_strip_arrow_return;
    Node* const saved_return_type = m_fn_return_type;
    m_fn_return_type = fn->fn_proto ? fn->fn_proto->data.fn_proto->return_type : nullptr;
    m_strip_arrow_return = arrow_form;
    if (block_form && body->type == NodeType::Block) {
        m_next_return_flow = true;
        print_block_as(body, false, true);
    } else {
        m_next_return_flow = true;
        print_node(body);
    }
    m_strip_arrow_return = saved_strip;
    m_fn_return_type = saved_return_type;
    // A lambda is part of an expression, and the text after it continues on the same line. Other
    // functions with a body end their line here, as decl_emits_trailing_newline reports to the
    // containers.
    if (fn->fn_kind != ast::FnKind::Lambda) emit("\n");
}

void AstPrinter::print_lifetime_params(const array<Node*>& lifetimes) {
    for (size_t i = 0; i < lifetimes.size(); ++i) {
        if (i > 0) emit(", ");
        const Node* lifetime = lifetimes[i];
        emit_fmt("'{}", lifetime_name(lifetime));
        if (lifetime->type == NodeType::LifetimeParam && !lifetime->data.lifetime_param->bound.empty()) {
            emit_fmt(": '{}", lifetime->data.lifetime_param->bound);
        }
    }
}

// Lifetimes come before types in one shared pair of brackets, as in "<'a, T>". The joining comma
// is needed only when both lists have entries, and two empty lists print nothing, not "<>".
void AstPrinter::print_generic_params(const array<Node*>& lifetimes, const array<Node*>& type_params) {
    if (lifetimes.empty() && type_params.empty()) return;
    emit("<");
    print_lifetime_params(lifetimes);
    if (!lifetimes.empty() && !type_params.empty()) emit(", ");
    emit_wrapped_list(type_params, "", "", ", ", 1);
    emit(">");
}

void AstPrinter::print_fn_proto(Node* node) {
    const ast::FnProto* proto = node->data.fn_proto;
    // The flag applies to this prototype only, not to function types among
    // its parameters.
    const bool suppress_func = m_suppress_func_keyword;
    m_suppress_func_keyword = false;

    // A function type that states neither parameters nor a return type is written as the bare word
    // "func", with its lifetimes if it has any, and without "()".
    if (proto->is_type_expr && proto->params.empty() && !proto->return_type) {
        if (!suppress_func) emit("func");
        if (!proto->lifetime_params.empty()) {
            emit("<");
            print_lifetime_params(proto->lifetime_params);
            emit(">");
        }
        return;
    }

    std::string name = node->name;
    // The name may be held by the definition and not by the prototype. A lambda's definition is
    // not asked for one, so the parameter list of a lambda follows without a name.
    if (name.empty() && proto->fn_def_node && proto->fn_def_node->type == NodeType::FnDef &&
        proto->fn_def_node->data.fn_def->fn_kind != ast::FnKind::Lambda) {
        name = proto->fn_def_node->name;
    }
    if (suppress_func) {
        emit(name);
    } else {
        emit_fmt("func {}", name);
    }
    print_generic_params(proto->lifetime_params, proto->type_params);
    if (proto->is_vararg) {
        print_variadic_params(node);
    } else {
        emit_wrapped_list(proto->params, "(", ")", ", ", 1);
    }
    if (proto->return_type) {
        emit(" ");
        // A returned function type is put in parentheses, which mark where it starts and ends
        // after the parameter list: a function returning "func(b) c" prints as "func a() (func(b)
        // c)".
        if (proto->return_type->type == NodeType::FnProto) {
            emit("(");
            print_node(proto->return_type);
            emit(")");
        } else {
            print_node(proto->return_type);
        }
    }
}

// ---- Variables and patterns ------------------------------------------------

void AstPrinter::print_var_decl(Node* node) {
    const ast::VarDecl* var = node->data.var_decl;
    // An embedded type outside a field consists of "..." and the type alone, with no name, keyword
    // or initialiser. An embed that is also a field continues below and keeps its name after the
    // dots.
    if (var->is_embed && !var->is_field) {
        emit("...");
        print_node(var->type);
        return;
    }
    if (var->decl_spec) print_declspec(var->decl_spec);
    if (var->is_embed) emit("...");
    if (!var->is_field) {
        switch (var->kind) {
            case ast::VarKind::Mutable: emit("var "); break;
            case ast::VarKind::Immutable: emit("let "); break;
            case ast::VarKind::Constant: emit("const "); break;
        }
    }
    emit(decl_name(node, var->identifier));
    // Fields take neither "var", "let" nor "const", and they return here, ahead of the
    // construction shortcut below. A field initialised with a construction therefore goes through
    // the ordinary print_node path.
    if (var->is_field) {
        if (var->type) {
            emit(": ");
            print_node(var->type);
        }
        if (var->expr) {
            emit(" = ");
            print_node(var->expr);
        }
        return;
    }
    // When the initialiser is a plain construction, the declared type and the type of the value
    // may say the same thing twice. print_var_construct takes over everything after the name for
    // that case. "new" expressions and array literals keep the ordinary "name: type = value" form.
    if (var->expr && var->expr->type == NodeType::ConstructExpr && !var->expr->data.construct_expr->is_new &&
        !var->expr->data.construct_expr->is_array_literal) {
        print_var_construct(node);
        return;
    }
    if (var->type) {
        emit(": ");
        print_node(var->type);
    }
    if (var->expr) {
        emit(" = ");
        print_node(var->expr);
    }
}

void AstPrinter::print_destructure_pattern(Node* node) {
    const ast::DestructureDecl* pattern = node->data.destructure_decl;
    // A pattern in "()" or "[]" matches by position, one in "{}" by field name. Positional fields
    // write a single name, the binding if there is one and the field name otherwise, and may have
    // a "..." rest entry. Named fields can add ": " with a nested pattern or a new name.
    const bool by_name = !pattern->is_tuple && !pattern->is_array;
    emit(pattern->is_tuple ? "(" : pattern->is_array ? "[" : "{");
    for (size_t i = 0; i < pattern->fields.size(); ++i) {
        if (i > 0) emit(", ");
        const Node* field_node = pattern->fields[i];
        if (field_node->type != NodeType::DestructureField) continue;
        const ast::DestructureField* field = field_node->data.destructure_field;
        if (!by_name && field->is_rest) {
            emit("...");
            emit(token_name(field->binding_name ? field->binding_name : field->field_name));
            continue;
        }
        if (field->sigil == ast::SigilKind::MutRef) {
            emit("&mut ");
        } else if (field->sigil == ast::SigilKind::Reference) {
            emit("&");
        }
        if (!by_name) {
            emit(token_name(field->binding_name ? field->binding_name : field->field_name));
            continue;
        }
        emit(token_name(field->field_name));
        if (field->nested) {
            emit(": ");
            // A pattern nested past the parser's depth limit is an error node.
            if (field->nested->type == NodeType::DestructureDecl) {
                print_destructure_pattern(field->nested);
            } else {
                print_node(field->nested);
            }
        } else if (field->binding_name && field->binding_name != field->field_name) {
            emit_fmt(": {}", token_name(field->binding_name));
        }
    }
    emit(pattern->is_tuple ? ")" : pattern->is_array ? "]" : "}");
}

// ---- Structs, enums, implementations, extern blocks ------------------------

void AstPrinter::print_member_blank_line(Node* prev, Node* member, bool kind_rule) {
    if (!prev) return;
    // With kind_rule set, a blank line is put between members of different kinds and after a
    // function with a body, even if the source has none: a method directly below a field moves one
    // line down. Otherwise only the source's own blank lines count. In both cases at most one is
    // written.
    if ((kind_rule && (prev->type != member->type || is_fn_with_body(prev))) || has_blank_line_between(prev, member)) {
        emit("\n");
    }
}

// One member a line inside a container body, comments kept in place: fields
// end with ";", enum variants with "," except the last, and a function with a
// body ends its own line.
void AstPrinter::print_member_lines(const array<Node*>& members, bool kind_rule) {
    for (size_t i = 0; i < members.size(); ++i) {
        Node* member = members[i];
        print_member_blank_line(i > 0 ? members[i - 1] : nullptr, member, kind_rule);
        if (Token* first = first_token(member)) flush_comments_before(first->pos);
        print_indent(m_indent);
        print_node(member);
        // The endings mirror what print_node has already produced. A variable has no ";" yet, a
        // function without a body has its ";" but no newline, and a function with a body has both
        // behind it. Trailing comments go after the punctuation and before the newline, or they
        // would move to the next line.
        switch (member->type) {
            case NodeType::VarDecl:
                emit(";");
                flush_trailing_comment(member);
                emit("\n");
                break;
            case NodeType::FnDef:
                if (!member->data.fn_def->body) {
                    flush_trailing_comment(member);
                    emit("\n");
                }
                break;
            case NodeType::EnumVariant:
                if (i + 1 < members.size()) emit(",");
                flush_trailing_comment(member);
                emit("\n");
                break;
            default:
                // An implement block ends its own line, like a function
                // with a body: another newline would be a blank line the
                // next formatting counts as the source's.
                if (!decl_emits_trailing_newline(member)) emit("\n");
                break;
        }
    }
}

// Ends at the closing brace without a newline, unlike print_struct_decl, because an enum variant
// continues on the same line with its "," or value. The caller ends the line.
void AstPrinter::print_struct_members(Node* struct_decl) {
    const array<Node*>& members = struct_decl->data.struct_decl->members;
    emit("{");
    if (members.empty()) {
        emit("}");
        return;
    }
    emit("\n");
    ++m_indent;
    print_member_lines(members, true);
    --m_indent;
    print_indent(m_indent);
    emit("}");
}

void AstPrinter::print_struct_decl(Node* node) {
    const ast::StructDecl* decl = node->data.struct_decl;
    if (decl->decl_spec) print_declspec(decl->decl_spec);
    // The keyword is copied from the node's token, so whatever word introduced the declaration in
    // the source is kept. "struct" is used when the node has no token.
    emit(node->token ? node->token->str : std::string("struct"));
    emit(" ");
    if (!node->name.empty()) emit(node->name);
    print_generic_params(decl->lifetime_params, decl->type_params);
    emit(" {");
    if (decl->members.empty()) {
        // An empty struct prints as "{}" on one line unless a pending comment lies before its
        // closing brace. Then the braces are opened up so that the comment stays inside, instead
        // of moving behind the declaration.
        if (m_comments && node->end_token && m_comment_idx < m_comments->size() &&
            (*m_comments)[m_comment_idx].pos.offset < node->end_token->pos.offset) {
            emit("\n");
            ++m_indent;
            flush_comments_before(node->end_token->pos);
            --m_indent;
            print_indent(m_indent);
        }
        emit("}\n");
        return;
    }
    emit("\n");
    ++m_indent;
    print_member_lines(decl->members, true);
    --m_indent;
    print_indent(m_indent);
    emit("}\n");
}

void AstPrinter::print_enum_decl(Node* node) {
    const ast::EnumDecl* decl = node->data.enum_decl;
    if (decl->decl_spec) print_declspec(decl->decl_spec);
    emit("enum ");
    if (!node->name.empty()) emit(node->name);
    if (!decl->type_params.empty()) {
        emit("<");
        emit_wrapped_list(decl->type_params, "", "", ", ", 1);
        emit(">");
    }
    if (decl->discriminator_type) {
        emit(": ");
        print_node(decl->discriminator_type);
        if (decl->discriminator_field) emit_fmt(" as {}", token_name(decl->discriminator_field));
    }
    emit(" {\n");
    ++m_indent;
    // The variants are not handed to print_member_lines because the last one can need punctuation:
    // with a base struct after the list it ends in ";", and without one it ends bare.
    for (size_t i = 0; i < decl->variants.size(); ++i) {
        Node* variant = decl->variants[i];
        if (Token* first = first_token(variant)) flush_comments_before(first->pos);
        print_indent(m_indent);
        print_node(variant);
        if (i + 1 < decl->variants.size()) {
            emit(",");
        } else if (decl->base_struct) {
            emit(";");
        }
        flush_trailing_comment(variant);
        emit("\n");
    }
    // Without variants and without a base struct, no member is printed that would bring out the
    // comments between the braces, so they are flushed here at the inner indentation.
    if (decl->variants.empty() && !decl->base_struct && node->end_token) {
        flush_comments_before(node->end_token->pos);
    }
    if (decl->base_struct) {
        emit("\n");
        print_indent(m_indent);
        emit("struct ");
        print_struct_members(decl->base_struct);
        emit("\n");
    }
    --m_indent;
    print_indent(m_indent);
    emit("}\n");
}

void AstPrinter::print_enum_variant(Node* node) {
    const ast::EnumVariant* variant = node->data.enum_variant;
    // The name token wins over the node's own name, the reverse of decl_name. After it comes
    // either a tuple payload or a struct body, with the tuple form tested first, and then an
    // optional value.
    emit(variant->name ? token_name(variant->name) : node->name);
    if (variant->is_tuple_form) {
        emit("(");
        print_node_list(variant->tuple_types);
        emit(")");
    } else if (variant->struct_body) {
        emit(" ");
        print_struct_members(variant->struct_body);
    }
    if (variant->value) {
        emit(" = ");
        print_node(variant->value);
    }
}

void AstPrinter::print_implement_block(Node* node) {
    const ast::ImplementBlockData* impl = node->data.implement_block;
    emit("impl ");
    print_node_list(impl->interface_types);
    if (!impl->where_clauses.empty()) {
        if (!impl->interface_types.empty()) emit(" ");
        emit("where ");
        std::string previous;
        for (size_t i = 0; i < impl->where_clauses.size(); ++i) {
            const ast::WhereClause& clause = impl->where_clauses[i];
            const std::string name = token_name(clause.param_name);
            // Neighbouring clauses for the same parameter are merged. The pairs (T, A), (T, B),
            // (U, C) print as "T: A + B, U: C". Only the directly preceding clause is compared, so
            // (T, A), (U, C), (T, B) keeps three separate entries in their order.
            if (i > 0 && name == previous) {
                emit(" + ");
            } else {
                if (i > 0) emit(", ");
                emit_fmt("{}: ", name);
            }
            print_node(clause.bound_type);
            previous = name;
        }
    }
    emit(" {");
    if (!impl->members.empty()) {
        emit("\n");
        ++m_indent;
        // kind_rule is off here, so methods in an implement block are separated only where the
        // source separates them.
        print_member_lines(impl->members, false);
        --m_indent;
        print_indent(m_indent);
    }
    emit("}\n");
}

void AstPrinter::print_extern_decl(Node* node) {
    const ast::ExternDecl* decl = node->data.extern_decl;
    if (decl->decl_spec) print_declspec(decl->decl_spec);
    emit_fmt("extern {} ", spell_literal_token(decl->type));
    emit("{\n");
    ++m_indent;
    // The members are printed by the ordinary declaration code, which would repeat "export" for
    // each of them. The flag is therefore taken off the member's DeclSpec while it prints.
    const bool exported = decl->decl_spec && decl->decl_spec->is_exported();
    auto print_member = [&](Node* member) {
        if (Token* first = first_token(member)) flush_comments_before(first->pos);
        print_indent(m_indent);
        // The export is written once, on the block.
        ast::DeclSpec* spec = exported ? member->get_declspec() : nullptr;
        // Remembers whether this member really had the flag, so that the restore below cannot mark
        // as exported a member that was not. switched_tree_flags() is called after the change and
        // again after the restore, the same protocol as in print_block_as.
        const bool cleared = spec && spec->is_exported();
        if (cleared) {
            spec->flags &= ~static_cast<uint32_t>(ast::DECL_EXPORTED);
            switched_tree_flags();
        }
        print_node(member);
        if (cleared) {
            spec->flags |= ast::DECL_EXPORTED;
            switched_tree_flags();
        }
        emit("\n");
    };
    // Members come out grouped, imports first, then exports, then the rest, whatever their order
    // relative to each other in the source.
    for (Node* member : decl->imports) print_member(member);
    for (Node* member : decl->exports) print_member(member);
    for (Node* member : decl->members) print_member(member);
    --m_indent;
    print_indent(m_indent);
    emit("}\n");
}

void AstPrinter::print_import_export(Node* node) {
    const ast::ImportDecl* decl =
        node->type == NodeType::ImportDecl ? node->data.import_decl : node->data.export_decl;
    // Without a path the parser leaves the keyword in its place (`import ;`,
    // which format mode does not report): nothing is written for it, or the
    // keyword would be printed twice.
    const bool has_path = decl->path && decl->path != node->token;
    const std::string path = has_path ? spell_literal_token(decl->path) : std::string();
    if (node->type == NodeType::ImportDecl) {
        emit("import ");
        // The order of the tests sets the precedence. An alias is written with the path alone,
        // without looking at the symbols. Next comes the "*" form, which for an import requires an
        // empty symbol list, then the bare path, then the braced list. The export branch has no
        // alias form, and there "*" wins even over a list.
        if (decl->alias) {
            emit_fmt("{} as {}", path, spell_literal_token(decl->alias));
        } else if (decl->match_all && decl->symbols.empty()) {
            // Everything into the module's own import scope: written without
            // the "*" it would import the module alone.
            emit_fmt("* from {}", path);
        } else if (decl->symbols.empty()) {
            emit(path);
        } else {
            emit_wrapped_list(decl->symbols, "{", "}", ", ", 1);
            emit_fmt(" from {}", path);
        }
    } else {
        emit("export ");
        if (decl->match_all) {
            emit_fmt("* from {}", path);
        } else if (decl->symbols.empty()) {
            emit(path);
        } else {
            emit_wrapped_list(decl->symbols, "{", "}", ", ", 1);
            emit_fmt(" from {}", path);
        }
    }
    emit(";");
}

// ---- Control flow ----------------------------------------------------------

namespace {

// The expression inside one pair of parentheses, when removing them reads
// back the same: a conditional, an assignment or a lambda ends in a value
// read where `{` starts a construction, so they keep their parentheses.
Node* strip_one_paren(Node* node) {
    if (!node || node->type != NodeType::ParenExpr) return node;
    Node* inner = node->data.child_expr;
    if (!inner || inner->type == NodeType::IfExpr || inner->type == NodeType::FnDef || is_assignment(inner)) {
        return node;
    }
    return inner;
}

}  // namespace

// Drops one redundant pair of parentheses, so "if (x) {" becomes "if x {". The condition prints as
// an operand because more text follows it; a nested "if" in it therefore keeps its braces.
void AstPrinter::print_condition(Node* node) {
    print_operand(strip_one_paren(node));
}

// Chooses among three shapes. A block that is already an arrow writes its own " => ". A braced
// block holding a single value turns into one if the caller allows it, so "if a { b } else { c }"
// can print as "if a => b else => c". Anything else follows after a space. A block containing a
// comment is not collapsed, since the one-line form has no place for it. The branch's value is the
// value of the "if", so return flow is passed on each time.
void AstPrinter::print_branch(Node* branch, bool may_collapse) {
    if (branch && branch->type == NodeType::Block && branch->data.block->is_arrow) {
        m_next_return_flow = m_return_flow;
        print_node(branch);
    } else if (may_collapse && is_collapsible_block(branch) && !holds_comment(branch)) {
        print_collapsed_block(branch);
    } else {
        emit(" ");
        m_next_return_flow = m_return_flow;
        print_node(branch);
    }
}

void AstPrinter::print_collapsed_block(Node* block_node) {
    m_next_return_flow = m_return_flow;
    print_block_as(block_node, true, false);
}

// Prints a block in arrow or braced form for this print only: the tree's own
// flags are back as they were when the print returns.
void AstPrinter::print_block_as(Node* block_node, bool is_arrow, bool has_braces) {
    // print_block reads its form from the node, so the form is switched in the tree itself for the
    // length of one print. switched_tree_flags() has to follow both the switch and the restore. A
    // return-flow message set by the caller still reaches the block, because nothing else is
    // printed in between.
    ast::Block* block = block_node->data.block;
    const bool was_arrow = block->is_arrow;
    const bool had_braces = block->has_braces;
    block->is_arrow = is_arrow;
    block->has_braces = has_braces;
    switched_tree_flags();
    print_node(block_node);
    block->is_arrow = was_arrow;
    block->has_braces = had_braces;
    switched_tree_flags();
}

void AstPrinter::print_if(Node* node, Slot slot) {
    const ast::IfExpr* if_expr = node->data.if_expr;
    // Another one-shot message: it is taken and cleared at once, so that an "if" inside this
    // condition or these branches does not take itself for an "else if".
    const bool in_else_if = m_in_else_if;
    m_in_else_if = false;

    // After "else" the keyword form is mandatory, because print_if has already written "else" for
    // the outer node and a "c ? x : y" there would no longer be a link of the chain. Elsewhere
    // prints_as_ternary decides, based on the slot.
    if (!in_else_if && prints_as_ternary(node, slot)) {
        print_condition(if_expr->condition);
        emit(" ? ");
        emit_ternary_branch(get_arrow_block_value(if_expr->then_block));
        emit(" : ");
        emit_ternary_branch(get_arrow_block_value(if_expr->else_node));
        return;
    }

    emit("if ");
    if (Node* binding = if_expr->binding_decl) {
        const bool is_mutable = binding->type == NodeType::DestructureDecl
                                    ? binding->data.destructure_decl->kind == ast::VarKind::Mutable
                                    : binding->is_mutable();
        emit(is_mutable ? "var " : "let ");
        if (binding->type == NodeType::DestructureDecl) {
            // The clause goes before the pattern, so the two read as one, for example a variant
            // name followed by its "(x)". Without a clause the pattern stands alone.
            if (if_expr->binding_clause) print_node(if_expr->binding_clause);
            print_destructure_pattern(binding);
        } else {
            emit(decl_name(binding, binding->type == NodeType::VarDecl ? binding->data.var_decl->identifier
                                                                       : nullptr));
        }
        emit(" = ");
    }
    // After "=>" a value extends as far right as it can, so an `if` that
    // other operators follow keeps its braces.
    const bool may_collapse = slot != Slot::Operand;
    // With a binding, this expression is the value after the "=", as in "if let x = value";
    // otherwise it is the condition proper.
    print_condition(if_expr->condition);
    print_branch(if_expr->then_block, may_collapse);
    if (Node* other = if_expr->else_node) {
        emit(" else");
        if (other->type == NodeType::IfExpr) {
            emit(" ");
            m_in_else_if = true;
            m_next_return_flow = m_return_flow;
            // The restriction travels down the chain: if this "if" is an operand, each "else if"
            // after it keeps its braces too, since the last branch is the one that following
            // operators would attach to.
            m_next_slot = may_collapse ? Slot::Free : Slot::Operand;
            print_node(other);
            m_in_else_if = false;
        } else {
            print_branch(other, may_collapse);
        }
    }
}

void AstPrinter::print_for(Node* node) {
    const ast::ForStmt* loop = node->data.for_stmt;
    emit("for ");
    switch (loop->kind) {
        case ast::ForLoopKind::Ternary:
            // A counted loop is shortened to a range: the start is the variable's initialiser and
            // the end is the right side of the condition, so a start of 0 with the limit n gives
            // "for i in 0..n". The accesses below assume that is_counted_loop has accepted an init
            // that is a VarDecl and a condition that is a BinOpExpr.
            if (is_counted_loop(node)) {
                const Node* var = loop->init;
                emit_fmt("{} in ", decl_name(var, var->data.var_decl->identifier));
                print_operand(var->data.var_decl->expr);
                emit("..");
                print_operand(loop->condition->data.bin_op_expr->op2);
                emit(" ");
                break;
            }
            // Both semicolons are written even when the parts are absent, and a part brings its
            // own leading space. With all three missing the header is "for ;; " before the body.
            print_node(loop->init);
            emit(";");
            if (loop->condition) {
                emit(" ");
                print_node(loop->condition);
            }
            emit(";");
            if (loop->post) {
                emit(" ");
                print_node(loop->post);
            }
            emit(" ");
            break;
        // Nothing to add: "for " already ends with the space that separates it from the body.
        case ast::ForLoopKind::Empty:
            break;
        default:
            if (loop->bind_sigil != ast::SigilKind::None) {
                emit(get_sigil_symbol(loop->bind_sigil));
                // The symbols for these two sigils need a space before the name, the others sit
                // directly against it. print_type_sigil follows the same rule.
                if (loop->bind_sigil == ast::SigilKind::MutRef || loop->bind_sigil == ast::SigilKind::Move) emit(" ");
            }
            print_node(loop->bind);
            if (loop->index_bind) {
                emit(", ");
                print_node(loop->index_bind);
            }
            emit(" in ");
            print_node(loop->expr);
            emit(" ");
            break;
    }
    print_node(loop->body);
    emit("\n");
}

void AstPrinter::print_switch(Node* node) {
    const ast::SwitchExpr* switch_expr = node->data.switch_expr;
    emit("switch ");
    // The same choice by revision as in the TypeInfoExpr case: "switch typeof x" for Later,
    // "switch x.(type)" otherwise.
    if (switch_expr->is_type_switch && m_revision == Revision::Later) emit("typeof ");
    print_condition(switch_expr->expr);
    if (switch_expr->is_type_switch && m_revision != Revision::Later) emit(".(type)");
    emit(" {\n");
    ++m_indent;
    for (size_t i = 0; i < switch_expr->cases.size(); ++i) {
        Node* case_node = switch_expr->cases[i];
        if (Token* first = first_token(case_node)) flush_comments_before(first->pos);
        print_indent(m_indent);
        m_next_return_flow = m_return_flow;
        print_node(case_node);
        // The comma goes before any trailing comment, or it would become part of the comment's
        // line. The last case has none. The trailing comment is looked up from the body when there
        // is one, since that is where the case ends.
        if (i + 1 < switch_expr->cases.size()) emit(",");
        const Node* body = case_node->type == NodeType::CaseExpr ? case_node->data.case_expr->body : nullptr;
        flush_trailing_comment(body ? body : case_node);
        emit("\n");
    }
    if (node->end_token) flush_comments_before(node->end_token->pos);
    --m_indent;
    print_indent(m_indent);
    emit("}");
}

void AstPrinter::print_case(Node* node) {
    const ast::CaseExpr* case_expr = node->data.case_expr;
    if (case_expr->is_else) {
        emit("else");
    } else {
        for (size_t i = 0; i < case_expr->clauses.size(); ++i) {
            if (i > 0) emit(", ");
            Node* clause = case_expr->clauses[i];
            print_node(clause);
            // A destructure pattern belongs to the first clause and is written straight after it,
            // ahead of the comma that introduces a second clause.
            if (i == 0 && case_expr->destructure_pattern) print_destructure_pattern(case_expr->destructure_pattern);
        }
    }
    Node* body = case_expr->body;
    if (!body) return;
    if (body->type != NodeType::Block) {
        emit(" ");
        print_node(body);
        return;
    }
    const ast::Block* block = body->data.block;
    // An unbraced arrow with exactly one value or one statement is written here without going
    // through print_block, so the " => " that print_block would supply has to be emitted by hand.
    // Any other unbraced arrow goes to print_block, which writes the arrow itself.
    if (block->is_arrow && !block->has_braces) {
        if (block->statements.empty() && block->return_expr) {
            emit(" => ");
            print_arrow_body_value(block->return_expr, true);
        } else if (block->statements.size() == 1 && !block->return_expr) {
            emit(" => ");
            print_arrow_body_value(block->statements[0], true);
        } else {
            m_next_return_flow = m_return_flow;
            print_node(body);
        }
    } else if (is_collapsible_block(body) && !holds_comment(body)) {
        // As in print_branch, "{ x }" becomes "=> x" unless the block contains a comment.
        print_collapsed_block(body);
    } else {
        if (!block->is_arrow) emit(" ");
        m_next_return_flow = m_return_flow;
        print_node(body);
    }
}

void AstPrinter::print_try(Node* node) {
    const ast::TryExpr* try_expr = node->data.try_expr;
    emit("try ");
    print_operand(try_expr->expr);
    // With a block the result is "try x catch { ... }", or "try x catch E as e { ... }" when an
    // expression and a variable are given. Without a block the expression alone follows, as in
    // "try x catch y".
    if (try_expr->catch_block) {
        emit(" catch ");
        if (try_expr->catch_expr) {
            print_operand(try_expr->catch_expr);
            if (const Node* var = try_expr->catch_err_var) {
                emit_fmt(" as {}", decl_name(var, var->type == NodeType::VarDecl ? var->data.var_decl->identifier
                                                                                 : nullptr));
            }
            emit(" ");
        }
        print_node(try_expr->catch_block);
    } else if (try_expr->catch_expr) {
        emit(" catch ");
        print_operand(try_expr->catch_expr);
    }
}

// ---- Expressions -----------------------------------------------------------

void AstPrinter::print_binop(Node* node) {
    // A long chain of left-associative operators is a deep left spine; walk
    // it with a loop so that the stack does not grow with the chain.
    array<Node*> spine;
    // The spine collects the operators from the outermost inwards. For "a + b - c" it holds "-"
    // and then "+". The innermost left operand "a" is printed first, and walking the spine
    // backwards then appends " + b" and " - c".
    Node* current = node;
    while (true) {
        spine.add(current);
        Node* left = current->data.bin_op_expr->op1;
        if (!left || left->type != NodeType::BinOpExpr) break;
        // The inner operators are not passed to print_node, which would otherwise flush the
        // comments in front of them, so the loop does it for them.
        if (Token* first = first_token(left)) flush_comments_before(first->pos);
        current = left;
    }
    print_operand(spine.last()->data.bin_op_expr->op1);
    for (size_t k = spine.size(); k-- > 0;) {
        Node* op_node = spine[k];
        const ast::BinOpExpr* binop = op_node->data.bin_op_expr;
        if (binop->op_type == TokenType::QUES) {
            emit(" ?? ");
        } else {
            emit_fmt(" {} ", get_token_symbol(binop->op_type));
        }
        Node* right = binop->op2;
        // Applies to plain "=" only. When the target resolves to a variable of the same type, the
        // type of the assigned construction is left out.
        if (binop->op_type == TokenType::ASS && right && right->type == NodeType::ConstructExpr) {
            const ast::ConstructExpr* construct = right->data.construct_expr;
            if (construct->type && !construct->is_new && !construct->is_array_literal) {
                // The target's declared type already gives the value its type.
                Node* decl = binop->op1 ? binop->op1->get_decl(std::nullopt, m_revision) : nullptr;
                if (decl && decl->type == NodeType::VarDecl) {
                    const ast::VarDecl* var = decl->data.var_decl;
                    const Node* declared = var->type;
                    // A variable declared without a type takes it from the construction that
                    // initialised it: after "var p = Point..." a later assignment of another Point
                    // can still drop the name.
                    if (!declared && var->expr && var->expr->type == NodeType::ConstructExpr) {
                        declared = var->expr->data.construct_expr->type;
                    }
                    if (types_match(declared, construct->type)) m_suppress_construct_type = true;
                }
            }
        }
        // The right side of an assignment runs to the end of the expression, so it is not marked
        // as an operand, and an "if" there may use the arrow form. Right sides of other operators
        // can be followed by more of the chain.
        if (is_assignment_op(binop->op_type)) {
            print_node(right);
        } else {
            print_operand(right);
        }
        // Reset for each operator, so a suppression meant for one right side cannot reach the next
        // one in the chain.
        m_suppress_construct_type = false;
    }
}

void AstPrinter::print_subtype(Node* node) {
    const ast::SubtypeExpr* subtype = node->data.subtype_expr;
    print_operand(subtype->type);
    // "Promise<Unit>" is shortened to "Promise". The shortcut needs exactly one argument and no
    // lifetime arguments, because dropping the brackets would lose those.
    if (subtype->lifetime_args.empty() && subtype->args.size() == 1 && node_spells_name(subtype->type, "Promise") &&
        node_spells_name(subtype->args[0], "Unit")) {
        return;
    }
    emit("<");
    for (size_t i = 0; i < subtype->lifetime_args.size(); ++i) {
        if (i > 0) emit(", ");
        emit_fmt("'{}", lifetime_name(subtype->lifetime_args[i]));
    }
    if (!subtype->lifetime_args.empty() && !subtype->args.empty()) emit(", ");
    emit_wrapped_list(subtype->args, "", "", ", ", 1);
    emit(">");
}

void AstPrinter::print_type_sigil(Node* node) {
    const ast::TypeSigil* sigil = node->data.sigil_type;
    Node* element = sigil->type ? sigil->type : sigil->etype;
    switch (sigil->sigil) {
        case ast::SigilKind::FixedArray:
            emit_fmt("[{}]", sigil->fixed_size);
            print_node(element);
            return;
        // The sigil stands in front of the brackets, giving "&[T]", "&mut [T]", "&'a [T]" or
        // "&(mut, 'a) [T]". Spans return here, so the general sigil code below does not add a
        // second prefix.
        case ast::SigilKind::Span:
            if (!sigil->lifetime.empty()) {
                if (sigil->is_mut) {
                    emit_fmt("&(mut, '{}) ", sigil->lifetime);
                } else {
                    emit_fmt("&'{} ", sigil->lifetime);
                }
            } else {
                emit(sigil->is_mut ? "&mut " : "&");
            }
            emit("[");
            print_node(element);
            emit("]");
            return;
        default:
            break;
    }
    if (!sigil->lifetime.empty()) {
        if (sigil->sigil == ast::SigilKind::MutRef) {
            emit_fmt("&(mut, '{})", sigil->lifetime);
        } else {
            emit_fmt("&'{}", sigil->lifetime);
        }
        emit(" ");
    } else {
        emit(get_sigil_symbol(sigil->sigil));
        if (sigil->sigil == ast::SigilKind::MutRef || sigil->sigil == ast::SigilKind::Move) emit(" ");
    }
    // A sigil directly inside a different one is parenthesised to keep the two apart: an Optional
    // around a Reference gets parentheses. None are written when both are the same kind, when the
    // inner one is a fixed array or span, which bring their own brackets, or for an Optional
    // around a Pointer.
    bool parens = false;
    if (element && element->type == NodeType::TypeSigil) {
        const ast::SigilKind inner = element->data.sigil_type->sigil;
        parens = inner != ast::SigilKind::None && inner != sigil->sigil && inner != ast::SigilKind::FixedArray &&
                 inner != ast::SigilKind::Span &&
                 !(inner == ast::SigilKind::Pointer && sigil->sigil == ast::SigilKind::Optional);
    }
    if (parens) emit("(");
    print_node(element);
    if (parens) emit(")");
}

}  // namespace zk
