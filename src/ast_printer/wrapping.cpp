// Width-dependent list layouts and the canonical rewrites, with the
// predicates that keep every rewrite meaning-preserving.

#include "ast/children.h"
#include "ast_printer/printer.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace {

// Shared guard for the rewrites below: `strip_one_paren`, `prints_as_ternary` and the loop test
// treat an assignment apart from other binary operators, because moving one to another place can
// change what it binds to. A null node is not an assignment.
bool is_assignment(const Node* node) {
    return node && node->type == NodeType::BinOpExpr && is_assignment_op(node->data.bin_op_expr->op_type);
}

// A construct's type written as a type that can stand before "{" and still
// read back as a construction.
bool is_construct_type_syntax(const Node* type) {
    // A null type gives false, so a variable with neither a declared type nor a construct type is
    // printed as written by `print_var_construct`.
    if (!type) return false;
    switch (type->type) {
        case NodeType::Identifier:
        case NodeType::Primitive:
        case NodeType::DotExpr:
        case NodeType::SubtypeExpr:
            return true;
        case NodeType::TypeSigil:
            // A fixed array is the one sigil accepted, since `[2]int{...}` reads as a
            // construction. A sigil such as `?` in front of a type does not.
            return type->data.sigil_type->sigil == ast::SigilKind::FixedArray;
        default:
            return false;
    }
}

// Looks at the outer name, so both a bare `Array` and an `Array` with type arguments match,
// whatever the arguments are. The test goes by spelling, not by the resolved declaration.
bool names_array(const Node* type) {
    if (!type) return false;
    if (type->type == NodeType::Identifier) return node_spells_name(type, "Array");
    if (type->type == NodeType::SubtypeExpr) return node_spells_name(type->data.subtype_expr->type, "Array");
    return false;
}

// Every child node of a node as written.
void push_children(const Node* node, array<const Node*>& out) {
    // Appends to `out` without clearing it; a caller that reuses the array clears it first.
    // Children with the `Resolved` role are left out, so a walk over the result stays on what the
    // source spells.
    ast::for_each_child(node, [&](Node* child, ast::ChildRole role) {
        if (role != ast::ChildRole::Resolved) out.add(child);
    });
}

// The variable an assignment target or a borrowed operand lives in.
const Node* target_root(const Node* node) {
    // Peels accesses from the outside in: for `a.b[2]` the index gives way to `a.b`, then to `a`,
    // and the identifier `a` is returned. A node of another kind, such as a call, ends the walk
    // and is returned itself, so callers still have to check that the root is an identifier.
    while (node) {
        switch (node->type) {
            case NodeType::DotExpr: node = node->data.dot_expr->expr; break;
            case NodeType::IndexExpr: node = node->data.index_expr->expr; break;
            case NodeType::SliceExpr: node = node->data.slice_expr->expr; break;
            case NodeType::ParenExpr: node = node->data.child_expr; break;
            case NodeType::UnaryOpExpr: node = node->data.unary_op_expr->op1; break;
            case NodeType::CastExpr: node = node->data.cast_expr->expr; break;
            default: return node;
        }
    }
    return nullptr;
}

// Returns a reference, so the null case needs a string that outlives the call; the static empty
// one serves for that. Callers test for emptiness, not for null.
const std::string& spelled_name(const Node* node) {
    static const std::string empty;
    if (!node) return empty;
    return node->name;
}

// Stricter than `node_spells_name` alone: the node has to be a plain identifier, so a member
// access or a parenthesised name does not count as the loop variable.
bool spells(const Node* node, const std::string& name) {
    return node && node->type == NodeType::Identifier && node_spells_name(node, name);
}

// One name read by a loop bound. The identifier is kept to compare its spelling with assignment
// targets in the body; `fixed` decides whether a call in the body can be tolerated.
struct BoundName {
    const Node* identifier;
    bool fixed;  // a binding that nothing can reassign (let, const, parameter)
};

// Whether a loop bound can be read once instead of before every iteration:
// literals, names and member paths combined by arithmetic. Collects the
// names it reads.
bool stable_bound_shape(const Node* bound, array<BoundName>& names, bool& reads_member) {
    // Uses an explicit stack in place of recursion. On a false result `names` and `reads_member`
    // may be partly filled, so they mean something only when the function returns true.
    array<const Node*> work;
    work.add(bound);
    while (!work.empty()) {
        const Node* node = work.pop();
        if (!node) return false;
        switch (node->type) {
            case NodeType::LiteralExpr:
                break;
            case NodeType::Identifier: {
                const Node* decl = node->data.identifier->decl;
                // An identifier without a resolved declaration counts as not fixed, which is the
                // cautious answer: a call in the loop body then keeps the three-part form.
                const bool fixed = decl && ((decl->type == NodeType::VarDecl &&
                                             decl->data.var_decl->kind != ast::VarKind::Mutable) ||
                                            decl->type == NodeType::ParamDecl);
                names.add(BoundName{node, fixed});
                break;
            }
            case NodeType::DotExpr:
                // The object is pushed as well, so `list.len` sets `reads_member` and also records
                // `list`. Assigning to `list` or to `list.len` in the body is then noticed through
                // the same name. An optional chain is refused outright.
                reads_member = true;
                if (node->data.dot_expr->is_optional_chain) return false;
                work.add(node->data.dot_expr->expr);
                break;
            case NodeType::ParenExpr: work.add(node->data.child_expr); break;
            case NodeType::CastExpr: work.add(node->data.cast_expr->expr); break;
            case NodeType::BinOpExpr:
                switch (node->data.bin_op_expr->op_type) {
                    case TokenType::ADD:
                    case TokenType::SUB:
                    case TokenType::MUL:
                    case TokenType::DIV:
                    case TokenType::MOD:
                    case TokenType::LSHIFT:
                    case TokenType::RSHIFT:
                    case TokenType::AND:
                    case TokenType::OR:
                    case TokenType::XOR:
                        work.add(node->data.bin_op_expr->op1);
                        work.add(node->data.bin_op_expr->op2);
                        break;
                    default:
                        return false;
                }
                break;
            case NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
                // Suffix operators are refused, and of the prefix ones just sign and `NOT` pass.
                // An increment would change its operand on each read, so reading such a bound once
                // would not be the same.
                if (unary->is_suffix) return false;
                if (unary->op_type != TokenType::SUB && unary->op_type != TokenType::ADD &&
                    unary->op_type != TokenType::NOT) {
                    return false;
                }
                work.add(unary->op1);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

// The first token a statement made of this expression would start with is
// one that begins an expression statement, so that a conditional written
// as a statement reads back as one.
bool starts_expression_statement(const Node* node) {
    // Follows the leftmost operand down to the leaf that supplies the first token. For `a.b + 1`
    // it goes from the sum to `a.b` and then to the identifier `a`, and returns true. Kinds not
    // listed return false, which keeps the `if` form.
    while (node) {
        switch (node->type) {
            case NodeType::Identifier:
                return node->data.identifier->kind != ast::IdentifierKind::ThisType;
            case NodeType::LiteralExpr:
                return node->token && node->token->type != TokenType::KW_UNDEFINED &&
                       node->token->type != TokenType::KW_ZEROINIT;
            case NodeType::ParenExpr:
            case NodeType::TupleExpr:
            case NodeType::UnitExpr:
                return true;
            case NodeType::ConstructExpr:
                // An array literal opens with a bracket and qualifies. Other constructs are
                // refused here, whatever their type is.
                return node->data.construct_expr->is_array_literal;
            case NodeType::AwaitExpr:
                return true;
            case NodeType::BinOpExpr: node = node->data.bin_op_expr->op1; break;
            case NodeType::CastExpr: node = node->data.cast_expr->expr; break;
            case NodeType::DotExpr: node = node->data.dot_expr->expr; break;
            case NodeType::FnCallExpr: node = node->data.fn_call_expr->fn_ref_expr; break;
            case NodeType::IndexExpr: node = node->data.index_expr->expr; break;
            case NodeType::SliceExpr: node = node->data.slice_expr->expr; break;
            case NodeType::TypeInfoExpr: node = node->data.type_info_expr->expr; break;
            case NodeType::SubtypeExpr: node = node->data.subtype_expr->type; break;
            case NodeType::UnaryOpExpr: {
                const ast::UnaryOpExpr* unary = node->data.unary_op_expr;
                // A suffix operator comes after its operand, so the operand decides the first
                // token. A prefix operator is itself the first token and is judged at once.
                if (unary->is_suffix) {
                    node = unary->op1;
                    break;
                }
                switch (unary->op_type) {
                    case TokenType::ADD:
                    case TokenType::SUB:
                    case TokenType::MUL:
                    case TokenType::AND:
                    case TokenType::NOT:
                    case TokenType::INC:
                    case TokenType::DEC:
                    case TokenType::MUTREF:
                    case TokenType::MOVEREF:
                        return true;
                    default:
                        return false;
                }
            }
            default:
                return false;
        }
    }
    return false;
}

// Removes a single pair, so `((a))` becomes `(a)`. The pair stays around a conditional, a function
// or an assignment, where the text without it could be parsed differently. The tree is not
// changed; a pointer to the inner node is returned.
Node* strip_one_paren(Node* node) {
    if (!node || node->type != NodeType::ParenExpr) return node;
    Node* inner = node->data.child_expr;
    if (!inner || inner->type == NodeType::IfExpr || inner->type == NodeType::FnDef || is_assignment(inner)) {
        return node;
    }
    return inner;
}

// The trailing value of a branch that holds nothing else; null otherwise.
Node* branch_value(Node* branch) {
    if (!branch || branch->type != NodeType::Block) return nullptr;
    const ast::Block* block = branch->data.block;
    // One statement before the value is enough to refuse the branch, since a ternary has no place
    // for it. A branch without a trailing value is refused too.
    if (!block->statements.empty() || !block->return_expr) return nullptr;
    Node* value = block->return_expr;
    // A full `if` as the value stays in block form; a value that is already a ternary may be
    // nested, and `emit_ternary_branch` puts it in parentheses.
    if (value->type == NodeType::IfExpr && !value->data.if_expr->is_ternary) return nullptr;
    return value;
}

}  // namespace

// ---- Lists -----------------------------------------------------------------

bool AstPrinter::emit_wrapped_list(const array<Node*>& items, std::string_view open, std::string_view close,
                                   std::string_view separator, int extra_indent) {
    // An empty list is written on the current line without looking at the limit, and reports that
    // it did not break.
    if (items.empty()) {
        emit(open);
        emit(close);
        return false;
    }
    const int64_t limit = m_max_line_length;
    // Adds up the one-line width starting at the current column and stops measuring once the limit
    // is reached. The finished line must stay below the limit: at column 90 with limit 100,
    // brackets of one byte, a two-byte separator and two items of width 3 give 90 + 1 + 3 + 2 + 3
    // + 1 = 100, so the list breaks. One byte less fits.
    int64_t total = m_current_column + static_cast<int64_t>(open.size());
    for (size_t i = 0; i < items.size() && total + static_cast<int64_t>(close.size()) < limit; ++i) {
        total += measure(items[i]).width;
        if (i + 1 < items.size()) total += static_cast<int64_t>(separator.size());
    }
    if (total + static_cast<int64_t>(close.size()) < limit) {
        emit(open);
        for (size_t i = 0; i < items.size(); ++i) {
            if (i > 0) emit(separator);
            print_node(items[i]);
        }
        emit(close);
        return false;
    }
    emit(open);
    emit("\n");
    // Items are indented by `extra_indent` levels, and the level is put back before the closing
    // text so that it lines up with the line that opened the list. In this layout a bare comma
    // replaces `separator`, which avoids a trailing space, and the last item gets no comma.
    m_indent += extra_indent;
    for (size_t i = 0; i < items.size(); ++i) {
        print_indent(m_indent);
        print_node(items[i]);
        if (i + 1 < items.size()) emit(",");
        emit("\n");
    }
    m_indent -= extra_indent;
    print_indent(m_indent);
    emit(close);
    return true;
}

void AstPrinter::emit_array_literal(const array<Node*>& items) {
    // `[N]` before anything else opens a fixed-array type (`[2]int{...}`):
    // a literal of one integer keeps the comma that makes it a list.
    if (items.size() == 1 && items[0]->type == NodeType::LiteralExpr && items[0]->token &&
        items[0]->token->type == TokenType::INT) {
        emit("[");
        print_node(items[0]);
        emit(",]");
        return;
    }
    emit_wrapped_list(items, "[", "]", ", ", 1);
}

void AstPrinter::emit_construct_body(Node* construct) {
    const ast::ConstructExpr* ce = construct->data.construct_expr;
    const size_t spread = ce->spread_expr ? 1 : 0;
    const size_t count = spread + ce->items.size() + ce->field_inits.size();
    // Maps one running index onto three sources in print order: the spread, then the positional
    // items, then the field initialisers. With a spread and two items, index 0 is the spread, 1
    // and 2 are the items, and 3 is the first field.
    auto element = [&](size_t i) -> Node* {
        if (i < spread) return ce->spread_expr;
        i -= spread;
        if (i < ce->items.size()) return ce->items[i];
        return ce->field_inits[i - ce->items.size()];
    };
    auto print_element = [&](size_t i) {
        if (i < spread) emit("...");
        print_node(element(i));
    };
    const int64_t limit = m_max_line_length;
    if (count == 0) {
        // The two bytes of `{}` must also end below the limit. With limit 100, column 97 keeps
        // them together and column 98 splits them over two lines.
        if (m_current_column + 2 < limit) {
            emit("{}");
        } else {
            emit("{\n");
            print_indent(m_indent);
            emit("}");
        }
        return;
    }
    // More than two elements break whatever their width, unlike the plain lists that go through
    // `emit_wrapped_list`. For one or two elements the width decides.
    bool broken = count > 2;
    if (!broken) {
        int64_t width = m_current_column + 2;
        for (size_t i = 0; i < count; ++i) {
            // Counts what the one-line form would add: three bytes for the `...` of a spread and
            // two for each `, `. At column 20, a spread of width 4 and a field of width 10 give 20
            // + 2 + 7 + 2 + 10 = 41, well under a limit of 100.
            width += measure(element(i)).width + (i < spread ? 3 : 0);
            if (i + 1 < count) width += 2;
        }
        broken = width >= limit;
    }
    if (broken) {
        emit("{\n");
        ++m_indent;
        for (size_t i = 0; i < count; ++i) {
            print_indent(m_indent);
            print_element(i);
            if (i + 1 < count) emit(",");
            emit("\n");
        }
        --m_indent;
        print_indent(m_indent);
        emit("}");
        return;
    }
    emit("{");
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) emit(", ");
        print_element(i);
    }
    emit("}");
}

void AstPrinter::print_variadic_params(Node* proto) {
    const array<Node*>& params = proto->data.fn_proto->params;
    // Counts the opening parenthesis, then each parameter with the `, ` behind it, which is there
    // even for the last one because `...` follows. The 4 added in the test below is `...)`. Two
    // parameters of width 10 at column 20 give 20 + 1 + 24 + 4 = 49.
    int64_t width = m_current_column + 1;
    for (Node* param : params) width += measure(param).width + 2;
    emit("(");
    if (width + 4 < m_max_line_length) {
        for (size_t i = 0; i < params.size(); ++i) {
            if (i > 0) emit(", ");
            print_node(params[i]);
        }
        if (!params.empty()) emit(", ");
        emit("...");
    } else {
        emit("\n");
        ++m_indent;
        for (Node* param : params) {
            print_indent(m_indent);
            print_node(param);
            // Each parameter takes a comma here, the last included, because the `...` line comes
            // after it. That line itself has no comma.
            emit(",\n");
        }
        print_indent(m_indent);
        emit("...\n");
        --m_indent;
        print_indent(m_indent);
    }
    emit(")");
}

// ---- Arrow bodies ----------------------------------------------------------

Node* AstPrinter::get_arrow_block_value(Node* block) {
    // A trailing value wins over the statements, and statements in front of it are not examined; a
    // caller that wants to drop the braces has to check for them itself. Null means no value was
    // found, which includes a lone `return` whose expression is null.
    if (!block || block->type != NodeType::Block) return nullptr;
    const ast::Block* data = block->data.block;
    if (data->return_expr) return data->return_expr;
    if (data->statements.size() == 1) {
        Node* stmt = data->statements[0];
        if (stmt->type == NodeType::ConstructExpr) return stmt;
        if (stmt->type == NodeType::ReturnStmt) return stmt->data.return_stmt->expr;
    }
    return nullptr;
}

bool AstPrinter::should_arrow_body_use_block_form(Node* value) {
    if (!value || value->type != NodeType::ConstructExpr) return false;
    const Measure m = measure(value);
    // Besides a value that spans lines, one that would run past the limit asks for a block, with
    // two bytes kept in reserve. At column 40 and limit 100, width 58 gives exactly 100 and stays
    // on the arrow line; width 59 does not.
    return m.multiline || static_cast<int64_t>(m_current_column) + m.width + 2 > m_max_line_length;
}

void AstPrinter::print_arrow_body_value(Node* value, bool wrap_parens) {
    if (!value) return;
    // Decided before anything is printed, while `m_return_flow` still describes the node that owns
    // the arrow body. The same flag is handed on, so a value nested in this one knows whether it
    // still flows to the function's result.
    const bool suppress = should_suppress_construct_type_in_value_context(value);
    if (wrap_parens && value->type == NodeType::ConstructExpr) {
        emit("(");
        m_suppress_construct_type = suppress;
        m_next_return_flow = m_return_flow;
        print_node(value);
        emit(")");
    } else {
        m_suppress_construct_type = suppress;
        m_next_return_flow = m_return_flow;
        print_node(value);
    }
    // `print_construct` clears the flag when it picks it up; clearing it again here makes sure it
    // cannot reach a node printed later.
    m_suppress_construct_type = false;
}

// Drops the type without asking whether that keeps the meaning, so the caller must have settled
// that first. The parentheses keep the bare `{` from standing first in the text.
void AstPrinter::print_value_without_type(Node* construct, bool parens) {
    if (parens) emit("(");
    m_suppress_construct_type = true;
    m_next_return_flow = m_return_flow;
    print_node(construct);
    m_suppress_construct_type = false;
    if (parens) emit(")");
}

// ---- Predicates ------------------------------------------------------------

bool AstPrinter::types_match(const Node* a, const Node* b) {
    while (true) {
        // Two null nodes do not match either. A false answer is the harmless one: both users of
        // this function in the rewrites then leave a type in the text.
        if (!a || !b || a->type != b->type) return false;
        switch (a->type) {
            case NodeType::Primitive:
            case NodeType::Identifier:
                return a->name == b->name;
            case NodeType::DotExpr: {
                const Token* fa = a->data.dot_expr->field;
                const Token* fb = b->data.dot_expr->field;
                // Compares the last name first and then moves on to the objects, so `a.B` and
                // `c.B` agree on `B` and fail on `a` against `c`.
                if (!fa || !fb || fa->str != fb->str) return false;
                a = a->data.dot_expr->expr;
                b = b->data.dot_expr->expr;
                continue;
            }
            case NodeType::TypeInfoExpr:
                a = a->data.type_info_expr->expr;
                b = b->data.type_info_expr->expr;
                continue;
            case NodeType::SubtypeExpr: {
                const ast::SubtypeExpr* sa = a->data.subtype_expr;
                const ast::SubtypeExpr* sb = b->data.subtype_expr;
                // Arguments are compared by recursion, in order and in equal number, while the
                // outer loop carries on with the base type.
                if (sa->args.size() != sb->args.size()) return false;
                for (size_t i = 0; i < sa->args.size(); ++i) {
                    if (!types_match(sa->args[i], sb->args[i])) return false;
                }
                a = sa->type;
                b = sb->type;
                continue;
            }
            case NodeType::TypeSigil: {
                const ast::TypeSigil* sa = a->data.sigil_type;
                const ast::TypeSigil* sb = b->data.sigil_type;
                if (sa->sigil != sb->sigil) return false;
                if (sa->sigil == ast::SigilKind::FixedArray && sa->fixed_size != sb->fixed_size) return false;
                // The element may sit in `type` or in `etype`; each side picks its own, with
                // `type` first. If neither is set on a side, the null check at the top of the loop
                // gives false.
                a = sa->type ? sa->type : sa->etype;
                b = sb->type ? sb->type : sb->etype;
                continue;
            }
            default:
                return false;
        }
    }
}

bool AstPrinter::should_suppress_construct_type_in_value_context(Node* value) {
    if (!value || value->type != NodeType::ConstructExpr) return false;
    const ast::ConstructExpr* ce = value->data.construct_expr;
    // A `new` expression keeps its type, as does a type written as a member path, even when the
    // function declares the same result type.
    if (ce->is_new || !ce->type) return false;
    if (ce->type->type == NodeType::DotExpr) return false;
    // The declared result type gives the value its type only where the
    // value is the function's result.
    if (m_fn_return_type && m_return_flow) return types_match(m_fn_return_type, ce->type);
    return false;
}

// ---- Constructs ------------------------------------------------------------

void AstPrinter::print_construct(Node* node) {
    const ast::ConstructExpr* ce = node->data.construct_expr;
    const bool suppress = m_suppress_construct_type;
    // Taken and cleared before any child is printed. Otherwise a construct nested among the items
    // would lose its type too, although the function's result type says nothing about it.
    m_suppress_construct_type = false;
    if (ce->is_array_literal) {
        emit_array_literal(ce->items);
        return;
    }
    if (ce->items.empty() && ce->field_inits.empty() && !ce->spread_expr) {
        if (ce->type && ce->type->type == NodeType::Identifier && node_spells_name(ce->type, "Unit")) {
            emit("()");
            return;
        }
    }
    if (ce->is_new) emit("new ");
    if (suppress) {
        print_construct_body(node);
    } else {
        print_construct_type_and_body(node, ce->type);
    }
}

// The type is a parameter and not read from the node, because `print_var_construct` may pass the
// variable's declared type for a construct that has none.
void AstPrinter::print_construct_type_and_body(Node* node, Node* type) {
    if (type) print_node(type);
    print_construct_body(node);
}

void AstPrinter::print_construct_body(Node* node) {
    const ast::ConstructExpr* ce = node->data.construct_expr;
    const bool plain = ce->field_inits.empty() && !ce->spread_expr;
    // The later revision writes a tuple enum variant with call syntax.
    const bool call_syntax = m_revision == Revision::Later && ce->is_tuple_enum_construct && plain;
    // Call syntax needs positional items alone, so a spread or a field initialiser leads to the
    // braces of `emit_construct_body`. A plain list of three items may stay on one line if it
    // fits, while three mixed elements break.
    if (ce->items.empty()) {
        if (plain) {
            emit(call_syntax ? "()" : "{}");
        } else {
            emit_construct_body(node);
        }
    } else if (plain) {
        emit_wrapped_list(ce->items, call_syntax ? "(" : "{", call_syntax ? ")" : "}", ", ", 1);
    } else {
        emit_construct_body(node);
    }
}

// Prints what follows the variable's name, and relies on the initialiser being a construct. The
// type is written once where possible: `: T = {1}` and `: T = T{1}` both come out as ` = T{1}`.
void AstPrinter::print_var_construct(Node* node) {
    const ast::VarDecl* var = node->data.var_decl;
    Node* value = var->expr;
    const ast::ConstructExpr* ce = value->data.construct_expr;
    Node* construct_type = ce->type ? ce->type : var->type;
    const bool plain = ce->field_inits.empty() && !ce->spread_expr;
    // A declared type that the construct's own type differs from must stay,
    // or the variable would change its type.
    const bool types_differ = ce->type && var->type && !types_match(var->type, ce->type);

    auto print_as_written = [&]() {
        if (var->type) {
            emit(": ");
            print_node(var->type);
        }
        emit(" = ");
        print_node(value);
    };

    if (names_array(construct_type)) {
        // The bracket form has no place for field initialisers or a spread, and writing one type
        // would lose the other if they differ. Otherwise the type moves into the annotation: a
        // value `Array{1, 2}` without a declared type prints as `: Array = [1, 2]`.
        if (!plain || types_differ) {
            print_as_written();
            return;
        }
        emit(": ");
        print_node(construct_type);
        emit(" = ");
        emit_array_literal(ce->items);
        return;
    }
    if (ce->items.empty() && plain && !types_differ && construct_type &&
        construct_type->type == NodeType::Identifier && node_spells_name(construct_type, "Unit")) {
        emit(" = ()");
        return;
    }
    if (!ce->type && !is_construct_type_syntax(var->type)) {
        // A declared type such as `?T` cannot stand before "{".
        print_as_written();
        return;
    }
    // Both types are kept here, as in `: ?T = T{}`, where the sigil makes `types_match` fail.
    if (types_differ) {
        emit(": ");
        print_node(var->type);
    }
    emit(" = ");
    print_construct_type_and_body(value, construct_type);
}

// ---- Conditionals and loops ------------------------------------------------

void AstPrinter::emit_ternary_branch(Node* value) {
    if (!value) return;
    // A conditional inside a branch gets parentheses, so that its `?` and `:` cannot be read as
    // parts of the outer one. It inherits the return flow because its value is the outer value.
    if (value->type == NodeType::IfExpr) {
        emit("(");
        m_next_return_flow = m_return_flow;
        print_node(value);
        emit(")");
        return;
    }
    print_arrow_body_value(value, false);
}

bool AstPrinter::prints_as_ternary(Node* if_node, Slot slot) {
    const ast::IfExpr* if_expr = if_node->data.if_expr;
    // Comes before the slot test: a conditional that was written as a ternary stays one in any
    // slot. The checks below concern turning an `if` into one.
    if (if_expr->is_ternary) return true;
    // As an operand the conditional would take the neighbouring operators
    // into its condition or its last value.
    if (slot == Slot::Operand) return false;
    // A ternary cannot hold a binding, needs a second value, and is not used for `else if` chains.
    if (if_expr->binding_decl || !if_expr->else_node || if_expr->else_node->type == NodeType::IfExpr) return false;
    Node* then_value = branch_value(if_expr->then_block);
    Node* else_value = branch_value(if_expr->else_node);
    if (!then_value || !else_value) return false;
    if (is_assignment(then_value) || is_assignment(else_value)) return false;
    if (holds_comment(if_expr->then_block) || holds_comment(if_expr->else_node)) return false;
    if (slot == Slot::Statement || slot == Slot::Trailing) {
        // In a block the text must also start like an expression statement. The condition is
        // judged without one pair of parentheses, so `(!ready)` is tested as `!ready` and passes
        // on its prefix operator.
        return starts_expression_statement(strip_one_paren(if_expr->condition));
    }
    return true;
}

// Tells whether a three-part loop can be written as a range without changing its meaning. The
// header must be an untyped initialised variable, a `<` test with that variable on the left, and
// an increment of it, in prefix or suffix form. Then the body is searched for anything that could
// change the variable or the bound. Doubt gives false, which keeps the loop as written.
bool AstPrinter::is_counted_loop(Node* for_node) const {
    const ast::ForStmt* loop = for_node->data.for_stmt;
    const Node* init = loop->init;
    if (!init || init->type != NodeType::VarDecl || init->data.var_decl->type || !init->data.var_decl->expr) {
        return false;
    }
    // The node's own name is preferred, with the identifier token as fallback when it is empty.
    // Without a name, writes in the body could not be recognised, so the loop is refused.
    const std::string& name = spelled_name(init).empty() && init->data.var_decl->identifier
                                  ? init->data.var_decl->identifier->str
                                  : spelled_name(init);
    if (name.empty()) return false;
    const Node* cond = loop->condition;
    if (!cond || cond->type != NodeType::BinOpExpr || cond->data.bin_op_expr->op_type != TokenType::LT ||
        !spells(cond->data.bin_op_expr->op1, name)) {
        return false;
    }
    const Node* post = loop->post;
    if (!post || post->type != NodeType::UnaryOpExpr || post->data.unary_op_expr->op_type != TokenType::INC ||
        !spells(post->data.unary_op_expr->op1, name)) {
        return false;
    }

    // A range reads its bound once; the three-part loop re-reads it before
    // every iteration. Only a bound that the body cannot change may move.
    array<BoundName> bound_names;
    bool reads_member = false;
    if (!stable_bound_shape(cond->data.bin_op_expr->op2, bound_names, reads_member)) return false;

    // Matches by spelling through the root of the target. With `i < n - 1`, a body holding `n -=
    // 1` is caught because `n` is among the bound names. A different variable of the same name in
    // the body also stops the rewrite, which costs nothing but the shorter form.
    auto is_watched = [&](const Node* target) {
        const Node* root = target_root(target);
        if (!root || root->type != NodeType::Identifier) return false;
        if (node_spells_name(root, name)) return true;
        for (const BoundName& bound : bound_names) {
            if (node_spells_name(root, bound.identifier->name)) return true;
        }
        return false;
    };

    // Only recorded during the walk, since whether a call matters depends on the bound and is
    // settled after the whole body has been seen.
    bool has_call = false;
    struct Item {
        const Node* node;
        bool in_lambda;
    };
    array<Item> work;
    array<const Node*> children;
    work.add(Item{loop->body, false});
    while (!work.empty()) {
        const Item item = work.pop();
        const Node* node = item.node;
        switch (node->type) {
            case NodeType::FnCallExpr:
                has_call = true;
                break;
            case NodeType::BinOpExpr:
                // A write to either the loop variable or a name in the bound ends the search,
                // compound assignments included.
                if (is_assignment_op(node->data.bin_op_expr->op_type) && is_watched(node->data.bin_op_expr->op1)) {
                    return false;
                }
                break;
            case NodeType::UnaryOpExpr:
                // Mutable and moving references count like writes, because the variable could be
                // changed or emptied through them later.
                switch (node->data.unary_op_expr->op_type) {
                    case TokenType::INC:
                    case TokenType::DEC:
                    case TokenType::MUTREF:
                    case TokenType::MOVEREF:
                    case TokenType::KW_MOVE:
                        if (is_watched(node->data.unary_op_expr->op1)) return false;
                        break;
                    default:
                        break;
                }
                break;
            case NodeType::Identifier:
                // A lambda would capture the one loop variable of the
                // three-part loop, but a fresh one per iteration of a range.
                if (item.in_lambda && node_spells_name(node, name)) return false;
                break;
            default:
                break;
        }
        // The mark goes to the children of a function and is passed down from there, so it holds
        // at any depth below the lambda.
        const bool in_lambda = item.in_lambda || node->type == NodeType::FnDef;
        children.clear();
        push_children(node, children);
        for (const Node* child : children) work.add(Item{child, in_lambda});
    }
    if (has_call) {
        // A call may change what a member path or a mutable variable holds.
        if (reads_member) return false;
        // A call is acceptable when every name in the bound is fixed, as with a literal or a
        // parameter `n`. One mutable variable is enough to keep the three-part loop.
        for (const BoundName& bound : bound_names) {
            if (!bound.fixed) return false;
        }
    }
    return true;
}

}  // namespace zk
