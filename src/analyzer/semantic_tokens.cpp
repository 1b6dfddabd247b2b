// The colouring of a document: one pass over the module's tokens, each
// classified from its own kind or from the node it produced or names. No tree
// walk: every question is one step from the token, so nothing here depends on
// how deep the tree is.
#include "analyzer/semantic_tokens.h"

#include <cstdint>
#include <string_view>

#include "ast/node.h"

namespace zk {

namespace {

using ast::FnKind;
using ast::IdentifierKind;
using ast::Node;
using ast::NodeType;
using ast::VarKind;

// A token's classification; a token without one is left out.
struct Classification {
    int64_t type = -1;
    int64_t modifiers = 0;

    bool classified() const { return type >= 0; }
};

constexpr Classification kSkip{};

// Keywords that qualify a declaration are modifiers; the rest are keywords.
int64_t keyword_type(TokenType type) {
    switch (type) {
        case TokenType::KW_PRIVATE:
        case TokenType::KW_PROTECTED:
        case TokenType::KW_STATIC:
        case TokenType::KW_MUT:
        case TokenType::KW_UNSAFE:
            return ST_Modifier;
        default:
            return ST_Keyword;
    }
}

int64_t function_type(const Node* fn) {
    const FnKind kind = fn->data.fn_def->fn_kind;
    return kind == FnKind::Method || kind == FnKind::Constructor || kind == FnKind::Destructor ? ST_Method
                                                                                              : ST_Function;
}

int64_t variable_type(const Node* var) { return var->data.var_decl->is_field ? ST_Property : ST_Variable; }

int64_t readonly_bit(const Node* var) {
    const VarKind kind = var->data.var_decl->kind;
    return kind == VarKind::Immutable || kind == VarKind::Constant ? int64_t{SM_Readonly} : 0;
}

// An identifier that names something: coloured like what it names, without
// the declaration bit.
Classification classify_identifier(const Node* node) {
    const ast::Identifier* identifier = node->data.identifier;
    switch (identifier->kind) {
        case IdentifierKind::TypeName:
        case IdentifierKind::ThisType:
            return {ST_Type, 0};
        case IdentifierKind::This:
            return kSkip;
        case IdentifierKind::Value:
            break;
    }
    const Node* decl = identifier->decl;
    if (!decl) return {ST_Variable, 0};
    // A use of an imported name is coloured by what the import resolves to.
    if (decl->type == NodeType::ImportSymbol && decl->data.import_symbol->resolved_decl) {
        decl = decl->data.import_symbol->resolved_decl;
    }
    switch (decl->type) {
        case NodeType::FnDef:
            return {function_type(decl), 0};
        case NodeType::ParamDecl:
            return {ST_Parameter, 0};
        case NodeType::VarDecl:
            return {variable_type(decl), readonly_bit(decl)};
        case NodeType::Primitive:
        case NodeType::StructDecl:
        case NodeType::TypedefDecl:
        case NodeType::EnumDecl:
            return {ST_Type, 0};
        case NodeType::EnumVariant:
            return {ST_EnumMember, 0};
        case NodeType::ImportDecl:
            return {ST_Namespace, 0};
        default:
            return {ST_Variable, 0};
    }
}

// The classification of the node an identifier token produced or names.
// `node` is never an import symbol with a resolved declaration: the caller
// classifies that declaration instead.
Classification classify_node(const Node* node) {
    switch (node->type) {
        case NodeType::FnDef: {
            const ast::DeclSpec* spec = node->data.fn_def->decl_spec;
            int64_t modifiers = SM_Declaration;
            if (spec && spec->is_static()) modifiers += SM_Static;
            if (spec && spec->is_async()) modifiers += SM_Async;
            return {function_type(node), modifiers};
        }
        case NodeType::ParamDecl:
            return {ST_Parameter, SM_Declaration};
        case NodeType::VarDecl:
            return {variable_type(node), SM_Declaration + readonly_bit(node)};
        case NodeType::BindIdentifier:
            return {ST_Variable, SM_Declaration};
        case NodeType::StructDecl:
        case NodeType::TypedefDecl:
        case NodeType::TypeParam:
        case NodeType::EnumDecl:
            return {ST_Type, SM_Declaration};
        case NodeType::EnumVariant:
            return {ST_EnumMember, SM_Declaration};
        case NodeType::ConstructExpr:
            return {ST_Type, 0};
        case NodeType::DotExpr: {
            const Node* decl = node->data.dot_expr->resolved_decl;
            return {decl && decl->type == NodeType::FnDef ? ST_Method : ST_Property, 0};
        }
        case NodeType::FieldInitExpr:
            return {ST_Property, 0};
        case NodeType::ImportDecl:
        case NodeType::ImportSymbol:
            return {ST_Namespace, 0};
        case NodeType::Identifier:
            return classify_identifier(node);
        default:
            return kSkip;
    }
}

Classification classify(const Token& token) {
    if (is_keyword(token.type)) {
        if (token.str.empty()) return kSkip;
        return {keyword_type(token.type), 0};
    }
    if (token.type != TokenType::IDEN) return kSkip;
    const Node* node = token.node ? token.node : token.semantic_node;
    if (!node) return kSkip;
    // An imported name is coloured like the declaration it imports, which
    // the import declares anew in this module (so with the declaration bit).
    // One step only: a declaration that is itself an import symbol (an
    // import of an import) is coloured as a namespace.
    if (node->type == NodeType::ImportSymbol && node->data.import_symbol->resolved_decl) {
        node = node->data.import_symbol->resolved_decl;
    }
    return classify_node(node);
}

int64_t code_points(std::string_view text) {
    int64_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// A keyword's length is its bytes (keywords are ASCII); an identifier's is
// its code points (its spelling is its text, so one without text has no
// length and is left out).
int64_t token_length(const Token& token) {
    if (token.type != TokenType::IDEN) return static_cast<int64_t>(token.str.size());
    return code_points(token.str);
}

}  // namespace

CachedText semantic_tokens(const ast::Module* module) {
    constexpr size_t kPrefetchDistance = 8;  // tokens
    // Five integers with their separators, and the closing bracket.
    constexpr size_t kMaxTokenText = 5 * (CachedText::MAX_INT64_DIGITS + 1) + 1;
    CachedText text;
    text.reserve_more(kMaxTokenText + 1);
    text.append_unchecked('[');
    bool first = true;
    if (module) {
        const auto& tokens = module->tokens;
        const size_t count = tokens.size();
        for (size_t i = 0; i < count; ++i) {
            // Reaching a token's node and its kind record is most of what a
            // token costs, and nodes lie far apart: both are fetched ahead,
            // the node two strides ahead and its record one stride ahead,
            // when the node has arrived.
            if (i + 2 * kPrefetchDistance < count) {
                if (const Node* ahead = tokens[i + 2 * kPrefetchDistance]->node) __builtin_prefetch(ahead);
            }
            if (i + kPrefetchDistance < count) {
                if (const Node* ahead = tokens[i + kPrefetchDistance]->node) __builtin_prefetch(ahead->data.raw);
            }
            const Token* token = tokens[i];
            if (token->pos.line < 0) continue;
            const Classification classification = classify(*token);
            if (!classification.classified()) continue;
            const int64_t length = token_length(*token);
            if (length == 0) continue;
            text.reserve_more(kMaxTokenText);
            for (const int64_t value :
                 {int64_t{token->pos.line}, int64_t{token->pos.col} - 1, length, classification.type, classification.modifiers}) {
                if (!first) text.append_unchecked(',');
                first = false;
                text.append_unchecked(value);
            }
        }
    }
    text.append_unchecked(']');
    return text;
}

}  // namespace zk
