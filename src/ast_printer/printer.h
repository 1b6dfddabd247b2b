#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "ast/node.h"
#include "lexer/token.h"
#include "util/array.h"
#include "util/map.h"
#include "util/revision.h"

namespace zk {

// Widths of printed sub-trees, shared by a printer and every printer it
// starts to measure with, for the duration of one format call. A width only
// depends on the sub-tree (and the tree around it that `is_value_context`
// reads), so it is valid until the printer switches a tree flag; every switch
// and every restore starts a new epoch, which invalidates older entries
// without walking the table.
struct PrinterMeasureCache {
    struct Entry {
        uint64_t epoch = 0;
        int width = 0;
        bool multiline = false;
    };
    map<const ast::Node*, Entry> entries;
    uint64_t epoch = 1;

    void invalidate() { ++epoch; }
};

// Prints a syntax tree back as source text in the canonical layout: four
// spaces an indentation level, lists broken one item a line when they would
// reach the line limit, source comments kept in order at the place where the
// printer next looks. The printer only reads the tree, apart from block flags
// and declaration-spec bits that it switches for the duration of one print
// and restores.
class AstPrinter {
public:
    AstPrinter() = default;
    explicit AstPrinter(ast::Node* root, Revision revision = Revision::Earlier)
        : m_root(root), m_revision(revision) {}
    AstPrinter(const AstPrinter&) = delete;
    AstPrinter& operator=(const AstPrinter&) = delete;

    // Prints `m_root` into a fresh in-memory buffer and returns the text.
    // Indentation, column and comment cursor are not reset: start from a
    // fresh printer.
    std::string format_to_string();
    // Prints `m_root` to `m_buffer`, or to standard output when none is set.
    void print_ast();
    // The text of one node as a fresh printer prints it (indentation 0, no
    // comments); empty for a null node.
    std::string format_node_to_string(ast::Node* node);

    // ---- Output ----
    void emit(std::string_view text);
    template <typename... Args>
    void emit_fmt(fmt::format_string<Args...> format, Args&&... args) {
        emit(fmt::format(format, std::forward<Args>(args)...));
    }
    void print_indent(int level);
    static Token* first_token(const ast::Node* node);
    static Token* last_token(const ast::Node* node);
    // The source line a node ends on (-1 when it has no token).
    static int64_t end_line(const ast::Node* node);

    // ---- Comments ----
    void flush_comments_before(const Pos& pos);
    void flush_trailing_comment(const ast::Node* node);
    bool has_blank_line_between(const ast::Node* prev, const ast::Node* next) const;
    // Whether a comment not yet printed lies inside the node's text: a block
    // holding one keeps its braces, for the comment has no place in `=> value`
    // or `cond ? a : b`.
    bool holds_comment(const ast::Node* node) const;

    // ---- Layout ----
    void print_node(ast::Node* node);
    void print_node_list(const array<ast::Node*>& list);
    void print_declspec(ast::DeclSpec* spec);
    void print_destructure_pattern(ast::Node* node);
    void print_struct_members(ast::Node* struct_decl);
    static bool decl_emits_trailing_newline(const ast::Node* node);

    // ---- Wrapping and rewrites ----
    bool emit_wrapped_list(const array<ast::Node*>& items, std::string_view open, std::string_view close,
                           std::string_view separator, int extra_indent);
    void emit_construct_body(ast::Node* construct);
    void emit_array_literal(const array<ast::Node*>& items);
    bool should_arrow_body_use_block_form(ast::Node* value);
    void print_arrow_body_value(ast::Node* value, bool wrap_parens);
    static ast::Node* get_arrow_block_value(ast::Node* block);
    static bool types_match(const ast::Node* a, const ast::Node* b);
    bool should_suppress_construct_type_in_value_context(ast::Node* value);

    // The byte width of a node as `format_node_to_string` prints it, and
    // whether that text spans lines; cached for one format call.
    struct Measure {
        int width = 0;
        bool multiline = false;
    };
    Measure measure(ast::Node* node);

    // Where the node about to be printed stands; decides whether a rewrite
    // that changes the expression's shape (an `if` as a ternary) would still
    // parse back to the same tree.
    enum class Slot : uint8_t {
        Free,       // a whole expression (initialiser, argument, return value, arrow body)
        Operand,    // operand of an operator, callee, object of a member access
        Statement,  // a statement of a block followed by more statements
        Trailing,   // the trailing value of a braced block
    };

    // ---- State (see the field table of the printer) ----
    ast::Node* m_root = nullptr;
    int m_indent = 0;
    bool m_suppress_func_keyword = false;
    bool m_suppress_construct_type = false;
    bool m_strip_arrow_return = false;
    bool m_in_else_if = false;
    ast::Node* m_fn_return_type = nullptr;
    array<Comment>* m_comments = nullptr;
    size_t m_comment_idx = 0;
    // A comment leading the line of the next token printed that line's
    // indentation already; the next `print_indent` on the line prints none.
    bool m_line_indented = false;
    std::string* m_buffer = nullptr;
    int m_current_column = 0;
    int m_max_line_length = 100;
    // The language revision whose syntax is printed.
    Revision m_revision = Revision::Earlier;
    // Shared measurement cache; null until the first measurement, when the
    // printer makes its own.
    PrinterMeasureCache* m_cache = nullptr;

private:
    // Kind layouts (layout.cpp).
    void print_root(ast::Node* node);
    void print_block(ast::Node* node);
    void print_fn_def(ast::Node* node);
    void print_fn_proto(ast::Node* node);
    void print_lifetime_params(const array<ast::Node*>& lifetimes);
    void print_generic_params(const array<ast::Node*>& lifetimes, const array<ast::Node*>& type_params);
    void print_var_decl(ast::Node* node);
    void print_struct_decl(ast::Node* node);
    void print_enum_decl(ast::Node* node);
    void print_enum_variant(ast::Node* node);
    void print_implement_block(ast::Node* node);
    void print_extern_decl(ast::Node* node);
    void print_import_export(ast::Node* node);
    void print_if(ast::Node* node, Slot slot);
    void print_for(ast::Node* node);
    void print_switch(ast::Node* node);
    void print_case(ast::Node* node);
    void print_try(ast::Node* node);
    void print_binop(ast::Node* node);
    void print_type_sigil(ast::Node* node);
    void print_subtype(ast::Node* node);
    void print_operand(ast::Node* node);
    void print_condition(ast::Node* node);
    void print_branch(ast::Node* branch, bool may_collapse);
    void print_block_statement(ast::Node* block, ast::Node* stmt, size_t index);
    void print_member_blank_line(ast::Node* prev, ast::Node* member, bool kind_rule);
    void print_member_lines(const array<ast::Node*>& members, bool kind_rule);

    // Rewrites (wrapping.cpp).
    void print_construct(ast::Node* node);
    void print_construct_type_and_body(ast::Node* node, ast::Node* type);
    void print_construct_body(ast::Node* node);
    void print_var_construct(ast::Node* node);
    void print_variadic_params(ast::Node* proto);
    void emit_ternary_branch(ast::Node* value);
    bool prints_as_ternary(ast::Node* if_node, Slot slot);
    bool is_counted_loop(ast::Node* for_node) const;
    void print_value_without_type(ast::Node* construct, bool parens);
    void print_collapsed_block(ast::Node* block);
    void print_block_as(ast::Node* block, bool is_arrow, bool has_braces);

    // One-shot context handed from a parent to the child it prints next.
    Slot m_next_slot = Slot::Free;
    bool m_next_return_flow = false;
    // The node being printed is a value that flows to the enclosing
    // function's result, so its contextual type is the declared return type.
    bool m_return_flow = false;
    std::unique_ptr<PrinterMeasureCache> m_own_cache;

    void switched_tree_flags() {
        if (m_cache) m_cache->invalidate();
    }
};

// The prefix text of a sigil; panics for `None`.
std::string get_sigil_symbol(ast::SigilKind sigil);

// Prints a tree to standard output with a default printer (no comments,
// line limit 100). Only the command-line debug dump uses it.
void print_ast(ast::Node* root, Revision revision = Revision::Earlier);

// The text of one node from a default printer; empty for a null node.
std::string format_node_to_string(ast::Node* node, Revision revision = Revision::Earlier);

// Walks up from the node: whether it stands where a value is used.
bool is_value_context(const ast::Node* node);
// The node's name, or its main token's identifier name, equals `name`.
bool node_spells_name(const ast::Node* node, std::string_view name);

// A literal token spelled as source text. Unlike `Token::to_string`, bytes
// that would be invisible or invalid in a source file (control characters,
// DEL, bytes that are not UTF-8) come out as escapes, so formatting never
// writes them raw into the user's file.
std::string spell_literal_token(const Token* token);

}  // namespace zk
