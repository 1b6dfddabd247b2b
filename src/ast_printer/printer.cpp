// Printer state, output, measuring and the placement of source comments.

#include "ast_printer/printer.h"

#include <algorithm>
#include <cstdio>

#include "include/enum.h"
#include "util/panic.h"

namespace zk {

using ast::Node;
using ast::NodeType;

// ---- Entry points ----------------------------------------------------------

std::string AstPrinter::format_to_string() {
    std::string buffer;
    buffer.reserve(500);
    // While this pointer is set, emit appends to the local string instead of writing to stdout. It
    // is cleared before returning because the string's lifetime ends with this call, and a later
    // print_ast on the same printer must go to stdout again.
    m_buffer = &buffer;
    print_ast();
    m_buffer = nullptr;
    return buffer;
}

// Invalidation happens only for a cache this printer created itself. The short-lived printers made
// by format_node_to_string borrow m_cache without owning it, so they leave the entries of the
// printer that called them valid.
void AstPrinter::print_ast() {
    // A printer that owns its cache may be reused on a changed tree.
    if (m_own_cache) m_own_cache->invalidate();
    print_node(m_root);
}

// Prints a subtree through a separate printer, so this printer's buffer, column, indentation and
// comment position stay untouched. The new printer receives the node, the revision and the cache,
// but no comment list. Sharing the cache lets measurements made during the nested print be reused
// here.
std::string AstPrinter::format_node_to_string(Node* node) {
    if (!node) return {};
    if (!m_cache) {
        m_own_cache = std::make_unique<PrinterMeasureCache>();
        m_cache = m_own_cache.get();
    }
    AstPrinter printer(node, m_revision);
    printer.m_cache = m_cache;
    return printer.format_to_string();
}

// Measures by printing the node to a string and remembering the result per node. The width is the
// byte count of the whole text, newlines included, so for multiline text it is not the length of
// the longest line: "a + b" gives 5 and false, while "{\n}" gives 3 and true.
AstPrinter::Measure AstPrinter::measure(Node* node) {
    if (!node) return {};
    if (!m_cache) {
        m_own_cache = std::make_unique<PrinterMeasureCache>();
        m_cache = m_own_cache.get();
    }
    if (const PrinterMeasureCache::Entry* entry = m_cache->entries.get(node)) {
        // An entry from another epoch is ignored, not erased. The node is printed again and the
        // entry overwritten below.
        if (entry->epoch == m_cache->epoch) return {entry->width, entry->multiline};
    }
    const std::string text = format_node_to_string(node);
    Measure result{static_cast<int>(text.size()), text.find('\n') != std::string::npos};
    // Stored under the epoch current now: the text reflects the tree as it
    // stands after any switch made while printing it was restored.
    m_cache->entries[node] = PrinterMeasureCache::Entry{m_cache->epoch, result.width, result.multiline};
    return result;
}

void print_ast(Node* root, Revision revision) {
    AstPrinter printer(root, revision);
    printer.print_ast();
    // stdout is buffered by the C library, so flushing here hands over the whole text before the
    // caller goes on.
    std::fflush(stdout);
}

std::string format_node_to_string(Node* node, Revision revision) {
    if (!node) return {};
    AstPrinter printer(node, revision);
    return printer.format_to_string();
}

// ---- Output ----------------------------------------------------------------

void AstPrinter::emit(std::string_view text) {
    if (text.empty()) return;
    if (m_buffer) {
        m_buffer->append(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // The column counts bytes since the last newline.
    const size_t newline = text.rfind('\n');
    // A newline ends the line whose indentation was written ahead of time, so the next
    // print_indent must write its own again.
    if (newline != std::string_view::npos) m_line_indented = false;
    if (newline == std::string_view::npos) {
        m_current_column += static_cast<int>(text.size());
    } else {
        // Only the text after the last newline counts: for "ab\ncd" the size is 5 and the newline
        // index 2, which leaves column 2.
        m_current_column = static_cast<int>(text.size() - newline - 1);
    }
}

void AstPrinter::print_indent(int level) {
    // flush_comments_before has already indented this line for a comment that leads it. The flag
    // is used up here, so the token after the comment does not get a second indentation.
    if (m_line_indented) {
        m_line_indented = false;
        return;
    }
    static constexpr std::string_view SPACES = "                                ";  // 8 levels
    int spaces = level * 4;
    // Deep levels are written in pieces of at most 32 spaces: level 10 needs 40, emitted as 32 and
    // then 8. A level of zero or below writes nothing.
    while (spaces > 0) {
        const int n = spaces < static_cast<int>(SPACES.size()) ? spaces : static_cast<int>(SPACES.size());
        emit(SPACES.substr(0, static_cast<size_t>(n)));
        spaces -= n;
    }
}

Token* AstPrinter::first_token(const Node* node) {
    if (!node) return nullptr;
    return node->start_token ? node->start_token : node->token;
}

Token* AstPrinter::last_token(const Node* node) {
    if (!node) return nullptr;
    return node->end_token ? node->end_token : node->token;
}

// Returns -1 when no position is known; has_blank_line_between relies on that to report no blank
// line.
int64_t AstPrinter::end_line(const Node* node) {
    if (!node) return -1;
    if (node->end_token) return node->end_token->pos.line;
    if (node->type == NodeType::ImportDecl || node->type == NodeType::ExportDecl) {
        // An import has no end token and may span many lines (a wrapped
        // symbol list): it ends with its path, its alias or its last
        // symbol, whichever comes last.
        const ast::ImportDecl* decl = node->data.import_decl;
        int64_t line = node->token ? node->token->pos.line : -1;
        auto take = [&line](const Token* token) {
            if (token) line = std::max<int64_t>(line, token->pos.line);
        };
        take(decl->path);
        take(decl->alias);
        take(decl->match_all);
        if (!decl->symbols.empty()) {
            const Node* symbol = decl->symbols.last();
            take(symbol->token);
            take(symbol->data.import_symbol->name);
            take(symbol->data.import_symbol->alias);
        }
        return line;
    }
    if (node->token) return node->token->pos.line;
    if (node->start_token) return node->start_token->pos.line;
    return -1;
}

std::string get_sigil_symbol(ast::SigilKind sigil) {
    switch (sigil) {
        case ast::SigilKind::Pointer: return "*";
        case ast::SigilKind::Reference: return "&";
        case ast::SigilKind::Optional: return "?";
        case ast::SigilKind::MutRef: return "&mut";
        case ast::SigilKind::Move: return "&move";
        case ast::SigilKind::FixedArray:
        // These two kinds yield an empty string instead of reaching the panic below, so a caller
        // can append the result without treating them apart.
        case ast::SigilKind::Span: return {};
        default: break;
    }
    panic("unknown sigil {}", PRINT_ENUM(sigil));
}

// ---- Comments --------------------------------------------------------------

void AstPrinter::flush_comments_before(const Pos& pos) {
    if (!m_comments) return;
    bool emitted_own_line = false;
    int64_t last_own_line = -1;
    while (m_comment_idx < m_comments->size() && (*m_comments)[m_comment_idx].pos.offset < pos.offset) {
        const Comment& comment = (*m_comments)[m_comment_idx];
        if (comment.pos.line == pos.line) {
            // Leading the token's line: after the blank line the source had
            // above it, and indented as the token would have been.
            if (emitted_own_line && comment.pos.line - last_own_line > 1) emit("\n");
            emitted_own_line = false;
            // Only the first comment on an output line is indented. After it the column is no
            // longer 0, so a second one follows directly behind the space.
            if (m_current_column == 0) {
                print_indent(m_indent);
                m_line_indented = true;
            }
            emit(comment.text);
            emit(" ");
        } else {
            // Any run of blank source lines between comments becomes one.
            if (emitted_own_line && comment.pos.line - last_own_line > 1) emit("\n");
            print_indent(m_indent);
            emit(comment.text);
            emit("\n");
            emitted_own_line = true;
            last_own_line = comment.pos.line;
        }
        ++m_comment_idx;
    }
    // Keeps the blank line the source had between the last own-line comment and the token.
    // has_blank_line_between cannot see this gap, as it measures only up to the first pending
    // comment.
    if (emitted_own_line && pos.line - last_own_line > 1) emit("\n");
}

// Appends pending comments that share the line of the node's last token. It writes no newline, so
// it has to run before the caller ends the line. If the next pending comment is on another line,
// nothing is printed, even when a later one would match.
void AstPrinter::flush_trailing_comment(const Node* node) {
    if (!m_comments || !node) return;
    const Token* last = last_token(node);
    if (!last) return;
    while (m_comment_idx < m_comments->size() && (*m_comments)[m_comment_idx].pos.line == last->pos.line) {
        emit(" ");
        emit((*m_comments)[m_comment_idx].text);
        ++m_comment_idx;
    }
}

// Tells whether a pending comment starts strictly between the node's first and last token. It only
// looks ahead and does not advance m_comment_idx, so the comment is still there to be printed.
// Comments already flushed are not counted.
bool AstPrinter::holds_comment(const Node* node) const {
    if (!m_comments || !node) return false;
    const Token* first = first_token(node);
    const Token* last = last_token(node);
    if (!first || !last) return false;
    for (size_t i = m_comment_idx; i < m_comments->size(); ++i) {
        const int64_t offset = (*m_comments)[i].pos.offset;
        if (offset >= last->pos.offset) break;
        if (offset > first->pos.offset) return true;
    }
    return false;
}

bool AstPrinter::has_blank_line_between(const Node* prev, const Node* next) const {
    const int64_t prev_end = end_line(prev);
    if (!next) return false;
    int64_t start_line = -1;
    const Token* next_first = first_token(next);
    if (m_comments && m_comment_idx < m_comments->size() && next_first && next_first->pos.line >= 0 &&
        (*m_comments)[m_comment_idx].pos.line >= 0 &&
        (*m_comments)[m_comment_idx].pos.line < next_first->pos.line) {
        start_line = (*m_comments)[m_comment_idx].pos.line;
    } else if (next->start_token) {
        start_line = next->start_token->pos.line;
    } else if (next->token) {
        start_line = next->token->pos.line;
    } else {
        return false;
    }
    return prev_end >= 0 && start_line >= 0 && start_line - prev_end > 1;
}

// ---- Free predicates -------------------------------------------------------

bool is_value_context(const Node* node) {
    const Node* current = node;
    while (current) {
        const Node* parent = current->parent;
        if (!parent) return false;
        switch (parent->type) {
            case NodeType::Block:
                return parent->data.block->return_expr == current || parent->data.block->is_arrow;
            case NodeType::IfExpr: {
                const ast::IfExpr* if_expr = parent->data.if_expr;
                if (current == if_expr->then_block || current == if_expr->else_node) {
                    current = parent;
                    continue;
                }
                // Neither branch matched, so the node is another child of the if, such as its
                // condition, whose value is used whatever happens to the if itself.
                return true;
            }
            case NodeType::CaseExpr:
                current = parent;
                continue;
            case NodeType::ReturnStmt:
            case NodeType::BinOpExpr:
            case NodeType::UnaryOpExpr:
            case NodeType::FnCallExpr:
            case NodeType::ConstructExpr:
            case NodeType::ParenExpr:
            case NodeType::SubtypeExpr:
            case NodeType::IndexExpr:
            case NodeType::SliceExpr:
            case NodeType::RangeExpr:
            case NodeType::CastExpr:
            case NodeType::PrefixExpr:
            case NodeType::AwaitExpr:
            case NodeType::SwitchExpr:
            case NodeType::FieldInitExpr:
            case NodeType::ThrowStmt:
            case NodeType::TupleExpr:
                return true;
            default:
                return false;
        }
    }
    return false;
}

bool node_spells_name(const Node* node, std::string_view name) {
    if (!node) return false;
    if (node->name == name) return true;
    return node->token && node->token->get_name() == name;
}

// ---- Literal spelling ------------------------------------------------------

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Takes an unsigned byte so that the shift gives an index from 0 to 15; a negative char would
// index outside the table. Two digits are written in every case, so 7 becomes \x07.
void append_hex_escape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0xF];
}

void append_code_point_escape(std::string& out, uint32_t cp) {
    if (cp <= 0xFFFF) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += HEX[(cp >> shift) & 0xF];
    } else {
        out += "\\U";
        for (int shift = 28; shift >= 0; shift -= 4) out += HEX[(cp >> shift) & 0xF];
    }
}

// Length of the valid UTF-8 sequence starting at `i` (its code point in
// `cp`), or 0 when the bytes there do not form one.
size_t utf8_sequence(const std::string& text, size_t i, uint32_t& cp) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t min = 0;
    // The lead byte ranges leave out C0 and C1, which could only start overlong forms, and F5 and
    // up, which would exceed 0x10FFFF. Continuation bytes are not valid leads either.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop so that a sequence cut off at the end of the text is not read past
    // its last byte.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. cp is
        // changed even when a later check fails, so callers must look at the returned length
        // first.
        cp = (cp << 6) | (b & 0x3F);
    }
    // The minimum rejects longer spellings of small values, such as E0 80 80 for zero. The last
    // test rejects surrogates: ED A0 80 decodes to 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool is_c1_control(uint32_t cp) { return cp >= 0x80 && cp <= 0x9F; }

// Escapes the content only; spell_literal_token adds the quotes. A single quote stays bare because
// the delimiter is a double quote.
std::string spell_string_body(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size();) {
        // The unsigned cast matters where char is signed: bytes from 0x80 up would be negative and
        // pass the ASCII test below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '\a': out += "\\a"; break;
                case '\b': out += "\\b"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\v': out += "\\v"; break;
                case '\f': out += "\\f"; break;
                case '\r': out += "\\r"; break;
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        append_hex_escape(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
                    break;
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t length = utf8_sequence(text, i, cp);
        if (length == 0) {
            // A lone byte from a "\x" escape: raw it would not be UTF-8.
            append_hex_escape(out, c);
            // Advances by a single byte, so whatever follows is examined afresh: FF 41 becomes
            // \xff followed by a plain A.
            ++i;
        } else if (is_c1_control(cp)) {
            append_code_point_escape(out, cp);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

// Works on one code point, not on bytes, and adds the single quotes itself. Here the single quote
// (39) needs the escape and the double quote does not.
std::string spell_char(uint32_t cp) {
    std::string out = "'";
    switch (cp) {
        case 7: out += "\\a"; break;
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 11: out += "\\v"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case 39: out += "\\'"; break;
        case 92: out += "\\\\"; break;
        default:
            if (cp < 0x20 || cp == 0x7F) {
                append_hex_escape(out, static_cast<unsigned char>(cp));
            } else if (cp < 0x80) {
                out += static_cast<char>(cp);
            } else if (is_c1_control(cp) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                append_code_point_escape(out, cp);
            } else {
                append_utf8(out, cp);
            }
            break;
    }
    out += '\'';
    return out;
}

}  // namespace

std::string spell_literal_token(const Token* token) {
    if (!token) return {};
    switch (token->type) {
        case TokenType::STRING: return "\"" + spell_string_body(token->str) + "\"";
        case TokenType::C_STRING: return "c\"" + spell_string_body(token->str) + "\"";
        case TokenType::CHAR: return spell_char(static_cast<uint32_t>(token->val.i));
        case TokenType::INT:
            // A decimal literal above the signed 64-bit range is held with
            // all its bits; the token's own spelling shows it as a negative
            // number, which would change the program when printed back.
            if (token->int_base != 2 && token->int_base != 8 && token->int_base != 16) {
                // Reinterpreting the bits as unsigned restores the value: 18446744073709551615 is
                // held as -1 and prints as written. Bases 2, 8 and 16 keep the token's own
                // spelling.
                return std::to_string(static_cast<uint64_t>(token->val.i));
            }
            return token->to_string();
        default: return token->to_string();
    }
}

}  // namespace zk
