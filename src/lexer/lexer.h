#pragma once

#include <cstdint>
#include <string>

#include "lexer/token.h"
#include "util/io.h"
#include "util/map.h"
#include "util/revision.h"

namespace zk {

using KeywordMap = map<std::string, TokenType>;

// Turns the bytes of one buffer into tokens and comments. Scanning never
// stops at an error: the result keeps only the last one.
class Lexer {
public:
    Lexer(io::Buffer* src, Tokenization* result, Revision revision = Revision::Earlier);

    void reset();
    static void setup_keywords();
    void tokenize();
    void next(Token& token);

    Token get() const { return m_tok; }
    bool is_eof() const { return m_eof; }
    Pos pos() const { return m_pbuf[m_bufi]; }
    void error(std::string message, Pos pos);

    // The process-wide keyword table, filled once by the first lexer.
    static KeywordMap s_keywords;

private:
    char read();
    void unread();
    char peek();
    bool read_expect(char ch);
    TokenType read_rep(char ch, TokenType first, TokenType second);

    void scan();
    void read_iden(char first);
    void read_number(char first);
    void read_string();
    void read_c_string();
    void read_raw_string();
    void read_rune();
    void read_lifetime();
    bool read_char(char quote, std::string& out);
    uint32_t read_hex_char(int n);
    uint32_t read_unicode_char(int n);
    uint32_t read_utf8_codepoint(char first);
    std::string& new_buf(size_t reserve);

    void read_line_comment(std::string text, Pos pos);
    void read_block_comment(Pos pos);
    TokenType previous_token_type() const;
    void convert_number(const std::string& text, int base, bool is_float, Pos pos);

    io::Buffer* m_src;
    Tokenization* m_result;
    char m_buf[4] = {};
    Pos m_pbuf[4];
    int64_t m_bufn = 0;
    int64_t m_bufi = 0;
    std::string m_cbuf;
    bool m_eof = false;
    bool m_eof_read = false;  // the last read() met the end of the input
    Token m_tok;
    Revision m_revision;
};

}  // namespace zk
