/*
 * Translates token types to and from their per-revision numbers and turns tokens back into text.
 * Token::to_string picks a rendering by type: literals go through the escaping and digit helpers,
 * operators through the spelling table, and whatever has no spelling there falls back to its
 * enumerator name. message_text passes that text on to the excerpt helper, which counts code
 * points so that a cut stays on a UTF-8 boundary. The functions share no mutable state, only one
 * constant table, so they can be called in any order.
 */
#include "lexer/token.h"

#include <fmt/format.h>

namespace zk {

namespace {

// Token types 25..38 in the later revision, in value order: `typeof` moved
// next to `sizeof`, the keywords between them shifted down by one.
constexpr TokenType LATER_SHIFTED[] = {
    TokenType::KW_NEW,      TokenType::KW_DELETE, TokenType::KW_THIS,   TokenType::KW_THIS_TYPE,
    TokenType::KW_EXTERN,   TokenType::KW_INLINE, TokenType::KW_UNION,  TokenType::KW_TEMPLATE,
    TokenType::KW_TRY,      TokenType::KW_IMPORT, TokenType::KW_AS,     TokenType::KW_FROM,
    TokenType::KW_SIZEOF,   TokenType::KW_TYPEOF,
};
// Both bounds are inclusive: 38 - 25 + 1 = 14 must equal the number of entries in LATER_SHIFTED,
// because the mappings in both directions use code - 25 as the index.
constexpr int LATER_SHIFT_FIRST = 25;
constexpr int LATER_SHIFT_LAST = 38;

// Returns null for a type without a fixed spelling, such as a keyword or a literal, which
// get_token_symbol relies on for its fallback. NOT and TILDE share "~", so a spelling does not
// identify one type.
const char* symbol_spelling(TokenType type) {
    switch (type) {
        case TokenType::ADD: return "+";
        case TokenType::SUB: return "-";
        case TokenType::MUL: return "*";
        case TokenType::DIV: return "/";
        case TokenType::MOD: return "%";
        case TokenType::LSHIFT: return "<<";
        case TokenType::RSHIFT: return ">>";
        case TokenType::AND: return "&";
        case TokenType::OR: return "|";
        case TokenType::XOR: return "^";
        case TokenType::NOT: return "~";
        case TokenType::LOR: return "||";
        case TokenType::LAND: return "&&";
        case TokenType::LNOT: return "!";
        case TokenType::LT: return "<";
        case TokenType::LE: return "<=";
        case TokenType::GT: return ">";
        case TokenType::GE: return ">=";
        case TokenType::EQ: return "==";
        case TokenType::NE: return "!=";
        case TokenType::ASS: return "=";
        case TokenType::ADD_ASS: return "+=";
        case TokenType::SUB_ASS: return "-=";
        case TokenType::MUL_ASS: return "*=";
        case TokenType::DIV_ASS: return "/=";
        case TokenType::MOD_ASS: return "%=";
        case TokenType::LSHIFT_ASS: return "<<=";
        case TokenType::RSHIFT_ASS: return ">>=";
        case TokenType::AND_ASS: return "&=";
        case TokenType::OR_ASS: return "|=";
        case TokenType::XOR_ASS: return "^=";
        case TokenType::INC: return "++";
        case TokenType::DEC: return "--";
        case TokenType::LPAREN: return "(";
        case TokenType::RPAREN: return ")";
        case TokenType::LBRACK: return "[";
        case TokenType::RBRACK: return "]";
        case TokenType::LBRACE: return "{";
        case TokenType::RBRACE: return "}";
        case TokenType::COMMA: return ",";
        case TokenType::DOT: return ".";
        case TokenType::COLON: return ":";
        case TokenType::SEMICOLON: return ";";
        case TokenType::ELLIPSIS: return "...";
        case TokenType::DOT_DOT: return "..";
        case TokenType::QUES: return "?";
        case TokenType::QUES_DOT: return "?.";
        case TokenType::TILDE: return "~";
        case TokenType::AT: return "@";
        case TokenType::ARROW: return "=>";
        default: return nullptr;
    }
}

// `digits` must hold at least `base` characters, and `base` must be 2 or more or the loop would
// not end. Zero is handled first, since the loop would produce no digits for it.
std::string to_base(uint64_t value, unsigned base, const char* digits) {
    if (value == 0) return "0";
    // Base 2 is the worst case: a 64-bit value has at most 64 digits, and no terminator is stored.
    char buf[64];
    int n = 0;
    // Digits come out lowest first, so they are copied back in reverse: 10 in base 2 is stored as
    // 0, 1, 0, 1 and returned as "1010".
    while (value) {
        buf[n++] = digits[value % base];
        value /= base;
    }
    std::string out;
    out.reserve(static_cast<size_t>(n));
    while (n) out += buf[--n];
    return out;
}

// Escapes the single quote but not the double quote, the opposite of get_strlit_repr. Control
// characters without a case here are written raw.
std::string char_literal(uint32_t cp) {
    switch (cp) {
        case 8: return "'\\b'";
        case 9: return "'\\t'";
        case 10: return "'\\n'";
        case 12: return "'\\f'";
        case 13: return "'\\r'";
        case 39: return "'\\''";
        case 92: return "'\\\\'";
        default: break;
    }
    std::string out = "'";
    if (cp < 128) {
        out += static_cast<char>(cp);
    } else {
        append_utf8(out, cp);
    }
    out += '\'';
    return out;
}

}  // namespace

int token_type_code(TokenType type, Revision revision) {
    int value = static_cast<int>(type);
    if (revision == Revision::Earlier || value < LATER_SHIFT_FIRST || value > LATER_SHIFT_LAST) return value;
    // The table lists the same 14 types that occupy 25..38, reordered, so the index found is the
    // distance from 25: KW_TYPEOF (25) sits at index 13 and gives 38, KW_SIZEOF (38) sits at index
    // 12 and gives 37.
    for (int i = 0; i <= LATER_SHIFT_LAST - LATER_SHIFT_FIRST; ++i) {
        if (LATER_SHIFTED[i] == type) return LATER_SHIFT_FIRST + i;
    }
    return value;
}

// The code is cast without a range check, so the caller must pass a valid one;
// token_type_name_by_code checks before calling.
TokenType token_type_from_code(int code, Revision revision) {
    if (revision == Revision::Later && code >= LATER_SHIFT_FIRST && code <= LATER_SHIFT_LAST) {
        return LATER_SHIFTED[code - LATER_SHIFT_FIRST];
    }
    return static_cast<TokenType>(code);
}

// An out-of-range code gives an empty string. TOKEN_TYPE_COUNT itself is out of range, being one
// past the last type.
std::string token_type_name_by_code(int code, Revision revision) {
    if (code < 0 || code >= TOKEN_TYPE_COUNT) return {};
    return PRINT_ENUM(token_type_from_code(code, revision));
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The lead byte carries the high bits and each following byte six more: 0xE9 becomes C3
        // A9, and 0x20AC in the next branch becomes E2 82 AC.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

size_t utf8_length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string excerpt_for_message(std::string_view text) { return excerpt_for_message(text, MESSAGE_EXCERPT_LENGTH); }

// Text of exactly `max_code_points` is returned whole, because the cut needs one more code point
// to start: with a limit of 3, "abc" stays and "abcd" becomes "abc...". The dots come on top of
// the limit, and scanning stops at the cut.
std::string excerpt_for_message(std::string_view text, size_t max_code_points) {
    size_t code_points = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // `i` starts a code point: cut before it once enough were kept and
        // more follow.
        if (code_points == max_code_points) return std::string(text.substr(0, i)) + "...";
        ++code_points;
    }
    return std::string(text);
}

std::string get_token_symbol(TokenType type) {
    if (const char* s = symbol_spelling(type)) return s;
    return PRINT_ENUM(type);
}

// Adds no surrounding quotes; to_string supplies them along with any prefix. Bytes of multi-byte
// characters match no case and pass through unchanged.
std::string get_strlit_repr(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default: out += c; break;
        }
    }
    return out;
}

// END means "not an assignment", which is_assignment_op and plain_operator test for. ASS maps to
// itself so that a plain "=" still counts as one.
TokenType get_assignment_op(TokenType type) {
    switch (type) {
        case TokenType::ASS: return TokenType::ASS;
        case TokenType::ADD_ASS: return TokenType::ADD;
        case TokenType::SUB_ASS: return TokenType::SUB;
        case TokenType::MUL_ASS: return TokenType::MUL;
        case TokenType::DIV_ASS: return TokenType::DIV;
        case TokenType::MOD_ASS: return TokenType::MOD;
        case TokenType::LSHIFT_ASS: return TokenType::LSHIFT;
        case TokenType::RSHIFT_ASS: return TokenType::RSHIFT;
        case TokenType::AND_ASS: return TokenType::AND;
        case TokenType::OR_ASS: return TokenType::OR;
        case TokenType::XOR_ASS: return TokenType::XOR;
        default: return TokenType::END;
    }
}

// `type` decides which member of `val` is read, so the two must be set together.
std::string Token::to_string() const {
    switch (type) {
        case TokenType::IDEN: return str;
        case TokenType::KW_UNDEFINED: return "undefined";
        case TokenType::KW_ZEROINIT: return "zeroinit";
        case TokenType::BOOL: return val.b ? "true" : "false";
        case TokenType::NULLP: return "null";
        case TokenType::INT: {
            // Prefixed bases print the raw 64 bits as unsigned, so -1 in base 16 gives sixteen F
            // digits, while the default case prints the signed value.
            auto u = static_cast<uint64_t>(val.i);
            switch (int_base) {
                case 8: return "0" + to_base(u, 8, "01234567");
                case 16: return "0x" + to_base(u, 16, "0123456789ABCDEF");
                case 2: return "0b" + to_base(u, 2, "01");
                default: return fmt::format("{}", val.i);
            }
        }
        case TokenType::FLOAT: {
            std::string text = fmt::format("{}", val.d);
            // A whole number may be formatted without a point or exponent; "3" becomes "3.0" so
            // that it does not read as an integer.
            if (text.find('.') == std::string::npos && text.find('e') == std::string::npos) text += ".0";
            return text;
        }
        case TokenType::CHAR: return char_literal(static_cast<uint32_t>(val.i));
        case TokenType::STRING: return "\"" + get_strlit_repr(str) + "\"";
        case TokenType::C_STRING: return "c\"" + get_strlit_repr(str) + "\"";
        case TokenType::LIFETIME: return "'" + str;
        default:
            break;
    }
    auto value = static_cast<int>(type);
    // Keywords print the text kept in `str`, since get_token_symbol would give their enumerator
    // name. The test needs the keywords to stay contiguous in the enum, from KW_BREAK to KW_WHERE.
    if (value >= static_cast<int>(TokenType::KW_BREAK) && value <= static_cast<int>(TokenType::KW_WHERE)) return str;
    return get_token_symbol(type);
}

// The cut applies to the finished spelling, so quotes and escapes count toward the limit and a
// long string literal loses its closing quote.
std::string Token::message_text() const { return excerpt_for_message(to_string()); }

std::string Token::get_name() const { return std::string(name_view()); }

// Identifiers and lifetimes view the token's own `str`, so changing it invalidates the result; the
// keyword names are literals. Other types give an empty view.
std::string_view Token::name_view() const {
    switch (type) {
        case TokenType::IDEN:
        case TokenType::LIFETIME: return str;
        case TokenType::KW_NEW: return "new";
        case TokenType::KW_DELETE: return "delete";
        case TokenType::KW_CATCH: return "catch";
        default: return {};
    }
}

}  // namespace zk
