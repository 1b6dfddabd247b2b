#include "lexer/lexer.h"

#include "errors/messages.h"
#include "util/panic.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <mutex>
#include <vector>

namespace zk {

namespace {

// Byte classes, looked up once per byte in the scanning loops.
enum : uint8_t { CLASS_LETTER = 1, CLASS_DIGIT = 2 };
struct ByteClasses {
    uint8_t of[256] = {};
    constexpr ByteClasses() {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = CLASS_LETTER;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = CLASS_LETTER;
        of[static_cast<unsigned char>('_')] = CLASS_LETTER;
        for (int c = '0'; c <= '9'; ++c) of[c] = CLASS_DIGIT;
    }
};
constexpr ByteClasses BYTE_CLASSES;

inline uint8_t byte_class(char c) { return BYTE_CLASSES.of[static_cast<unsigned char>(c)]; }
inline bool is_letter(char c) { return byte_class(c) == CLASS_LETTER; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_iden_char(char c) { return byte_class(c) != 0; }
inline bool is_octal(char c) { return c >= '0' && c <= '7'; }
inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
inline bool is_non_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Reads `text` as an unsigned number in `base`; false on overflow.
bool parse_unsigned(const std::string& text, int base, uint64_t& out) {
    uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<uint64_t>(hex_value(c));
        if (value > (UINT64_MAX - digit) / static_cast<uint64_t>(base)) return false;
        value = value * static_cast<uint64_t>(base) + digit;
    }
    out = value;
    return true;
}

// Number conversion must not depend on the host process's locale.
double parse_double(const std::string& text) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

constexpr std::pair<const char*, TokenType> KEYWORDS[] = {
    {"break", TokenType::KW_BREAK},       {"case", TokenType::KW_CASE},
    {"var", TokenType::KW_VAR},           {"let", TokenType::KW_LET},
    {"const", TokenType::KW_CONST},       {"continue", TokenType::KW_CONTINUE},
    {"else", TokenType::KW_ELSE},         {"enum", TokenType::KW_ENUM},
    {"for", TokenType::KW_FOR},           {"func", TokenType::KW_FUNC},
    {"goto", TokenType::KW_GOTO},         {"while", TokenType::KW_WHILE},
    {"if", TokenType::KW_IF},             {"private", TokenType::KW_PRIVATE},
    {"protected", TokenType::KW_PROTECTED}, {"return", TokenType::KW_RETURN},
    {"select", TokenType::KW_SELECT},     {"static", TokenType::KW_STATIC},
    {"struct", TokenType::KW_STRUCT},     {"interface", TokenType::KW_INTERFACE},
    {"switch", TokenType::KW_SWITCH},     {"typedef", TokenType::KW_TYPEDEF},
    {"typeof", TokenType::KW_TYPEOF},     {"new", TokenType::KW_NEW},
    {"delete", TokenType::KW_DELETE},     {"this", TokenType::KW_THIS},
    {"This", TokenType::KW_THIS_TYPE},    {"extern", TokenType::KW_EXTERN},
    {"inline", TokenType::KW_INLINE},     {"union", TokenType::KW_UNION},
    {"template", TokenType::KW_TEMPLATE}, {"try", TokenType::KW_TRY},
    {"import", TokenType::KW_IMPORT},     {"as", TokenType::KW_AS},
    {"from", TokenType::KW_FROM},         {"sizeof", TokenType::KW_SIZEOF},
    {"export", TokenType::KW_EXPORT},     {"implements", TokenType::KW_IMPLEMENTS},
    {"impl", TokenType::KW_IMPL},         {"mut", TokenType::KW_MUT},
    {"move", TokenType::KW_MOVE},         {"in", TokenType::KW_IN},
    {"undefined", TokenType::KW_UNDEFINED}, {"zeroinit", TokenType::KW_ZEROINIT},
    {"async", TokenType::KW_ASYNC},       {"await", TokenType::KW_AWAIT},
    {"throw", TokenType::KW_THROW},       {"catch", TokenType::KW_CATCH},
    {"unsafe", TokenType::KW_UNSAFE},     {"where", TokenType::KW_WHERE},
    {"true", TokenType::BOOL},            {"false", TokenType::BOOL},
    {"null", TokenType::NULLP},
};

// A direct index over the keyword table: an identifier's first two and last
// two bytes and its length pick one slot, and at most one keyword sits in
// each, so an identifier is looked up with one compare and no hashing of its
// whole text.
struct KeywordIndex {
    static constexpr size_t MAX_LEN = 10;
    static constexpr size_t SLOT_BITS = 8;

    static constexpr size_t slot_of(const char* text, size_t size) {
        auto byte = [](char c) { return static_cast<uint64_t>(static_cast<unsigned char>(c)); };
        const uint64_t key = byte(text[0]) | byte(text[1]) << 8 | byte(text[size - 2]) << 16 |
                             byte(text[size - 1]) << 24 | static_cast<uint64_t>(size) << 32;
        // A multiplier under which no two keywords share a slot (checked below).
        return static_cast<size_t>((key * 0x8b027449117f950dull) >> (64 - SLOT_BITS));
    }

    int8_t slots[size_t{1} << SLOT_BITS];
    uint8_t sizes[std::size(KEYWORDS)] = {};
    bool fits = true;  // every keyword has a slot of its own, and a short enough text

    constexpr KeywordIndex() : slots{} {
        for (auto& slot : slots) slot = -1;
        for (size_t k = 0; k < std::size(KEYWORDS); ++k) {
            const size_t len = std::char_traits<char>::length(KEYWORDS[k].first);
            if (len < 2 || len > MAX_LEN) fits = false;
            sizes[k] = static_cast<uint8_t>(len);
            int8_t& slot = slots[slot_of(KEYWORDS[k].first, len)];
            if (slot >= 0) fits = false;
            slot = static_cast<int8_t>(k);
        }
    }

    // The keyword's index in KEYWORDS, or -1.
    int find(const char* text, size_t size) const {
        if (size < 2 || size > MAX_LEN) return -1;
        const int k = slots[slot_of(text, size)];
        if (k < 0 || sizes[k] != size) return -1;
        const char* keyword = KEYWORDS[k].first;
        for (size_t i = 0; i < size; ++i) {
            if (keyword[i] != text[i]) return -1;
        }
        return k;
    }
};

constexpr KeywordIndex KEYWORD_INDEX;
static_assert(KEYWORD_INDEX.fits, "two keywords share a slot: pick another multiplier");

}  // namespace

KeywordMap Lexer::s_keywords;

Lexer::Lexer(io::Buffer* src, Tokenization* result, Revision revision)
    : m_src(src), m_result(result), m_revision(revision) {
    m_tok = Token();
    reset();
    setup_keywords();
}

void Lexer::reset() {
    m_src->reset();
    m_eof = false;
    m_eof_read = false;
    m_bufi = 0;
    m_bufn = 0;
    for (auto& p : m_pbuf) p = Pos{0, 0, -1};
}

void Lexer::setup_keywords() {
    // Several add-on instances may construct their first lexers on different
    // threads at once: fill the table exactly once.
    static std::once_flag filled;
    std::call_once(filled, [] {
        if (!s_keywords.empty()) return;
        s_keywords.reserve(std::size(KEYWORDS));
        for (const auto& [text, type] : KEYWORDS) s_keywords.emplace(text, type);
    });
}

void Lexer::error(std::string message, Pos pos) {
    m_result->error = std::move(message);
    m_result->error_pos = pos;
}

char Lexer::peek() {
    char c = read();
    unread();
    return c;
}

bool Lexer::read_expect(char ch) {
    // Most operators are one character: when nothing is pushed back and the
    // next byte is another, reading it and pushing it back would leave the
    // lexer where it is, so it is only looked at.
    if (m_bufn == 0) {
        const char* cursor = m_src->cursor();
        if (cursor < m_src->end() && *cursor != ch) return false;
    }
    char c = read();
    if (c == ch && !m_eof_read) return true;
    unread();
    return false;
}

TokenType Lexer::read_rep(char ch, TokenType first, TokenType second) {
    return read_expect(ch) ? first : second;
}

std::string& Lexer::new_buf(size_t reserve) {
    m_cbuf.clear();
    m_cbuf.reserve(reserve);
    return m_cbuf;
}

namespace {

// The length of an operator's spelling, for the operators `scan_common` reads.
int token_bytes(TokenType type) {
    switch (type) {
        case TokenType::ARROW:
        case TokenType::EQ:
        case TokenType::INC:
        case TokenType::ADD_ASS:
        case TokenType::DEC:
        case TokenType::SUB_ASS:
        case TokenType::MUL_ASS:
        case TokenType::MOD_ASS:
        case TokenType::XOR_ASS:
        case TokenType::NE:
        case TokenType::QUES_DOT:
        case TokenType::LE:
        case TokenType::GE:
        case TokenType::AND_ASS:
        case TokenType::OR_ASS: return 2;
        default: return 1;
    }
}

}  // namespace

// The most common tokens (identifiers, keywords, decimal integers, brackets,
// separators, "." and the operators) straight from the buffer into `token`, ending in
// the very state `scan` would leave: the same ring of read bytes, the same
// byte pushed back. Only where the byte after the token is in the buffer;
// false, with nothing consumed, when `scan` must run.
__attribute__((always_inline)) inline bool Lexer::scan_common(Token& token) {
    if (m_bufn > 1) return false;
    const char* cursor = m_src->cursor();
    const char* end = m_src->end();
    // A failed stream, or the end of the input: the byte-wise path decides.
    if (cursor == end) return false;
    // A pushed-back byte is the last one read from the buffer.
    const char* from = cursor - m_bufn;
    const Pos prev = m_pbuf[m_bufi];
    const char* q = from;
    int64_t line = prev.line;
    const char* line_start = nullptr;
    for (; q < end; ++q) {
        const char b = *q;
        if (b == ' ') continue;
        if (b == '\n') {
            ++line;
            line_start = q + 1;
        } else if (b != '\t' && b != '\r') {
            break;
        }
    }
    // The token and the byte after it must be in the buffer.
    if (end - q < 2) return false;
    const char c = *q;
    TokenType type;
    const char* last = q;  // the token's last byte
    bool push_back = false;  // the byte after the token was read and pushed back
    const uint8_t cls = byte_class(c);
    if (cls == CLASS_LETTER) {
        const char* r = q + 1;
        while (r < end && is_iden_char(*r)) ++r;
        if (r == end) return false;
        const auto size = static_cast<size_t>(r - q);
        if (size == 1 && c == 'c' && *r == '"') return false;
        const int k = KEYWORD_INDEX.find(q, size);
        if (k >= 0) {
            type = KEYWORDS[k].second;
            if (type == TokenType::BOOL) token.val.b = c == 't';
        } else {
            type = TokenType::IDEN;
        }
        token.str.append(q, size);
        last = r - 1;
        push_back = true;
    } else if (cls == CLASS_DIGIT) {
        // A plain decimal integer: digits, then a byte that is no digit,
        // letter or "." (`scan` reads that byte and pushes it back). A leading
        // zero followed by more digits is octal and goes the byte-wise way,
        // and so does a literal long enough to overflow.
        const char* r = q + 1;
        while (r < end && is_digit(*r)) ++r;
        const auto size = r - q;
        if (r == end || *r == '.' || byte_class(*r) == CLASS_LETTER || size > 18 || (c == '0' && size > 1)) {
            return false;
        }
        int64_t value = 0;
        for (const char* d = q; d < r; ++d) value = value * 10 + (*d - '0');
        type = TokenType::INT;
        token.val.i = value;
        m_tok.int_base = 10;
        last = r - 1;
        push_back = true;
    } else if (cls != 0) {
        return false;
    } else {
        const char n = q[1];
        switch (c) {
            case '(': type = TokenType::LPAREN; break;
            case ')': type = TokenType::RPAREN; break;
            case '{': type = TokenType::LBRACE; break;
            case '}': type = TokenType::RBRACE; break;
            case '[': type = TokenType::LBRACK; break;
            case ']': type = TokenType::RBRACK; break;
            case ';': type = TokenType::SEMICOLON; break;
            case ',': type = TokenType::COMMA; break;
            case ':': type = TokenType::COLON; break;
            case '.':
                // A plain member dot: `scan` peeks at the next byte (read and
                // pushed back) to rule out a number and "..".
                if (is_digit(n) || n == '.') return false;
                type = TokenType::DOT;
                push_back = true;
                break;
            // For operators `scan` looks at the next byte without reading it
            // unless it belongs to the token. Where a third byte could join,
            // it decides.
            case '=': type = n == '>' ? TokenType::ARROW : n == '=' ? TokenType::EQ : TokenType::ASS; break;
            case '+': type = n == '+' ? TokenType::INC : n == '=' ? TokenType::ADD_ASS : TokenType::ADD; break;
            case '-': type = n == '-' ? TokenType::DEC : n == '=' ? TokenType::SUB_ASS : TokenType::SUB; break;
            case '*': type = n == '=' ? TokenType::MUL_ASS : TokenType::MUL; break;
            case '%': type = n == '=' ? TokenType::MOD_ASS : TokenType::MOD; break;
            case '^': type = n == '=' ? TokenType::XOR_ASS : TokenType::XOR; break;
            case '!': type = n == '=' ? TokenType::NE : TokenType::LNOT; break;
            case '?': type = n == '.' ? TokenType::QUES_DOT : TokenType::QUES; break;
            case '<':
                if (n == '<') return false;
                type = n == '=' ? TokenType::LE : TokenType::LT;
                break;
            case '>':
                if (n == '>') return false;
                type = n == '=' ? TokenType::GE : TokenType::GT;
                break;
            case '&':
                if (n == '&') return false;
                type = n == '=' ? TokenType::AND_ASS : TokenType::AND;
                break;
            case '|':
                if (n == '|') return false;
                type = n == '=' ? TokenType::OR_ASS : TokenType::OR;
                break;
            default: return false;
        }
        // A two-byte operator takes the byte it looked at.
        if (token_bytes(type) == 2) last = q + 1;
    }
    // Positions as reading byte by byte gives them: a blank is one column, a
    // line break starts the count again, the token's bytes are ASCII.
    const int64_t first_col = line_start ? q - line_start + 1 : prev.col + (q - from) + 1;
    const int64_t first_offset = prev.offset + 1 + (q - from);
    token.type = type;
    token.pos = Pos{line, first_col, first_offset};
    const int64_t span = last - q;
    const Pos last_pos{line, first_col + span, first_offset + span};
    int64_t slot = (m_bufi + 1) & 3;
    m_buf[slot] = *last;
    m_pbuf[slot] = last_pos;
    m_bufi = slot;
    m_eof_read = false;
    if (push_back) {
        m_buf[(slot + 1) & 3] = last[1];
        m_pbuf[(slot + 1) & 3] = pos_after(last_pos, last[1]);
        m_bufn = 1;
        m_src->advance(static_cast<size_t>(last + 2 - cursor));
    } else {
        m_bufn = 0;
        m_src->advance(static_cast<size_t>(last + 1 - cursor));
    }
    return true;
}

void Lexer::tokenize() {
    // The same as appending a default token and scanning into it with
    // `next`: the text is scanned straight into the appended token instead
    // of into `m_tok` and then moved, and the other fields are copied over.
    struct TextTarget {
        std::string*& text;
        ~TextTarget() { text = nullptr; }
    } restore{m_text};
    auto& tokens = m_result->tokens;
    auto& braces = m_result->braces;
    // Positions in `braces` of the "{" still open, innermost last.
    std::vector<uint32_t> open;
    const bool record_braces = !m_braces_off && tokens.size() < BracePair::UNCLOSED;
    while (!m_eof) {
        const size_t index = tokens.size();
        Token& token = tokens.emplace_back();
        if (!scan_common(token)) {
            m_text = &token.str;
            m_tok.type = TokenType::END;
            m_tok.val.i = 0;
            scan();
            token.val = m_tok.val;
            token.type = m_tok.type;
            token.pos = m_tok.pos;
        }
        // Whatever base the last number had, as a token scanned by `next`.
        token.int_base = m_tok.int_base;
        if (record_braces) {
            if (token.type == TokenType::LBRACE) {
                open.push_back(static_cast<uint32_t>(braces.size()));
                braces.push_back(BracePair{static_cast<uint32_t>(index), BracePair::UNCLOSED});
            } else if (token.type == TokenType::RBRACE && !open.empty()) {
                braces[open.back()].close = static_cast<uint32_t>(index);
                open.pop_back();
            }
        }
    }
    // Past the range of the indexes the table cannot describe the tokens.
    if (tokens.size() >= BracePair::UNCLOSED) braces.clear();
    m_result->end_of_input = pos();
}

void Lexer::next(Token& token) {
    // Tokens scanned one at a time are placed by the caller, so the brace
    // table would no longer match the token list.
    m_braces_off = true;
    m_result->braces.clear();
    m_tok.type = TokenType::END;
    m_tok.val.i = 0;
    m_tok.str.clear();
    scan();
    token = std::move(m_tok);
}

TokenType Lexer::previous_token_type() const {
    // The token being scanned is already the last one of the result (appended
    // by `tokenize`, or by the caller of `next`).
    const auto& tokens = m_result->tokens;
    if (tokens.size() < 2) return TokenType::END;
    return tokens[tokens.size() - 2].type;
}

void Lexer::read_line_comment(std::string text, Pos pos) {
    // The rest of the line in bulk, found with the library's byte search: the
    // same as read_run with a stop at a newline or a NUL byte.
    if (m_bufn == 0) {
        const char* begin = m_src->cursor();
        const char* stop = m_src->end();
        if (const void* newline = std::memchr(begin, '\n', static_cast<size_t>(stop - begin))) {
            stop = static_cast<const char*>(newline);
        }
        if (const void* nul = std::memchr(begin, '\0', static_cast<size_t>(stop - begin))) {
            stop = static_cast<const char*>(nul);
        }
        if (stop != begin) {
            const auto n = static_cast<int64_t>(stop - begin);
            int64_t columns = 0;
            for (const char* q = begin; q < stop; ++q) columns += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
            Pos p = m_pbuf[m_bufi];
            p.col += columns;
            p.offset += n;
            text.append(begin, static_cast<size_t>(n));
            m_src->advance(static_cast<size_t>(n));
            m_bufi = (m_bufi + 1) & 3;
            m_buf[m_bufi] = stop[-1];
            m_pbuf[m_bufi] = p;
            m_eof_read = false;
        }
    }
    for (;;) {
        char c = read();
        if (m_eof_read || c == '\n' || c == '\0') break;
        text += c;
    }
    m_result->comments.add(Comment{std::move(text), pos});
}

void Lexer::read_block_comment(Pos pos) {
    std::string text = "/*";
    for (;;) {
        char c = read();
        if (m_eof_read) {
            error(errors::EOF_IN_COMMENT, this->pos());
            return;
        }
        text += c;
        if (c == '*') {
            while (read_expect('*')) text += '*';
            if (read_expect('/')) {
                text += '/';
                m_result->comments.add(Comment{std::move(text), pos});
                return;
            }
        }
    }
}

// The common case of `scan`'s start, straight from the buffer: nothing is
// pushed back, or only the byte after an identifier or number of an input
// that goes on, and a character follows the blanks. The ring ends as reading
// byte by byte leaves it (the last blank, then `c`), and the token's position
// is set. False, with nothing consumed, when the byte-wise path must run.
__attribute__((always_inline)) inline bool Lexer::read_token_start(char& c) {
    int64_t slot = m_bufi;
    if (m_bufn != 0) {
        if (m_bufn != 1 || m_eof) return false;
        const int64_t pushed = (m_bufi + 1) & 3;
        const char b = m_buf[pushed];
        if (b != ' ' && b != '\t' && b != '\n' && b != '\r') {
            // The pushed-back byte starts the token.
            m_bufn = 0;
            m_bufi = pushed;
            m_eof_read = false;
            c = b;
            m_tok.pos = m_pbuf[pushed];
            return true;
        }
        // A blank: the run of blanks goes on in the buffer after it.
        slot = pushed;
    }
    const char* begin = m_src->cursor();
    const char* end = m_src->end();
    const char* q = begin;
    Pos p = m_pbuf[slot];
    // Every blank is one column; a newline starts the count again.
    const char* line_start = nullptr;
    for (; q < end; ++q) {
        const char b = *q;
        if (b == ' ') continue;
        if (b == '\n') {
            ++p.line;
            line_start = q + 1;
        } else if (b != '\t' && b != '\r') {
            break;
        }
    }
    if (q == end) return false;
    if (q != begin) {
        p.col = line_start ? q - line_start : p.col + (q - begin);
        p.offset += q - begin;
        slot = (slot + 1) & 3;
        m_buf[slot] = q[-1];
        m_pbuf[slot] = p;
    }
    c = *q;
    ++p.offset;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++p.col;
    slot = (slot + 1) & 3;
    m_buf[slot] = c;
    m_pbuf[slot] = p;
    m_bufi = slot;
    m_bufn = 0;
    m_src->advance(static_cast<size_t>(q + 1 - begin));
    m_eof_read = false;
    m_tok.pos = p;
    return true;
}

void Lexer::scan() {
    for (;;) {
        auto is_blank = [](char b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; };
        char c;
        if (!read_token_start(c)) {
            do {
                // In bulk whenever nothing is pushed back.
                read_run(is_blank, nullptr);
                c = read();
            } while (is_blank(c));
            m_tok.pos = pos();
        }

        if (is_letter(c)) return read_iden(c);
        if (is_non_ascii(c)) {
            read_utf8_codepoint(c);
            error(errors::UNEXPECTED_NON_ASCII, pos());
            return;
        }
        if (m_eof_read) return;
        if (is_digit(c)) return read_number(c);

        switch (c) {
            case '.': {
                char n = peek();
                if (is_digit(n) && !m_eof) {
                    TokenType prev = previous_token_type();
                    if (prev == TokenType::RPAREN || prev == TokenType::RBRACK || prev == TokenType::IDEN ||
                        prev == TokenType::INT) {
                        m_tok.type = TokenType::DOT;
                    } else {
                        read_number('.');
                    }
                } else if (read_expect('.')) {
                    m_tok.type = read_rep('.', TokenType::ELLIPSIS, TokenType::DOT_DOT);
                } else {
                    m_tok.type = TokenType::DOT;
                }
                return;
            }
            case '"': return read_string();
            case '`': return read_raw_string();
            case '\'': {
                char f = read();
                bool f_eof = m_eof_read;
                if (!f_eof && is_letter(f)) {
                    char g = read();
                    bool lifetime = m_eof_read || g != '\'';
                    unread();
                    unread();
                    if (lifetime) return read_lifetime();
                    return read_rune();
                }
                unread();
                return read_rune();
            }
            case '#': read_line_comment("#", m_tok.pos); continue;
            case '/':
                if (read_expect('/')) {
                    read_line_comment("//", pos());
                    continue;
                }
                if (read_expect('*')) {
                    read_block_comment(pos());
                    if (m_eof) return;
                    continue;
                }
                m_tok.type = read_rep('=', TokenType::DIV_ASS, TokenType::DIV);
                return;
            case ':': m_tok.type = TokenType::COLON; return;
            case ';': m_tok.type = TokenType::SEMICOLON; return;
            case ',': m_tok.type = TokenType::COMMA; return;
            case '(': m_tok.type = TokenType::LPAREN; return;
            case ')': m_tok.type = TokenType::RPAREN; return;
            case '[': m_tok.type = TokenType::LBRACK; return;
            case ']': m_tok.type = TokenType::RBRACK; return;
            case '{': m_tok.type = TokenType::LBRACE; return;
            case '}': m_tok.type = TokenType::RBRACE; return;
            case '@': m_tok.type = TokenType::AT; return;
            case '~': m_tok.type = TokenType::NOT; return;
            case '?': m_tok.type = read_rep('.', TokenType::QUES_DOT, TokenType::QUES); return;
            case '+':
                m_tok.type = read_expect('+') ? TokenType::INC : read_rep('=', TokenType::ADD_ASS, TokenType::ADD);
                return;
            case '-':
                m_tok.type = read_expect('-') ? TokenType::DEC : read_rep('=', TokenType::SUB_ASS, TokenType::SUB);
                return;
            case '*': m_tok.type = read_rep('=', TokenType::MUL_ASS, TokenType::MUL); return;
            case '%': m_tok.type = read_rep('=', TokenType::MOD_ASS, TokenType::MOD); return;
            case '^': m_tok.type = read_rep('=', TokenType::XOR_ASS, TokenType::XOR); return;
            case '!': m_tok.type = read_rep('=', TokenType::NE, TokenType::LNOT); return;
            case '=':
                m_tok.type = read_expect('>') ? TokenType::ARROW : read_rep('=', TokenType::EQ, TokenType::ASS);
                return;
            case '<':
                if (read_expect('<')) {
                    m_tok.type = read_rep('=', TokenType::LSHIFT_ASS, TokenType::LSHIFT);
                } else {
                    m_tok.type = read_rep('=', TokenType::LE, TokenType::LT);
                }
                return;
            case '>':
                if (read_expect('>')) {
                    if (read_expect('=')) {
                        m_tok.type = TokenType::RSHIFT_ASS;
                    } else {
                        // The parser joins two GT where it needs a shift.
                        unread();
                        m_tok.type = TokenType::GT;
                    }
                } else {
                    m_tok.type = read_rep('=', TokenType::GE, TokenType::GT);
                }
                return;
            case '&':
                m_tok.type = read_rep('&', TokenType::LAND, TokenType::AND);
                if (read_expect('=')) m_tok.type = TokenType::AND_ASS;
                return;
            case '|':
                m_tok.type = read_rep('|', TokenType::LOR, TokenType::OR);
                if (read_expect('=')) m_tok.type = TokenType::OR_ASS;
                return;
            default:
                error(fmt::format(errors::UNEXPECTED_CHARACTER, c), m_tok.pos);
                return;
        }
    }
}

void Lexer::read_iden(char first) {
    std::string& text = token_text();
    const char* cursor = m_src->cursor();
    const char* end = m_src->end();
    // With nothing pushed back, `first` is the byte just before the cursor,
    // and an identifier is plain ASCII on one line: the whole run is taken
    // straight from the buffer, and the byte after it is read and pushed back
    // just as the byte-wise path does (once read, it is delivered even if
    // the stream fails after). At the end of the input that path meets the
    // end as before.
    if (m_bufn == 0 && cursor < end && cursor[-1] == first) {
        const char* q = cursor;
        while (q < end && is_iden_char(*q)) ++q;
        if (q < end) {
            const auto n = static_cast<int64_t>(q - cursor);
            text.append(cursor - 1, static_cast<size_t>(n + 1));
            m_src->advance(static_cast<size_t>(n + 1));
            Pos p = m_pbuf[m_bufi];
            if (n > 0) {
                p.col += n;
                p.offset += n;
                m_bufi = (m_bufi + 1) & 3;
                m_buf[m_bufi] = q[-1];
                m_pbuf[m_bufi] = p;
            }
            const int next = static_cast<int>((m_bufi + 1) & 3);
            m_buf[next] = *q;
            m_pbuf[next] = pos_after(p, *q);
            m_bufn = 1;
            m_eof_read = false;
            return finish_iden(cursor - 1, static_cast<size_t>(n + 1));
        }
    }
    text += first;
    read_run([](char b) { return is_iden_char(b); }, &text);
    for (;;) {
        char c = read();
        if (m_eof_read || !is_iden_char(c)) {
            unread();
            break;
        }
        text += c;
    }
    finish_iden(text.data(), text.size());
}

void Lexer::finish_iden(const char* text, size_t size) {
    if (size == 1 && text[0] == 'c') {
        if (read_expect('"')) {
            token_text().clear();
            return read_c_string();
        }
    }
    if (int k = KEYWORD_INDEX.find(text, size); k >= 0) {
        m_tok.type = KEYWORDS[k].second;
        if (m_tok.type == TokenType::BOOL) m_tok.val.b = std::string_view(text, size) == "true";
        return;
    }
    m_tok.type = TokenType::IDEN;
}

void Lexer::convert_number(const std::string& text, int base, bool is_float, Pos pos) {
    if (is_float) {
        double value = parse_double(text);
        if (std::isinf(value) && value > 0) error(fmt::format(errors::FLOAT_TOO_LARGE, excerpt_for_message(text)), pos);
        m_tok.type = TokenType::FLOAT;
        m_tok.val.d = value;
        return;
    }
    uint64_t value;
    if (!parse_unsigned(text, base, value)) {
        error(fmt::format(errors::INT_TOO_LARGE, excerpt_for_message(text)), pos);
        value = UINT64_MAX;
    }
    m_tok.type = TokenType::INT;
    m_tok.val.i = static_cast<int64_t>(value);
    m_tok.int_base = static_cast<uint8_t>(base);
}

void Lexer::read_number(char first) {
    std::string& text = new_buf(32);
    const Pos start = m_tok.pos;
    int base = 10;
    bool is_float = false;
    char bad_octal = 0;
    char ch = 0;
    bool in_fraction = false;

    if (first == '.') {
        in_fraction = true;
    } else if (first == '0') {
        text += '0';
        ch = read();
        if (!m_eof_read && (ch == 'x' || ch == 'X')) {
            size_t digits = 0;
            for (;;) {
                ch = read();
                if (m_eof_read || hex_value(ch) < 0) break;
                text += ch;
                ++digits;
            }
            if (digits == 0) {
                error(errors::MALFORMED_HEX, start);
                return;
            }
            unread();
            return convert_number(text, 16, false, start);
        }
        if (!m_eof_read && (ch == 'b' || ch == 'B')) {
            for (;;) {
                ch = read();
                if (m_eof_read || (ch != '0' && ch != '1')) break;
                text += ch;
            }
            if (m_revision == Revision::Later && !m_eof_read && ch >= '2' && ch <= '9') {
                error(fmt::format(errors::INVALID_BINARY_DIGIT, ch), pos());
                return;
            }
            unread();
            return convert_number(text, 2, false, start);
        }
        if (!m_eof_read && is_digit(ch)) {
            base = 8;
            for (;;) {
                if (!bad_octal && (ch == '8' || ch == '9')) bad_octal = ch;
                text += ch;
                ch = read();
                if (m_eof_read || !is_digit(ch)) break;
            }
        }
        // Otherwise "0" stands alone and goes through the same suffix step
        // as any other literal, so trailing letters are reported.
    } else {
        text += first;
        for (;;) {
            ch = read();
            if (m_eof_read || !is_digit(ch)) break;
            text += ch;
        }
    }

    if (!in_fraction && ch == '.' && !m_eof_read) in_fraction = true;

    if (in_fraction) {
        // The '.' has been read.
        if (previous_token_type() == TokenType::DOT || peek() == '.') {
            unread();
            goto finish_integer;
        }
        text += '.';
        for (;;) {
            ch = read();
            if (m_eof_read || !is_digit(ch)) break;
            text += ch;
        }
        is_float = true;
    }

    if (!m_eof_read && (ch == 'e' || ch == 'E')) {
        text += ch;
        ch = read();
        if (!m_eof_read && (ch == '+' || ch == '-')) {
            text += ch;
            ch = read();
        }
        if (m_eof_read || !is_digit(ch)) {
            error(errors::MALFORMED_EXPONENT, pos());
            return;
        }
        while (!m_eof_read && is_digit(ch)) {
            text += ch;
            ch = read();
        }
        is_float = true;
    }

    if (!m_eof_read && is_letter(ch)) {
        error(fmt::format(errors::INVALID_LITERAL_OPERATOR, ch), pos());
        return;
    }
    unread();

finish_integer:
    if (is_float) return convert_number(text, 10, true, start);
    if (bad_octal) {
        error(fmt::format(errors::INVALID_OCTAL_DIGIT, bad_octal), pos());
        return;
    }
    convert_number(text, base, false, start);
}

bool Lexer::read_char(char quote, std::string& out) {
    for (;;) {
        char c = read();
        if (m_eof_read) {
            error(errors::EOF_IN_STRING, pos());
            unread();
            return false;
        }
        if (c == '\n') {
            error(errors::NEWLINE_IN_STRING, pos());
            unread();
            return false;
        }
        if (c == quote) return false;
        if (c != '\\') {
            out += c;
            return true;
        }
        char d = read();
        switch (d) {
            case '\n': continue;
            case '\r': read_expect('\n'); continue;
            case 'a': out += '\a'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'v': out += '\v'; return true;
            case '\\': out += '\\'; return true;
            case 'x': out += static_cast<char>(read_hex_char(2)); return true;
            case 'u': append_utf8(out, read_unicode_char(4)); return true;
            case 'U': append_utf8(out, read_unicode_char(8)); return true;
            default: break;
        }
        if (d == quote && !m_eof_read) {
            out += quote;
            return true;
        }
        if (is_octal(d) && !m_eof_read) {
            const Pos first_digit = pos();
            uint32_t value = static_cast<uint32_t>(d - '0');
            for (int i = 0; i < 2; ++i) {
                char o = read();
                if (m_eof_read || !is_octal(o)) {
                    error(fmt::format(errors::NON_OCTAL_ESCAPE, o), pos());
                    unread();
                    return false;
                }
                value = value * 8 + static_cast<uint32_t>(o - '0');
            }
            if (value > 255) {
                error(fmt::format(errors::OCTAL_ESCAPE_TOO_LARGE, value), first_digit);
                return false;
            }
            out += static_cast<char>(value);
            return true;
        }
        error(fmt::format(errors::UNKNOWN_ESCAPE, d), pos());
        return false;
    }
}

void Lexer::read_quoted(std::string& text) {
    // Runs of plain characters in bulk: read_char would append each as it is.
    auto plain = [](char b) { return b != '"' && b != '\\' && b != '\n'; };
    do {
        read_run(plain, &text);
    } while (read_char('"', text));
}

void Lexer::read_string() {
    read_quoted(token_text());
    m_tok.type = TokenType::STRING;
}

void Lexer::read_c_string() {
    read_quoted(token_text());
    m_tok.type = TokenType::C_STRING;
}

void Lexer::read_raw_string() {
    std::string& text = token_text();
    for (;;) {
        char c = read();
        if (m_eof_read) {
            error(errors::EOF_IN_STRING, pos());
            break;
        }
        if (c == '`') break;
        if (c != '\r') text += c;
    }
    m_tok.type = TokenType::STRING;
}

uint32_t Lexer::read_hex_char(int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        char c = read();
        int digit = m_eof_read ? -1 : hex_value(c);
        if (digit < 0) {
            error(fmt::format(errors::NON_HEX_ESCAPE, c), pos());
            unread();
            return value;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

uint32_t Lexer::read_unicode_char(int n) {
    const Pos at = pos();
    uint32_t value = read_hex_char(n);
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        error(fmt::format(errors::INVALID_ESCAPE_CODE_POINT, value), at);
        return 0;
    }
    return value;
}

uint32_t Lexer::read_utf8_codepoint(char first) {
    auto lead = static_cast<unsigned char>(first);
    int extra;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        error(fmt::format(errors::INVALID_UTF8_START, static_cast<unsigned>(lead)), pos());
        return 0;
    }
    for (int i = 0; i < extra; ++i) {
        char c = read();
        if (m_eof_read || (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            error(errors::INVALID_UTF8_CONTINUATION, pos());
            unread();
            return 0;
        }
        value = (value << 6) | (static_cast<unsigned char>(c) & 0x3F);
    }
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        error(fmt::format(errors::INVALID_CODE_POINT, value), pos());
        return 0;
    }
    if ((extra == 1 && value < 0x80) || (extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000)) {
        error(fmt::format(errors::OVERLONG_UTF8, value), pos());
        return 0;
    }
    return value;
}

void Lexer::read_rune() {
    m_tok.type = TokenType::CHAR;
    m_tok.val.i = 0;
    char ch = read();
    if (m_eof_read || ch == '\'') {
        error(errors::EMPTY_CHAR_LITERAL, pos());
        return;
    }
    uint32_t value;
    if (ch == '\\') {
        char d = read();
        switch (m_eof_read ? '\0' : d) {
            case '\'': value = 39; break;
            case '\\': value = 92; break;
            case 'a': value = 7; break;
            case 'b': value = 8; break;
            case 'f': value = 12; break;
            case 'n': value = 10; break;
            case 'r': value = 13; break;
            case 't': value = 9; break;
            case 'v': value = 11; break;
            case 'x': value = read_hex_char(2); break;
            case 'u': value = read_hex_char(4); break;
            case 'U': value = read_hex_char(8); break;
            default:
                if (!m_eof_read && is_octal(d)) {
                    value = static_cast<uint32_t>(d - '0');
                    for (int i = 0; i < 2; ++i) {
                        char o = read();
                        if (m_eof_read || !is_octal(o)) {
                            error(fmt::format(errors::NON_OCTAL_ESCAPE, o), pos());
                            unread();
                            break;
                        }
                        value = value * 8 + static_cast<uint32_t>(o - '0');
                    }
                } else {
                    error(fmt::format(errors::UNKNOWN_CHAR_ESCAPE, d), pos());
                    value = static_cast<unsigned char>(d);
                }
                break;
        }
    } else if (is_non_ascii(ch)) {
        value = read_utf8_codepoint(ch);
    } else {
        value = static_cast<unsigned char>(ch);
    }
    char close = read();
    if (m_eof_read || close != '\'') {
        error(errors::MISSING_CLOSING_QUOTE, pos());
        unread();
    }
    m_tok.val.i = value;
}

void Lexer::read_lifetime() {
    std::string& text = token_text();
    for (;;) {
        char c = read();
        if (m_eof_read || !is_iden_char(c)) {
            unread();
            break;
        }
        text += c;
    }
    m_tok.type = TokenType::LIFETIME;
}

}  // namespace zk
