#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lexer/token.h"
#include "util/io.h"
#include "util/map.h"
#include "util/revision.h"

namespace zk {

// Keywords are short: a byte-wise FNV-1a hash is cheaper than the library's.
struct KeywordHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const {
        uint64_t h = 1469598103934665603ull;
        for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
using KeywordMap = map<std::string, TokenType, KeywordHash, std::equal_to<>>;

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
    // The position of byte `c` read after the byte at `prev`.
    __attribute__((always_inline)) static Pos pos_after(const Pos& prev, char c) {
        if (c == '\n') return Pos{prev.line + 1, 0, prev.offset + 1};
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) return Pos{prev.line, prev.col, prev.offset + 1};
        return Pos{prev.line, prev.col + 1, prev.offset + 1};
    }

    // The process-wide keyword table, filled once by the first lexer.
    static KeywordMap s_keywords;

private:
    char read();
    void unread();
    char peek();
    bool read_expect(char ch);
    TokenType read_rep(char ch, TokenType first, TokenType second);

    void scan();
    bool scan_common(Token& token);
    bool read_token_start(char& c);
    // Consumes a run of bytes straight from the buffer, as if read one by one.
    template <typename Pred>
    size_t read_run(Pred pred, std::string* out);
    void read_iden(char first);
    // Sets the type of the identifier or keyword spelt `text`.
    void finish_iden(const char* text, size_t size);
    void read_number(char first);
    // The characters of a double-quoted literal after its opening quote.
    void read_quoted(std::string& text);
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

    std::string& token_text() { return m_text ? *m_text : m_tok.str; }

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
    // Inside `tokenize`, the text of the token being appended, which the
    // scan writes to instead of `m_tok.str` (see token_text).
    std::string* m_text = nullptr;
    bool m_braces_off = false;    // a token was scanned by `next`: no brace table
};

__attribute__((always_inline)) inline char Lexer::read() {
    if (m_bufn > 0) {
        --m_bufn;
        m_bufi = (m_bufi + 1) & 3;
        m_eof_read = false;
        return m_buf[m_bufi];
    }
    char c;
    if (m_src->read(&c)) {
        // The end of the input, or a failed read, which is treated as the end
        // so that scanning cannot loop on it. The ring is left as it is.
        m_eof = true;
        m_eof_read = true;
        return 0;
    }
    m_eof_read = false;
    const Pos& prev = m_pbuf[m_bufi];
    m_bufi = (m_bufi + 1) & 3;
    m_buf[m_bufi] = c;
    m_pbuf[m_bufi] = pos_after(prev, c);
    return c;
}

template <typename Pred>
size_t Lexer::read_run(Pred pred, std::string* out) {
    if (m_bufn != 0) return 0;
    const char* begin = m_src->cursor();
    const char* end = m_src->end();
    Pos p = m_pbuf[m_bufi];
    const char* q = begin;
    for (; q < end && pred(*q); ++q) {
        char c = *q;
        ++p.offset;
        if (c == '\n') {
            ++p.line;
            p.col = 0;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++p.col;
        }
    }
    auto n = static_cast<size_t>(q - begin);
    if (n == 0) return 0;
    if (out) out->append(begin, n);
    m_src->advance(n);
    m_bufi = (m_bufi + 1) & 3;
    m_buf[m_bufi] = q[-1];
    m_pbuf[m_bufi] = p;
    m_eof_read = false;
    return n;
}

__attribute__((always_inline)) inline void Lexer::unread() {
    // Taking back an end-of-input read changes nothing: the next read meets
    // the end again, and the character before it is not delivered twice.
    if (m_eof_read) {
        m_eof_read = false;
        return;
    }
    ++m_bufn;
    m_bufi = (m_bufi + 3) & 3;
}

}  // namespace zk
