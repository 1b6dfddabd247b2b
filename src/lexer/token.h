#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "include/enum.h"
#include "util/array.h"
#include "util/chunked_array.h"
#include "util/revision.h"

namespace zk {

namespace ast {
struct Node;
}

// Token kinds, in the order of their (earlier-revision) values.
#define ZK_TOKEN_TYPES(X)                                                                          \
    X(END) X(IDEN) X(ERROR) X(KW_BREAK) X(KW_CASE) X(KW_VAR) X(KW_LET) X(KW_CONST) X(KW_CONTINUE) \
    X(KW_ELSE) X(KW_ENUM) X(KW_FOR) X(KW_FUNC) X(KW_GOTO) X(KW_WHILE) X(KW_IF) X(KW_PRIVATE)       \
    X(KW_PROTECTED) X(KW_RETURN) X(KW_SELECT) X(KW_STATIC) X(KW_STRUCT) X(KW_INTERFACE)            \
    X(KW_SWITCH) X(KW_TYPEDEF) X(KW_TYPEOF) X(KW_NEW) X(KW_DELETE) X(KW_THIS) X(KW_THIS_TYPE)      \
    X(KW_EXTERN) X(KW_INLINE) X(KW_UNION) X(KW_TEMPLATE) X(KW_TRY) X(KW_IMPORT) X(KW_AS)           \
    X(KW_FROM) X(KW_SIZEOF) X(KW_EXPORT) X(KW_IMPLEMENTS) X(KW_IMPL) X(KW_MUT) X(KW_MOVE) X(KW_IN) \
    X(KW_UNDEFINED) X(KW_ZEROINIT) X(KW_ASYNC) X(KW_AWAIT) X(KW_THROW) X(KW_CATCH) X(KW_UNSAFE)    \
    X(KW_WHERE) X(BOOL) X(INT) X(FLOAT) X(CHAR) X(STRING) X(C_STRING) X(NULLP) X(ADD) X(SUB)       \
    X(MUL) X(DIV) X(MOD) X(LSHIFT) X(RSHIFT) X(AND) X(OR) X(XOR) X(NOT) X(LOR) X(LAND) X(LNOT)     \
    X(LT) X(LE) X(GT) X(GE) X(EQ) X(NE) X(MUTREF) X(MOVEREF) X(ASS) X(ADD_ASS) X(SUB_ASS)          \
    X(MUL_ASS) X(DIV_ASS) X(MOD_ASS) X(LSHIFT_ASS) X(RSHIFT_ASS) X(AND_ASS) X(OR_ASS) X(XOR_ASS)   \
    X(INC) X(DEC) X(LPAREN) X(RPAREN) X(LBRACK) X(RBRACK) X(LBRACE) X(RBRACE) X(COMMA) X(DOT)      \
    X(COLON) X(SEMICOLON) X(ELLIPSIS) X(DOT_DOT) X(QUES) X(QUES_DOT) X(TILDE) X(AT) X(ARROW)       \
    X(LIFETIME)

// The enumerators carry the earlier revision's values. The later revision
// numbers thirteen keywords differently (see token_type_code); code that
// depends on the numeric value goes through that mapping.
enum class TokenType : uint8_t { ZK_TOKEN_TYPES(ZK_ENUM_ENUMERATOR) __COUNT };

constexpr int TOKEN_TYPE_COUNT = static_cast<int>(TokenType::__COUNT);

// The numeric value of a token type in a revision, and back.
int token_type_code(TokenType type, Revision revision);
TokenType token_type_from_code(int code, Revision revision);
// The enumerator name at `code` in the revision's name list.
std::string token_type_name_by_code(int code, Revision revision);

// A source position. Lines count from 0; columns count code points and the
// first character of a line is column 1; offsets are bytes from 0.
// 32-bit fields keep tokens small: a text comes from a JavaScript string,
// whose UTF-8 form stays below 2 GiB, or from a file of at most
// kMaxFileSize bytes, so no line, column or offset of one reaches
// INT32_MAX. The accessors and the helpers still take and give 64-bit
// values.
struct Pos {
    int32_t line = -1;
    int32_t col = -1;
    int32_t offset = -1;

    Pos() = default;
    // Callers compute positions in 64-bit arithmetic; the bound above makes
    // the narrowing here exact.
    constexpr Pos(int64_t l, int64_t c, int64_t o)
        : line(static_cast<int32_t>(l)), col(static_cast<int32_t>(c)), offset(static_cast<int32_t>(o)) {}

    static Pos from_offset(int64_t offset) { return Pos{-1, -1, offset}; }
    int64_t line_number() const { return int64_t{line} + 1; }
    // The 1-based column as printed (0 when unset, like the line).
    int64_t col_number() const { return col < 0 ? 0 : col; }
    bool operator<(const Pos& other) const { return offset < other.offset; }
    bool operator<=(const Pos& other) const { return offset <= other.offset; }
    bool is_in_range(const Pos& start, const Pos& end) const {
        return start.offset <= offset && offset <= end.offset;
    }
    Pos add_offset(int64_t delta) const { return Pos{line, col, offset + delta}; }
    Pos add_line(int64_t delta) const { return Pos{line + delta, col, offset}; }
};

struct Token {
    union Value {
        bool b;
        double d;
        int64_t i;
    };

    // Widest members first: no padding between the small ones.
    Value val{.i = 0};
    std::string str;
    Pos pos;
    TokenType type = TokenType::END;
    uint8_t int_base = 10;
    ast::Node* node = nullptr;
    ast::Node* semantic_node = nullptr;

    // User-provided on purpose: every member has its initialiser, and a
    // defaulted constructor would make `Token()` zero-fill the whole record
    // before running them (one wasted pass per token lexed).
    Token() noexcept {}
    explicit Token(TokenType t) : type(t) {}

    // Canonical spelling; its code-point length is the token's width.
    std::string to_string() const;
    // The spelling as a message quotes it (see excerpt_for_message).
    std::string message_text() const;
    std::string get_name() const;
    // `get_name` without a copy: valid while the token lives.
    std::string_view name_view() const;
    bool is_identifier() const {
        return type == TokenType::IDEN || type == TokenType::KW_NEW || type == TokenType::KW_DELETE ||
               type == TokenType::KW_THIS;
    }
};
static_assert(sizeof(Pos) == 12);
static_assert(sizeof(Token) == 72);

// The reserved words; none of them is ever a name.
inline bool is_keyword(TokenType type) {
    return static_cast<int>(type) >= static_cast<int>(TokenType::KW_BREAK) &&
           static_cast<int>(type) <= static_cast<int>(TokenType::KW_WHERE);
}

struct Comment {
    std::string text;
    Pos pos;
};

// A "{" token and the "}" that closes it, as indexes into the token list.
struct BracePair {
    static constexpr uint32_t UNCLOSED = UINT32_MAX;
    uint32_t open = 0;
    uint32_t close = UNCLOSED;
};

// What the lexer produces for one text.
struct Tokenization {
    chunked_array<Token> tokens;
    array<Comment> comments;
    std::optional<std::string> error;
    Pos error_pos;
    // The position of the input's last character (unset for empty input),
    // where an END token the lexer makes itself stands.
    Pos end_of_input;
    // Every "{" in token order with its closing "}", recorded while the
    // tokens are hot so the parser's first pass can step over a body without
    // reading it. Filled by `Lexer::tokenize` only; empty when any token was
    // scanned one at a time.
    array<BracePair> braces;
};

std::string get_token_symbol(TokenType type);
std::string get_strlit_repr(const std::string& text);
TokenType get_assignment_op(TokenType type);
inline bool is_assignment_op(TokenType type) { return get_assignment_op(type) != TokenType::END; }
// The operator a compound assignment applies (`+` for `+=`); any other type
// as it is.
inline TokenType plain_operator(TokenType type) {
    const TokenType base = get_assignment_op(type);
    return base == TokenType::END ? type : base;
}

// Appends the UTF-8 encoding of a code point (1 to 4 bytes).
void append_utf8(std::string& out, uint32_t code_point);
// Number of code points in a UTF-8 text (continuation bytes do not count).
size_t utf8_length(const std::string& text);
// A text as a message quotes it: a token can be as long as the whole
// source, and a message quoting all of it would be as large. Longer than
// MESSAGE_EXCERPT_LENGTH code points, the text is cut after that many (never
// inside a UTF-8 sequence) and "..." follows.
inline constexpr size_t MESSAGE_EXCERPT_LENGTH = 32;
std::string excerpt_for_message(std::string_view text);
// The same with another bound.
std::string excerpt_for_message(std::string_view text, size_t max_code_points);

}  // namespace zk

template <>
struct EnumNameList<zk::TokenType> {
    static constexpr const char* text = ZK_TOKEN_TYPES(ZK_ENUM_NAME_TEXT);
};
