#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "ast/module.h"
#include "ast/node.h"
#include "context/context.h"
#include "errors/error.h"
#include "lexer/token.h"
#include "util/array.h"
#include "util/map.h"
#include "util/pointer_map.h"
#include "util/revision.h"

namespace zk {

class ScopeResolver;
struct Scope;

namespace ast {
// Bits of parse_fn_decl's flags: how the function's body is read.
enum FnParsingFlags : unsigned {
    FN_BODY_REQUIRED = 1,  // a body follows (parsed at once unless top-level)
    FN_BODY_NONE = 2,      // no body: the prototype ends with ";"
};
}  // namespace ast

// What the caller hands the parser for one module.
struct ParseContext {
    ast::Module* module = nullptr;
    Context* allocator = nullptr;
    ScopeResolver* resolver = nullptr;
    bool debug_mode = false;
    bool format_mode = false;
    ErrorHandler error_handler;
    array<Token*> tokens;
    Revision revision = Revision::Earlier;
    // Where the input ends (Tokenization::end_of_input): the position of the
    // parser's own END token. Unset, it stays unset.
    Pos end_of_input;

    // Copies the lexer's tokens into tokens owned by the context.
    template <typename TokenList>
    void add_token_results(const TokenList& results) {
        tokens.reserve(tokens.size() + results.size());
        for (const Token& source : results) {
            Token* token = allocator->create_token();
            token->val = source.val;
            token->str = source.str;
            token->type = source.type;
            token->pos = source.pos;
            token->int_base = source.int_base;
            token->node = source.node;
            token->semantic_node = source.semantic_node;
            tokens.add(token);
        }
    }
    // The lexer's brace table for `tokens` (see Tokenization::braces), or
    // empty when the tokens came from elsewhere.
    array<BracePair> braces;

    // Points the parser at tokens that already live as long as the context
    // (see CompilationContext::adopt_tokens); nothing is copied. `lexed_braces`
    // is the lexer's brace table for those tokens; it is kept only when these
    // tokens are the whole list, so that its indexes are the parser's.
    void use_tokens(chunked_array<Token>& owned, array<BracePair>&& lexed_braces = {}) {
        if (tokens.empty()) {
            braces = std::move(lexed_braces);
        } else {
            braces.clear();
        }
        tokens.reserve(tokens.size() + owned.size());
        for (Token& token : owned) tokens.add(&token);
    }
};

// Recursive-descent parser over one module's tokens. Top-level declarations
// are parsed first with their bodies skipped; the bodies follow in a second
// pass, so every top-level name is declared before any body is read.
class Parser {
public:
    explicit Parser(ParseContext* ctx);

    ast::Node* parse();

    // ---- Framework: driver, cursor, node creation, errors, recovery, scopes ----
    ast::Node* parse_root();
    void parse_top_level_decls(array<ast::Node*>* decls);
    ast::Node* parse_top_level_decl(ast::DeclSpec* spec);

    // The token cursor is used on nearly every line of the parser: always
    // inlined, where the compiler would otherwise call out-of-line copies.
    __attribute__((always_inline)) Token* next() {
        const size_t size = m_ctx->tokens.size();
        if (m_toki >= size) return m_eof_token;
        // Tokens are read in order and were written long before (a large
        // text's tokens are out of the caches by the time the parser reaches
        // them): ask for the token a few steps ahead now.
        if (m_toki + kTokenPrefetch < size) __builtin_prefetch(m_ctx->tokens[m_toki + kTokenPrefetch]);
        return m_ctx->tokens[m_toki++];
    }
    Token* read() { return next(); }
    __attribute__((always_inline)) Token* get() {
        return m_toki < m_ctx->tokens.size() ? m_ctx->tokens[m_toki] : m_eof_token;
    }
    __attribute__((always_inline)) Token* lookahead(int n) {
        const int64_t index = static_cast<int64_t>(m_toki) + n;
        if (index < 0 || index >= static_cast<int64_t>(m_ctx->tokens.size())) return m_eof_token;
        return m_ctx->tokens[static_cast<size_t>(index)];
    }
    void jump_to(unsigned long pos) { m_toki = pos; }
    __attribute__((always_inline)) bool next_is(TokenType t) { return get()->type == t; }
    Scope* get_scope();

    ast::Node* create_node(ast::NodeType kind, Token* token);
    ast::Node* create_unary_expr_node(Token* op);
    ast::Node* create_error_node();
    ast::Node* create_identifier_node(Token* iden, ast::Node* decl);
    static ast::IdentifierKind get_identifier_kind(ast::Node* decl);

    static bool is_statement_start(TokenType t);
    static bool is_declaration_start(TokenType t);
    // A word on its line before a modifier or a named `func`, or one where
    // `func` goes before a name and its "(": a keyword being typed or
    // misspelt, the declaration after it whole.
    bool word_before_declaration();
    bool word_for_func();
    // Skips words left between a function's header and the "{" ending its
    // line, said once.
    void skip_words_before_body();
    // A word, a name and then one of `after`, all on one line: no expression
    // begins with two words, so the first stands for a keyword. The name may
    // be `new` or `delete` where a method's name goes.
    bool word_and_name_before(std::initializer_list<TokenType> after, bool or_lifecycle_name = false);
    // A top-level declaration keyword (`func` among them) at column 1: the
    // next declaration, where recovery inside a body stops.
    static bool opens_top_level_declaration(const Token* token);
    static bool is_synchronization_point(TokenType t);

    template <typename... Args>
    void error(Token* at, fmt::format_string<Args...> format, Args&&... args) {
        report(at, fmt::format(format, std::forward<Args>(args)...));
    }
    void report(Token* at, std::string message);
    void expected_got(TokenType expected, Token* got);
    __attribute__((always_inline)) Token* expect(TokenType t) {
        Token* token = get();
        if (token->type != t) {
            expected_got(t, token);
            return token;
        }
        next();
        return token;
    }
    Token* unexpected(Token* token);
    bool at_comma(TokenType end);
    Token* expect_identifier();
    // A name, or a keyword that `expect_identifier` takes for one.
    static bool reads_as_identifier(TokenType t);
    // Steps over a body; false when it did not end at the "}" its "{"
    // pairs with by nesting (something inside is left open or missing).
    bool skip_block();
    // The brace-table entry for the "{" at token index `open`, if any.
    const BracePair* find_brace_pair(uint64_t open);

    void recover_to_statement_boundary();
    // After `stray`, a token no top-level declaration begins with.
    void recover_to_declaration_boundary(const Token* stray);
    void skip_body_of_stray_line(const Token* stray);
    // The lines of a body whose header line is gone (deleted, or not typed
    // yet): `stray` stands on a line (after modifiers, perhaps) indented
    // deeper than `level`, the column of the declarations around it. Steps
    // over the lines indented deeper than `level` and the "}" at that
    // column that ended the body; false (nothing skipped) when the line
    // stands at `level` or further out, or `stray` is not the token just
    // stepped over. Stops at token index `end`.
    bool skip_orphaned_body(const Token* stray, int64_t level, uint64_t end = UINT64_MAX);
    // In a struct's or an `impl` block's body: a line indented deeper than
    // the members (`member_column`, set from the first member that opens its
    // line) that no member begins is the body of a method whose header or
    // "{" went (deleted, or a "}" typed above it): it goes with one message.
    bool skip_orphaned_member_body(int64_t& member_column, size_t limit);
    // Marks the struct being read as holding a method still being typed.
    void note_member_being_typed();
    // The index of the first token from `from` on (before `end`) that opens
    // a line at `level` or further out: where such a body ends.
    size_t orphaned_body_end(size_t from, int64_t level, uint64_t end);
    // Whether that token is a "}" at `level`, the end of a body.
    bool orphaned_body_closes(size_t from, int64_t level);
    // Whether the token at `at` can begin a member of a struct.
    bool opens_member_line(size_t at) const;
    // At a field's "=": whether the current token, first on its line,
    // begins the next member (a field's name and ":", a method, `impl`)
    // rather than the value.
    bool value_missing_before_member();
    // At a value after "=": whether the current token begins a later line
    // that assigns on its own, a statement rather than the value.
    bool value_missing_before_assignment();
    // The same for an operator's right operand or a lambda's `=>` value,
    // below which an `if let` line is the value.
    bool operand_missing_before_assignment();
    // The value still to be typed before the current token: reported once
    // there, the statement it begins kept whole.
    ast::Node* missing_value();
    // A declaration start other than a local's (`let`, `var`, `const`),
    // which indented below a header can only be its body's.
    static bool begins_member(TokenType t);
    void recover_to_synchronization_point();
    // The Error node ending a failed statement or declaration, made at the
    // token where recovery stopped. That token is consumed unless it is "}",
    // the end of input or a declaration start, so that recovery never
    // swallows the enclosing block's end or the next declaration.
    ast::Node* create_recovery_error_node();
    // "unexpected end-of-file", reported once per parse: every open block
    // meets the same END token, and repeating it tells nothing new.
    void report_eof(Token* at);
    // Skips what follows without building nodes once nesting is too deep:
    // up to and including the "}" closing the first "{" met, or (before
    // any "{") up to a ";" or "}" that is left in place.
    void skip_nested_group();

    void add_to_scope(ast::Node* node, const std::string& name);
    void add_to_scope(ast::Node* node);
    // Later revision: names starting with "__" are reserved for the runtime.
    bool should_reject_decl_name(ast::Node* node, const std::string& name);

    // The depth of the tree being built is bounded, so that every later
    // recursive walk over it (formatter, constant folding, checking) is
    // bounded too. Two counters measure it:
    // - m_depth, top-down: each recursive entry point (through DepthGuard)
    //   and each written type prefix puts what it builds one level deeper;
    // - m_peak, bottom-up: a node that wraps nodes built before it (a link
    //   of a member, call, index, postfix or operator chain) sits one level
    //   above the deepest of them. A ChainScope, opened before the first
    //   operand of a chain, makes the chain start from its own operand's
    //   depth rather than from whatever was built before it.
    // A subtree built by a call entered at level L is at most
    // (deepest level reached) - L + 1 high, and no level passes
    // MAX_NESTING_DEPTH. The first level past it reports
    // "expression nested too deeply" (once per parse); the caller then
    // stops building and skips the rest of the construct.
    static constexpr int MAX_NESTING_DEPTH = 256;
    bool enter_nesting(Token* at) {
        if (++m_depth > m_peak) m_peak = m_depth;
        if (m_depth <= MAX_NESTING_DEPTH) return true;
        return nesting_too_deep(at);
    }
    // Reports "expression nested too deeply" once per parse; false.
    bool nesting_too_deep(Token* at);
    struct DepthGuard {
        Parser* parser;
        int saved_depth;
        bool ok;
        DepthGuard(Parser* p, Token* at) : parser(p), saved_depth(p->m_depth), ok(p->enter_nesting(at)) {}
        ~DepthGuard() { parser->m_depth = saved_depth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
        explicit operator bool() const { return ok; }
    };
    struct ChainScope {
        Parser* parser;
        int saved_peak;
        explicit ChainScope(Parser* p) : parser(p), saved_peak(p->m_peak) { p->m_peak = p->m_depth; }
        ~ChainScope() {
            if (saved_peak > parser->m_peak) parser->m_peak = saved_peak;
        }
        ChainScope(const ChainScope&) = delete;
        ChainScope& operator=(const ChainScope&) = delete;
    };
    // The progress of a loop over tokens: every turn must consume a token or
    // leave the loop, or half-typed input (a keyword at the end of input, a
    // token no branch takes) makes it spin forever, growing the tree on
    // each turn. `turn()` opens a turn and checks the one before it; a turn
    // that consumed nothing is a parser fault: builds with assertions stop
    // there (panic), the others count it (stalled_loops) and answer false,
    // and the loop leaves.
    //   for (Progress progress(this); progress.turn();) { ... }
    class Progress {
    public:
        explicit Progress(Parser* p) : m_parser(p) {}
        bool turn() {
            const auto at = static_cast<int64_t>(m_parser->m_toki);
            if (at <= m_start) return stalled();
            m_start = at;
            return true;
        }

    private:
        bool stalled() const;
        Parser* m_parser;
        int64_t m_start = -1;  // where the open turn started; none yet
    };
    // Loops left because a turn consumed nothing (see Progress); always 0
    // unless the parser has a fault.
    uint32_t stalled_loops() const { return m_stalled_loops; }
    // One more link on the open chain, about to be built at `at`: false
    // (reported once) when it would pass the limit, and the chain must stop.
    bool add_chain_link(Token* at) {
        if (m_peak < MAX_NESTING_DEPTH) {
            ++m_peak;
            return true;
        }
        return nesting_too_deep(at);
    }
    // The deepest level reached by what the open chain has built so far.
    int chain_level() const { return m_peak; }

    // ---- Statements, blocks and destructuring ----

    struct BracelessBody;
    // `braceless`: the body without "{" that the caller has already found
    // below a header being typed, so that it is not looked for again.
    ast::Node* parse_block(Scope* scope, Token* arrow, std::optional<BracelessBody> braceless = std::nullopt);
    ast::Node* parse_stmt(bool* as_expr);
    ast::Node* parse_var_decl(bool as_field, ast::DeclSpec* decl_spec);
    bool keyword_misspelt();
    // A word first on its line where `for` goes: a name and `in`, or `var`,
    // after it, the line ending with "{" (`fo x in items {`).
    bool for_keyword_misspelt();
    // A word first on its line where `while`, `if` or `switch` goes: a value
    // after it on the line, which ends with "{" (`whil ready {`); or where
    // `unsafe` goes, "{" after it ending the line (`unsaf {`). Gives the
    // keyword it stands for.
    std::optional<TokenType> header_keyword_misspelt();
    // A word before a value on a line ending with "{": whether the body's
    // first line is a switch arm, or nothing when the word is not one.
    std::optional<bool> word_before_header_value();
    ast::Node* parse_return_stmt();
    ast::Node* parse_branch_stmt();
    // `keyword` (here and for `if`, `for` and `switch`): the word that stood
    // for the keyword, already said and read.
    ast::Node* parse_while_stmt(Token* keyword = nullptr);
    ast::Node* parse_for_stmt(Token* keyword = nullptr);
    bool starts_destructure_pattern();
    ast::Node* parse_any_destructure_pattern(ast::VarKind kind);
    ast::Node* parse_destructure_pattern(ast::VarKind kind);
    ast::Node* parse_array_destructure_pattern(ast::VarKind kind);
    ast::Node* parse_tuple_destructure_pattern(ast::VarKind kind);
    ast::Node* parse_sequence_destructure_pattern(ast::VarKind kind, TokenType start, TokenType end, bool is_array);
    ast::Node* parse_any_destructure_decl(ast::VarKind kind);
    ast::Node* parse_destructure_decl(ast::VarKind kind);
    ast::Node* parse_array_destructure_decl(ast::VarKind kind);
    ast::Node* parse_tuple_destructure_decl(ast::VarKind kind);
    // Declares the variables of a destructuring pattern in the current scope.
    void register_bindings(ast::Node* pattern);
    // ---- If, switch and case ----

    ast::Node* parse_if_expr(bool require_value, Token* keyword = nullptr);
    ast::Node* parse_switch_expr(bool require_value, Token* keyword = nullptr);
    // `cut` is set when the arm ended before its "=>" (still being typed)
    // and the next arm needs no comma before it.
    ast::Node* parse_case_expr(bool is_type_switch, bool* cut);
    bool looks_like_case_pattern_clause();
    // Whether an `if` produces a value: every branch of its else-if chain,
    // the final else included, ends in a trailing value.
    static bool if_expr_returns_value(ast::Node* node);
    // ---- Type expressions ----
    ast::Node* parse_type_expr(bool type_only);
    ast::Node* parse_fn_type(Token* func);
    void parse_reference_type_prefix(ast::SigilKind& sigil_kind, std::string& lifetime);
    static std::optional<ast::SigilKind> get_sigil_kind(TokenType token_type);
    ast::Node* parse_lifetime_param(Token* token);
    // Lookaheads: `pos` is an offset from the current token; nothing is
    // consumed or reported.
    bool try_parse_type_expr_lookahead(int& pos, bool struct_only);
    bool try_parse_fn_type_lookahead(int& pos);
    bool try_parse_reference_type_prefix_lookahead(int& pos, ast::SigilKind& sigil_kind);

    // ---- Expressions ----
    ast::Node* parse_expr();
    ast::Node* parse_expr_clause(bool lhs);
    ast::Node* parse_child_expr(bool lhs, ast::Node* parent);
    ast::Node* parse_child_expr_construct(bool lhs, ast::Node* parent);
    ast::Node* parse_binary_expr(bool lhs, ast::Node* parent, int prec);
    ast::Node* parse_unary_expr(bool lhs, ast::Node* parent);
    ast::Node* parse_primary_expr(bool lhs, ast::Node* parent);
    ast::Node* parse_operand(bool lhs, ast::Node* parent);
    ast::Node* parse_postfix_expr(ast::Node* node, bool lhs, ast::Node* parent);
    ast::Node* parse_prefix_expr();
    ast::Node* parse_identifier();
    ast::Node* parse_dot_expr(ast::Node* expr, bool is_optional_chain);
    ast::Node* parse_index_expr(ast::Node* expr);
    ast::Node* parse_fn_call_expr(ast::Node* fn_expr, bool lhs, ast::Node* parent);
    ast::Node* parse_fn_call_with_type_params(ast::Node* fn_expr, bool lhs, ast::Node* parent);
    ast::Node* parse_construct_expr();
    ast::Node* parse_type_info_expr(ast::Node* expr);
    bool is_construct_expr_with_type();
    bool is_function_call_with_type_params();
    bool is_type_access_with_type_params();
    bool is_lambda_param_ahead();
    bool is_arrow_lambda_ahead();
    static int get_op_precedence(TokenType op_type);
    // Later revision: `Variant(...)` call syntax for tuple enum variants.
    bool is_tuple_enum_construct_callee(ast::Node* callee);
    ast::Node* parse_tuple_enum_construct_expr(ast::Node* callee, bool lhs, ast::Node* parent);
    // Recovery after the nesting limit was hit: skips the rest of the nested
    // construct and returns an Error node for it.
    ast::Node* skip_overflowed_nesting();
    // True at the END token once a nesting overflow ran to the end of input;
    // the levels that unwind then report nothing more there.
    bool quiet_at_end();
    Token* expect_unless_unwinding(TokenType t);
    // True when `token`, the current token, starts the next statement while
    // a list or an operand is still open (and is remembered for the
    // "expected" reports that follow at it).
    bool begins_next_statement(const Token* token);
    // A keyword that begins nothing but a statement (`let`, `return`, ...;
    // not `if` or `switch`, which also give values).
    static bool only_begins_statement(TokenType t);
    bool continues_after_value(const ast::Node* value);
    // A token that begins a value and cannot continue one that a word
    // before it began (`retur this.n;`, `whil ready {`: a keyword misspelt).
    static bool begins_value_after_word(TokenType t);
    // The same, or, while a list is open, a `;` that ends the line the list
    // ran into, the start of a line that is a statement of its own, or a
    // "]" or ")" first on its line that closes an enclosing list.
    bool ends_open_list(const Token* token);
    // Whether `token`, the current token, is a "}" first on its line left
    // of the statement being read in a body whose braces do not pair: the
    // end of the block the statement stands in, never the "}" of a
    // construction left open in it (`take(P{x: 1, y` above it).
    bool closes_enclosing_block(const Token* token);
    // Whether the line that `token` (the current token) begins closes a
    // bracket it did not open (`if c { 1 } else { 2 });` ending a call).
    bool closes_outer_bracket(const Token* token);
    // Whether the header that `keyword` begins is still to be typed above
    // the next statement (`for` above `let y = 2;` or `log.push(x);`, at
    // its column or left of it): the statement is reported unexpected
    // there, once, and stays whole.
    bool header_cut_before_statement(const Token* keyword);
    // Whether `token`, the current token, is the first of its line.
    bool opens_line(const Token* token);
    // Whether a function header begun on an earlier line ends before the
    // current token (`mut func` above the body's lines).
    bool header_line_ended();
    // Whether a function's name is still to be typed there: the header's
    // line ended, and the next line is no name with its parameters (`copy()
    // {` written below `func`) but the body's.
    bool name_missing_before_line();
    // Where a name goes: a keyword that is the last word of its line, a
    // later line after it (`func in`, `(in` on the way to `index`), is a
    // name still being typed. Reports it and steps over it; the next line,
    // the body's, stays whole, and nothing fails again at its first token.
    bool skip_keyword_typed_as_name();
    // Whether a type-parameter list still being typed ends before the
    // current token, which begins the lines of the body below its header.
    bool type_params_cut_before_line();
    // Whether a struct's or an enum's name is still to be typed: its
    // header's line ended and the next line is the body's.
    bool container_name_missing_before_line();
    // Whether `token`, first on its line where a type should be, begins
    // the next declaration instead.
    bool type_missing_before_line(const Token* token);
    // Whether the current token begins a field (a name and its ":") or a
    // method (`func` and a name; `func(` begins a function type or a lambda).
    bool declares_field_or_method();
    // At a parameter's ":", whether the next line begins a statement.
    bool type_cut_before_statement();
    // Whether the token `at` tokens ahead is a name first on its line that
    // a statement begins with: called, indexed, assigned or stepped.
    bool name_opens_statement(int at);
    // A body whose "{" is missing while its header is being typed
    // (`func total(ca` above the body's lines): the lines after the header
    // that are indented deeper than its first token, up to the first line
    // that is not. `end` is the index of that line's first token; `closed`
    // when it is the body's own "}" (at the header's column). Nothing when
    // the next line is not indented deeper.
    struct BracelessBody {
        size_t end = 0;
        bool closed = false;
        // The first token after the body, its "}" included.
        size_t after() const { return end + (closed ? 1 : 0); }
    };
    std::optional<BracelessBody> braceless_body();
    // Steps over such a body when there is one.
    void skip_braceless_body();
    // The "}" that closes the body opened at token `open`: its pair `close`
    // in the brace table, unless that pair stands off the header's column
    // and a "}" at that column ends the lines indented below it (a "{"
    // inside the body is missing: its header is being typed). Without a
    // pair (`close` past the tokens), that "}" or `close`.
    size_t aligned_close(size_t open, size_t close) const;
    // The "}" at the column of the header of the body opened at token
    // `open` that ends the lines indented below it, or the token count.
    size_t outdented_close(size_t open) const;
    // The first token after the body opened at token `open` that opens its
    // line no deeper than the body's header, or the token count.
    size_t first_outdented(size_t open) const;
    // Where a body that no "}" closes ends: after the "}" at its header's
    // column, or before a top-level declaration that opens the first line
    // back at that column (the body's "}" still to be typed). The token
    // count when neither follows its lines.
    size_t unclosed_body_end(size_t open) const;
    // One past the end of a method's body whose "{" the enclosing struct's
    // "}" closes (a "{" inside took the method's own "}"): the "}" at the
    // method's column that ends its lines; or, its own "}" missing, the
    // next method's header at its column. Else no end.
    uint64_t method_body_end(size_t open) const;
    // Whether the header being typed ends before the current token, which
    // begins the lines of its body (`if ` above them): what the header still
    // lacks is not read from the body. A next line that ends with "{" may
    // hold the rest of the header, and is read as such, unless it begins
    // with `if`, `for`, `while`, `switch` or a `try {` block.
    bool header_cut_before_body();
    // `if`, `for`, `while` and `switch`: a line they begin opens a header of
    // its own.
    static bool opens_header_of_its_own(TokenType t);
    // The current token begins such a header, or a `try {` block: a
    // statement, never the rest of a header above it.
    bool opens_own_header();
    // Whether the line that token `first` begins ends with a "{" (with `t`).
    bool line_ends_with_brace(size_t first) const { return line_ends_with(first, TokenType::LBRACE); }
    bool line_ends_with(size_t first, TokenType t) const;
    // The index of the last token on the line of token `first` (a valid index).
    size_t line_last(size_t first) const;
    bool opens_statement_line(const Token* token);
    // The same, asked aside: the lists open at the token still read its line
    // for themselves (the token is not recorded as checked).
    bool asks_statement_line(const Token* token);
    // Whether the current token, first on its line, begins a statement of
    // its own: a keyword only a statement begins, a header, a line holding
    // its own `;`, or a "}".
    bool line_begins_statement();
    // A word last on its line (or in the text) right after a whole value
    // where a statement's ";" goes (`p a` on the way to `p as T`), above a
    // line that begins a statement: the word is being typed. Says the ";"
    // missing at it and steps over it, so that line stays whole; false,
    // and nothing read, for anything else.
    bool skip_word_typed_after_value();
    bool pattern_left_open_above(const Token* token);
    // An operand of a condition still to be typed, the body's statement
    // lines below it (`if n ==` above them).
    bool condition_operand_missing();
    // Whether the next line opens a header at the statement's column or left
    // of it: what the header being read still lacks is not taken from it.
    bool next_header_below();
    // Whether a value still to be typed ends its line above the body's
    // lines (a statement line, or one opening a header of its own).
    bool value_missing_before_body();
    // The condition of an `if` or `while`, read with that check on.
    ast::Node* parse_condition();
    bool payload_being_typed(std::optional<BracelessBody>& body);
    bool opens_switch_arm(const Token* token);
    // A token a literal arm's clauses are made of (`-` for a negative one).
    static bool is_literal_clause_token(TokenType t);
    // After an `if`'s block: whether the current token, the last of the
    // line its "}" ends (`} el`), is `else` being typed above the lines
    // of its branch.
    bool else_being_typed();
    // Whether the lines indented below the current token are the last
    // branch of an `if` chain: the body of an `else` whose "{" is still
    // to come.
    bool braceless_branch();
    // After an `if`'s block: its `else`, when there is one.
    void parse_else_branch(ast::Node* node, bool require_value);
    // The lines below an `else` that `} else` closes: an `if` whose keyword
    // and condition are still to come, with the rest of the chain.
    ast::Node* parse_headless_if(bool require_value);
    // Steps over the arms of a switch whose header is gone, `arm` the first:
    // the lines at its column or deeper, then the switch's "}" when it
    // stands deeper than `level`, the column of the enclosing block's own.
    // Stops at token index `limit`.
    void skip_orphaned_arms(const Token* arm, int64_t level, size_t limit);
    // In a switch's arms: steps over the lines of an arm's body whose
    // pattern line is gone, up to its "}" deeper than `switch_column`.
    bool skip_orphaned_arm_body(int64_t switch_column);
    // Whether the current token begins a statement's line where the next
    // arm of a switch should begin: the switch's "}" is missing (deleted, or
    // still to be typed), and the switch ends before it.
    bool statement_after_arms();
    void cut_statement_at(const Token* token);
    // The same, with the fault at `token` already said: nothing that fails
    // there again is reported.
    void cut_statement_said(const Token* token);
    // Whether the token `ahead` places on is a name ending its line where a
    // loop's `in` goes: the `in` still being typed (`for item i`).
    bool in_being_typed(int ahead);
    // Whether the current token is `in` ending its line: a name being typed
    // through it where a loop's variable or iterable goes (`for in`, on the
    // way to `for input in`; `for x in in`).
    bool in_ends_line();
    // at_comma plus the separator: true when another list item follows.
    // `item_at`: the index of the item's first token, for a list written
    // one item per line (SIZE_MAX where the list has no such form).
    bool next_list_item(TokenType end, size_t item_at = SIZE_MAX);
    // Whether the line `token` begins is the next item of a list written one
    // item per line, below the one at `item_at`: first on its line at that
    // item's column, it ends with a "," outside any bracket it opens.
    bool next_line_is_item(const Token* token, size_t item_at);
    bool try_block_being_typed();
    template <typename ParseItem>
    bool parse_list_items(TokenType close, array<ast::Node*>& out, bool allow_pack, ParseItem parse_item);
    bool type_args_lookahead(int& pos);
    bool try_parse_type_tail_lookahead(int& pos, bool struct_only, bool allow_reference);

    // ---- Declarations: specs, functions, typedefs, extern blocks ----
    bool parse_fn_params(array<ast::Node*>* params);
    ast::Node* parse_fn_lambda();

    ast::DeclSpec* parse_decl_spec(ast::DeclSpec* spec);
    void parse_attributes(array<ast::Node*>* out);
    ast::Node* parse_attribute();
    ast::Node* parse_attribute_term();
    ast::Node* parse_fn_decl(unsigned flags, ast::DeclSpec* spec);
    ast::FnKind parse_fn_identifier(Token** name);
    ast::Node* parse_fn_proto(Token* token, ast::Node* fn);
    ast::Node* parse_fn_param();
    void parse_fn_block(ast::Node* fn);
    void result_still_to_type(ast::Node* fn);
    // Whether `token`, where a parameter should be, opens a line that holds
    // no parameter.
    bool opens_body_line(const Token* token);
    ast::Node* parse_typedef();
    ast::Node* parse_extern_decl(ast::DeclSpec* spec);
    // The shared angle-bracket list of type parameters, entered after "<".
    // Returns false when the input ended inside the list.
    enum class TypeParamForm : uint8_t { Function, Struct, Enum, Typedef };
    bool parse_type_param_list(TypeParamForm form, ast::Node* decl, array<ast::Node*>* type_params,
                               array<ast::Node*>* lifetime_params);
    // Records the body position of a top-level declaration and skips the
    // body; a declaration without "{" gets no position and skips nothing.
    void skip_decl_body(ast::Node* decl);
    // ---- Structs, interfaces, unions and enums ----
    static ContainerKind get_container_kind(TokenType keyword);
    ast::Node* create_struct_node(Token* keyword, const std::string& name);
    ast::Node* parse_struct_decl(TokenType keyword, ast::DeclSpec* spec);
    // `body_cut`: the body ended before the next declaration, without a "}"
    // of its own (its last token is an inner block's).
    void parse_struct_block(ast::Node* decl, bool body_cut = false);
    ast::Node* parse_struct_member(ContainerKind kind, ast::Node* parent);
    // `keyword`: the word that stood for `impl`, already said and read.
    ast::Node* parse_implement_block(Token* keyword = nullptr);
    // Whether the "{" at token `open` is closed by the enclosing struct's
    // "}" (its own is still to come).
    bool closed_by_container(size_t open) const;
    ast::Node* parse_enum_decl(ast::DeclSpec* spec);
    void parse_enum_block(ast::Node* decl);
    ast::Node* parse_enum_member(ast::Node* enum_decl);
    // ---- Imports and exports ----
    ast::Node* parse_import_decl();
    ast::Node* parse_export_decl();
    void parse_import_items(ast::Node* decl, bool patterns);
    ast::Node* add_import_symbol(ast::Node* decl, Token* token);
private:
    static constexpr size_t kTokenPrefetch = 12;
    ParseContext* m_ctx;
    uint64_t m_toki = 0;
    Token* m_eof_token = nullptr;
    // Where the first pass found each top-level body: its first token (the
    // "{", or the first line of a header being typed) and one past its end.
    struct BodyExtent {
        uint64_t begin;
        uint64_t end;
        bool balanced;  // it ended at the "}" its "{" pairs with
        bool cut;       // it ended before the next declaration, its "}" missing
    };
    pointer_map<ast::Node, BodyExtent> m_block_pos;
    // One past the end of the top-level body the second pass is reading, as
    // the first pass found it: a construct left open inside that took the
    // body's "}" must not carry the body into the declarations after it.
    uint64_t m_body_end = UINT64_MAX;
    // Whether the body being read has run past that end (reported once, at
    // the first token past it, by every construct that meets it).
    bool past_body_end() const { return m_toki >= m_body_end; }
    // Whether the top-level body being read ends at the "}" its "{" pairs
    // with: then no method inside it lost its own "}".
    bool m_body_balanced = true;
    // The column of the last top-level declaration read: a line indented
    // deeper that no declaration begins is a body whose header is gone.
    int64_t m_top_level_column = 0;
    // The last scan for the end of such a body.
    struct OrphanScan {
        size_t from = 0;
        size_t stop = 0;
        int64_t level = -1;
        uint64_t end = 0;
    };
    OrphanScan m_orphan_scan;
    int64_t m_error_count = 0;
    // Where the last brace-table lookup ended: the first pass asks in token
    // order, so the next answer is usually just after it.
    size_t m_brace_hint = 0;
    // Tree levels (see MAX_NESTING_DEPTH): where the nodes being built sit,
    // and the deepest level reached by the open chain.
    int m_depth = 0;
    int m_peak = 0;
    // Function definitions made so far: a body that leaves it unchanged
    // holds none (`FnDef::body_may_hold_fns`).
    uint32_t m_fn_defs_made = 0;
    // Set once "expression nested too deeply" has been reported.
    bool m_depth_reported = false;
    // Recursion depth of the type lookaheads (they stop, answering false, at the nesting limit).
    int m_lookahead_depth = 0;
    // A nesting overflow skipped to the end of input.
    bool m_overflow_hit_end = false;
    uint32_t m_stalled_loops = 0;
    // The token a list left open before the next statement was ended at
    // (see begins_next_statement): the constructs around the list fail at
    // it too, and the first "expected" said all there is to say.
    const Token* m_statement_cut = nullptr;
    // The column of the line the statement being read begins on (-1
    // outside bodies).
    int64_t m_statement_column = -1;
    // Set while an `if` or `while` condition is read (not inside a block
    // within it): no operand of a condition begins a statement line.
    bool m_in_condition = false;
    // How many lists (arguments, items, fields, values) the expression being
    // read stands in, counted from the innermost block: a line below that
    // holds a `;` of its own can be none of theirs.
    int m_open_lists = 0;
    // Set when a block ended before a "}" that closes an enclosing block
    // (its own "}" still to come): a switch whose arm held it does not say
    // the arm's value is missing.
    bool m_block_left_open = false;
    struct ListLevel {
        int& level;
        explicit ListLevel(int& n) : level(++n) {}
        ~ListLevel() { --level; }
    };
    bool m_statement_cut_reported = false;
    // The last token of the struct whose members are being read, as the
    // first pass found it (its "}" when it has one).
    const Token* m_container_end = nullptr;
    // The last token opens_statement_line looked at: every list open there
    // asks about the same token, and a line is read once.
    const Token* m_line_checked = nullptr;
    // The tokens a message was reported at (the END tokens as one, see
    // report).
    pointer_map<Token, bool> m_reported;
    const Token* report_key(const Token* at) const { return at->type == TokenType::END ? m_eof_token : at; }
    // The column of the first token on token `at`'s line: a header's body is the lines indented past it.
    int64_t header_column(size_t at) const;
    // Set once "unexpected end-of-file" has been reported (see report_eof).
    bool m_eof_reported = false;
    // Set when an attribute term hit the nesting limit, so the enclosing
    // terms unwind without reporting their missing ")".
    bool m_attr_unwinding = false;
};

}  // namespace zk
