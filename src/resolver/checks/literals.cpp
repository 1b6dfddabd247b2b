// Literal expressions: the type a literal takes, from its token and the type
// the context expects. An integer literal that takes an expected integer type
// must fit in it: a silent truncation would change the program's meaning.

#include <limits>

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// Whether the literal `value` fits an integer-like type. Decimal literals
// must fit the signed or unsigned range; hexadecimal, octal and binary ones
// are bit patterns and may fill the whole width (0xFF is a valid int8).
bool literal_fits(uint64_t value, const ZelType* type, bool is_decimal) {
    int32_t bits = 0;
    bool is_unsigned = true;
    switch (type->kind) {
        case TypeKind::Int:
            bits = type->data.int_.bit_count;
            is_unsigned = type->data.int_.is_unsigned;
            break;
        case TypeKind::Byte: bits = 8; break;
        case TypeKind::Rune: bits = 32; break;
        default: return true;
    }
    if (bits <= 0 || bits >= 64) {
        return is_unsigned || !is_decimal || value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    }
    const uint64_t full = (uint64_t{1} << bits) - 1;
    const uint64_t max = (is_unsigned || !is_decimal) ? full : full >> 1;
    return value <= max;
}

}  // namespace

ZelType* Resolver::case_literal_expr(ast::Node* node, ResolveScope& scope, uint32_t) {
    const SystemTypes& t = m_ctx->system_types;
    const Token* token = node->token;
    if (!token) return nullptr;
    ZelType* expected = scope.value_type;
    switch (token->type) {
        case TokenType::KW_UNDEFINED: return t.undefined;
        case TokenType::KW_ZEROINIT: return t.zeroinit;
        case TokenType::BOOL: return t.bool_;
        case TokenType::INT: {
            if (!expected || !expected->is_int()) return t.int_;
            const uint64_t value = static_cast<uint64_t>(token->val.i);
            if (!literal_fits(value, expected, token->int_base == 10)) {
                error(node, errors::LITERAL_DOES_NOT_FIT, token->to_string(), format_type_display(expected));
            }
            return expected;
        }
        case TokenType::FLOAT:
            return expected && expected->kind == TypeKind::Float && expected->data.float_.bit_count == 64 ? expected
                                                                                                          : t.float_;
        case TokenType::CHAR:
            if (token->val.i >= 128) return t.rune_;
            return expected && expected->kind == TypeKind::Rune ? t.rune_ : t.byte_;
        case TokenType::STRING: return t.string;
        case TokenType::C_STRING: return create_pointer_type(t.byte_, TypeKind::Pointer);
        case TokenType::NULLP: return t.null_;
        default:
            // The parser makes literal nodes of these tokens only.
            return nullptr;
    }
}

}  // namespace zk
