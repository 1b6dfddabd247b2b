// A look at a header's text before libclang parses it: how much its
// expressions weigh once their macros are expanded.

#include "c_importer/header_scan.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "c_importer/header_source.h"
#include "errors/messages.h"

namespace zk {

namespace {

constexpr size_t kCap = kMaxCExpressionOperators + 1;

size_t add_capped(size_t a, size_t b) { return std::min(kCap, a + b); }
size_t multiply_capped(size_t a, size_t b) { return (b != 0 && a > kCap / b) ? kCap : std::min(kCap, a * b); }

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }
bool is_ident_char(char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct Token {
    enum class Kind : uint8_t { ident, punct, other };
    Kind kind;
    bool starts_line;  // the first token of a logical line
    std::string_view text;
};

// C tokens without the preprocessor's care for details: comments and line
// continuations are blanks, a string or character literal is one token,
// every punctuation character is a token of its own.
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    bool line_start = true;
    size_t i = 0;
    const size_t n = text.size();
    auto emit = [&](Token::Kind kind, size_t from) {
        tokens.push_back(Token{kind, line_start, text.substr(from, i - from)});
        line_start = false;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            line_start = true;
            ++i;
        } else if (c == '\\' && i + 1 < n && text[i + 1] == '\n') {
            i += 2;
        } else if (c == '\\' && i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 3;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') i += (text[i] == '\\' && i + 1 < n) ? 2 : 1;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '"' || c == '\'') {
            const size_t from = i++;
            while (i < n && text[i] != c && text[i] != '\n') i += (text[i] == '\\' && i + 1 < n) ? 2 : 1;
            if (i < n && text[i] == c) ++i;
            emit(Token::Kind::other, from);
        } else if (is_ident_start(c)) {
            const size_t from = i;
            while (i < n && is_ident_char(text[i])) ++i;
            emit(Token::Kind::ident, from);
        } else if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(text[i + 1]))) {
            const size_t from = i;
            while (i < n) {
                const char d = text[i];
                if ((d == '+' || d == '-') && (text[i - 1] | 0x20) == 'e') {
                    ++i;
                } else if (is_ident_char(d) || d == '.') {
                    ++i;
                } else {
                    break;
                }
            }
            emit(Token::Kind::other, from);
        } else {
            const size_t from = i++;
            emit(Token::Kind::punct, from);
        }
    }
    return tokens;
}

// Whether an operator character makes libclang's parse or evaluation go one
// level deeper. Brackets nest only as far as libclang's own bound on them,
// and separators and calls' parentheses make lists, not depth; a "(" right
// after a ")" starts another cast or call in a chain.
bool counts_as_operator(char punct, char previous) {
    switch (punct) {
        case '(':
            return previous == ')';
        case ')':
        case ',':
        case ']':
        case '{':
        case '}':
        case ';':
        case '#':
        case '\\':
            return false;
        default:
            return true;
    }
}

// One piece of a macro body or of an expression: an operator character, or
// a use of a macro (by its number).
struct Item {
    int macro;  // -1: an operator
    char punct;  // the operator's character
};

struct Definition {
    int name;
    std::vector<Item> items;
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : tokens_(tokenize(text)) {}

    size_t run() {
        collect_definitions();
        weigh_macros();
        return weigh_expressions();
    }

private:
    int intern(std::string_view name) {
        auto [it, inserted] = ids_.try_emplace(name, static_cast<int>(names_.size()));
        if (inserted) {
            names_.push_back(name);
            fan_.push_back(0);
            function_like_.push_back(false);
            separates_.push_back(false);
            definitions_of_.emplace_back();
        }
        return it->second;
    }

    size_t directive_end(size_t i) const {
        size_t end = i + 1;
        while (end < tokens_.size() && !tokens_[end].starts_line) ++end;
        return end;
    }

    bool is_directive(size_t i) const { return tokens_[i].starts_line && tokens_[i].text == "#"; }

    // Every #define: its name, its parameters and its body's items. The
    // items name macros by number, numbered on first sight; whether a name
    // is a macro is known only once every definition is read.
    void collect_definitions() {
        for (size_t i = 0; i < tokens_.size();) {
            if (!is_directive(i)) {
                ++i;
                continue;
            }
            const size_t end = directive_end(i);
            if (i + 2 < end && tokens_[i + 1].text == "define" && tokens_[i + 2].kind == Token::Kind::ident) {
                add_definition(i + 2, end);
            }
            i = end;
        }
    }

    void add_definition(size_t at, size_t end) {
        Definition definition;
        definition.name = intern(tokens_[at].text);
        std::vector<std::string_view> params;
        size_t body = at + 1;
        // A parameter list only when "(" follows the name with no blank;
        // the tokenizer keeps no blanks, so the texts' addresses tell.
        const bool function_like = body < end && tokens_[body].text == "(" &&
                                   tokens_[body].text.data() == tokens_[at].text.data() + tokens_[at].text.size();
        if (function_like) {
            ++body;
            while (body < end && tokens_[body].text != ")") {
                if (tokens_[body].kind == Token::Kind::ident) params.push_back(tokens_[body].text);
                ++body;
            }
            if (body < end) ++body;
            function_like_[definition.name] = true;
        }
        std::vector<size_t> uses(params.size(), 0);
        for (size_t i = body; i < end; ++i) {
            const Token& token = tokens_[i];
            if (token.kind == Token::Kind::punct) {
                const char punct = token.text[0];
                if (punct == ';' || punct == '{' || punct == '}') separates_[definition.name] = true;
                definition.items.push_back(Item{-1, punct});
            } else if (token.kind == Token::Kind::ident) {
                const auto param = std::find(params.begin(), params.end(), token.text);
                if (param != params.end()) {
                    ++uses[static_cast<size_t>(param - params.begin())];
                } else {
                    definition.items.push_back(Item{intern(token.text), 0});
                }
            }
        }
        size_t& fan = fan_[definition.name];
        for (size_t count : uses) fan = std::max(fan, count);
        definitions_of_[definition.name].push_back(definitions_.size());
        definitions_.push_back(std::move(definition));
    }

    // What a sequence of items weighs: the heaviest of its expressions,
    // each holding its operators and the weights of the macros it names,
    // where the arguments of a function-like macro count as often as its
    // body repeats a parameter. A separator ends an expression, and so does
    // a macro whose body holds one (a macro that makes declarations).
    size_t weigh(const std::vector<Item>& items) const {
        struct Group {
            size_t sum;
            size_t factor;
        };
        std::vector<Group> groups{{0, 1}};
        size_t heaviest = 0;
        size_t pending_factor = 1;  // of a function-like macro just named
        char previous = 0;          // the operator just before, if any
        auto fold = [&] {
            const Group inner = groups.back();
            groups.pop_back();
            groups.back().sum = add_capped(groups.back().sum, multiply_capped(inner.sum, inner.factor));
        };
        auto end_expression = [&] {
            size_t total = 0;
            for (size_t i = groups.size(); i-- > 0;) total = add_capped(multiply_capped(total, groups[i].factor), groups[i].sum);
            heaviest = std::max(heaviest, total);
            for (Group& group : groups) group.sum = 0;
        };
        for (const Item& item : items) {
            if (item.macro < 0) {
                if (item.punct == ';' || item.punct == '{' || item.punct == '}') end_expression();
                if (counts_as_operator(item.punct, previous)) groups.back().sum = add_capped(groups.back().sum, 1);
                previous = item.punct;
                if (item.punct == '(') {
                    groups.push_back(Group{0, pending_factor});
                } else if (item.punct == ')' && groups.size() > 1) {
                    fold();
                }
                pending_factor = 1;
                continue;
            }
            previous = 0;
            pending_factor = 1;
            const auto id = static_cast<size_t>(item.macro);
            if (definitions_of_[id].empty()) continue;  // not a macro
            if (separates_[id]) {
                end_expression();
                heaviest = std::max(heaviest, weight_[id]);
                continue;
            }
            groups.back().sum = add_capped(groups.back().sum, weight_[id]);
            if (function_like_[id] && fan_[id] > 1) pending_factor = fan_[id];
        }
        while (groups.size() > 1) fold();
        end_expression();
        return heaviest;
    }

    // Each macro's weight, the largest of its definitions', with the macros
    // it names weighed first; a macro met again while it is being weighed
    // (a cycle, which the preprocessor does not expand) weighs nothing. The
    // walk keeps its own stack: chains of macros can be long.
    void weigh_macros() {
        const size_t count = names_.size();
        weight_.assign(count, 0);
        std::vector<uint8_t> state(count, 0);  // 0: not yet, 1: being weighed, 2: done
        struct Frame {
            size_t id;
            size_t definition;  // index into definitions_of_[id]
            size_t item;
        };
        std::vector<Frame> stack;
        for (size_t root = 0; root < count; ++root) {
            if (state[root] != 0) continue;
            state[root] = 1;
            stack.push_back(Frame{root, 0, 0});
            while (!stack.empty()) {
                Frame& frame = stack.back();
                const std::vector<size_t>& definitions = definitions_of_[frame.id];
                bool pushed = false;
                while (!pushed && frame.definition < definitions.size()) {
                    const std::vector<Item>& items = definitions_[definitions[frame.definition]].items;
                    while (frame.item < items.size()) {
                        const int macro = items[frame.item++].macro;
                        if (macro >= 0 && state[static_cast<size_t>(macro)] == 0) {
                            state[static_cast<size_t>(macro)] = 1;
                            stack.push_back(Frame{static_cast<size_t>(macro), 0, 0});
                            pushed = true;
                            break;
                        }
                    }
                    if (!pushed) {
                        ++frame.definition;
                        frame.item = 0;
                    }
                }
                if (pushed) continue;
                size_t weight = 0;
                for (size_t definition : definitions) weight = std::max(weight, weigh(definitions_[definition].items));
                weight_[frame.id] = weight;
                state[frame.id] = 2;
                stack.pop_back();
            }
        }
    }

    // The heaviest expression outside the definitions: code between
    // separators, and the condition of each #if and #elif.
    size_t weigh_expressions() {
        size_t heaviest = 0;
        std::vector<Item> items;
        int depth = 0;
        auto close = [&] {
            heaviest = std::max(heaviest, weigh(items));
            items.clear();
            depth = 0;
        };
        for (size_t i = 0; i < tokens_.size();) {
            if (is_directive(i)) {
                const size_t end = directive_end(i);
                if (i + 1 < end && (tokens_[i + 1].text == "if" || tokens_[i + 1].text == "elif")) {
                    std::vector<Item> saved = std::move(items);
                    items.clear();
                    for (size_t k = i + 2; k < end; ++k) add_item(tokens_[k], items);
                    heaviest = std::max(heaviest, weigh(items));
                    items = std::move(saved);
                }
                i = end;
                continue;
            }
            const Token& token = tokens_[i++];
            const std::string_view text = token.text;
            if (text == ";" || text == "{" || text == "}" || (text == "," && depth <= 0)) {
                close();
                continue;
            }
            if (text == "(") ++depth;
            if (text == ")") --depth;
            add_item(token, items);
        }
        close();
        return heaviest;
    }

    void add_item(const Token& token, std::vector<Item>& items) {
        if (token.kind == Token::Kind::punct) {
            items.push_back(Item{-1, token.text[0]});
        } else if (token.kind == Token::Kind::ident) {
            const auto it = ids_.find(token.text);
            if (it != ids_.end()) items.push_back(Item{it->second, 0});
        }
    }

    std::vector<Token> tokens_;
    std::unordered_map<std::string_view, int> ids_;
    std::vector<std::string_view> names_;
    std::vector<size_t> fan_;
    std::vector<bool> function_like_;
    std::vector<bool> separates_;  // a body holds a ";", "{" or "}"
    std::vector<std::vector<size_t>> definitions_of_;
    std::vector<Definition> definitions_;
    std::vector<size_t> weight_;
};

}  // namespace

size_t c_expression_weight(std::string_view text) { return Scanner(text).run(); }

std::optional<std::string> check_c_header_text(std::string_view header, std::string_view text) {
    if (c_expression_weight(text) <= kMaxCExpressionOperators) return std::nullopt;
    return fmt::format(fmt::runtime(errors::C_HEADER_TOO_COMPLEX), printable_header_name(header),
                       kMaxCExpressionOperators);
}

}  // namespace zk
