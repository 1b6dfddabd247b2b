#pragma once

#include <optional>

#include "lexer/token.h"
#include "parser/parser.h"

namespace zk {

// Reads the line that `token` (the current token) begins, each token with
// the depth of the brackets the line opened before it: `at` answers whether
// the line is what is asked, or nothing to read on. A line that closes a
// bracket it did not open, or that ends first, is not.
template <typename At>
bool read_line(Parser* parser, const Token* token, At at) {
    int depth = 0;
    for (int k = 0;; ++k) {
        const Token* t = parser->lookahead(k);
        if (t->type == TokenType::END || t->pos.line != token->pos.line) return false;
        const bool closer = t->type == TokenType::RPAREN || t->type == TokenType::RBRACK || t->type == TokenType::RBRACE;
        if (closer && depth == 0) return false;
        if (const std::optional<bool> answer = at(t, closer ? depth - 1 : depth)) return *answer;
        if (t->type == TokenType::LPAREN || t->type == TokenType::LBRACK || t->type == TokenType::LBRACE) ++depth;
        if (closer) --depth;
    }
}

}  // namespace zk
