// The colouring of tokens whose nodes no document reaches yet (member names
// resolved by the checker, imports of imports) or that the lexer never makes
// (tokens without a position, keywords without text), on hand-made tokens;
// and the text buffer the answer is written into.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <boost/json.hpp>

#include "analyzer/semantic_tokens.h"
#include "ast/node.h"
#include "context/compilation_context.h"
#include "util/block_cache.h"
#include "util/cached_text.h"

namespace zk {
namespace {

using ast::FnKind;
using ast::IdentifierKind;
using ast::Node;
using ast::NodeType;
using ast::VarKind;

class SemanticTokensTest : public testing::Test {
protected:
    CompilationContext ctx;
    ast::Module module;

    Node* node(NodeType type) { return ctx.create_node(type); }

    Node* fn(FnKind kind, uint32_t flags = 0) {
        Node* n = node(NodeType::FnDef);
        n->data.fn_def->fn_kind = kind;
        if (flags) {
            n->data.fn_def->decl_spec = ctx.create_decl_spec();
            n->data.fn_def->decl_spec->flags = flags;
        }
        return n;
    }

    Node* var(VarKind kind, bool is_field) {
        Node* n = node(NodeType::VarDecl);
        n->data.var_decl->kind = kind;
        n->data.var_decl->is_field = is_field;
        return n;
    }

    Node* identifier(IdentifierKind kind, Node* decl) {
        Node* n = node(NodeType::Identifier);
        n->data.identifier->kind = kind;
        n->data.identifier->decl = decl;
        return n;
    }

    Node* dot(Node* resolved_decl) {
        Node* n = node(NodeType::DotExpr);
        n->data.dot_expr->resolved_decl = resolved_decl;
        return n;
    }

    Node* import_symbol(Node* resolved_decl) {
        Node* n = node(NodeType::ImportSymbol);
        n->data.import_symbol->resolved_decl = resolved_decl;
        return n;
    }

    // One token on line `line` at column 1 (start 0).
    Token* token(TokenType type, std::string text, Node* n = nullptr, Node* semantic = nullptr, int64_t line = 0) {
        Token* t = ctx.create_token();
        t->type = type;
        t->str = std::move(text);
        t->pos = Pos{line, 1, 0};
        t->node = n;
        t->semantic_node = semantic;
        module.tokens.add(t);
        return t;
    }

    std::vector<int64_t> answer() {
        std::vector<int64_t> values;
        const boost::json::value parsed = boost::json::parse(semantic_tokens(&module).view());
        for (const auto& value : parsed.as_array()) {
            values.push_back(value.as_int64());
        }
        return values;
    }
};

TEST_F(SemanticTokensTest, MemberNamesAreColouredByTheDeclarationTheyName) {
    struct Case {
        const char* what;
        Node* node;           // the member token's node, set by the member-access check
        Node* semantic_node;  // the member access
        int64_t type;
        int64_t modifiers;
    };
    const Case cases[] = {
        {"unresolved member", nullptr, dot(nullptr), ST_Property, 0},
        {"access naming a method", nullptr, dot(fn(FnKind::Method)), ST_Method, 0},
        {"access naming a field", nullptr, dot(var(VarKind::Mutable, true)), ST_Property, 0},
        {"field", var(VarKind::Immutable, true), dot(nullptr), ST_Property, SM_Declaration | SM_Readonly},
        {"static async method", fn(FnKind::Method, ast::DECL_STATIC | ast::DECL_ASYNC), dot(nullptr), ST_Method,
         SM_Declaration | SM_Static | SM_Async},
        {"variant", node(NodeType::EnumVariant), dot(nullptr), ST_EnumMember, SM_Declaration},
    };
    for (const Case& c : cases) {
        module.tokens.clear();
        token(TokenType::IDEN, "m", c.node, c.semantic_node);
        EXPECT_EQ(answer(), (std::vector<int64_t>{0, 0, 1, c.type, c.modifiers})) << c.what;
    }
}

TEST_F(SemanticTokensTest, KindsNoDocumentReachesYet) {
    struct Case {
        const char* what;
        Node* node;
        std::vector<int64_t> expected;  // empty: the token is left out
    };
    const Case cases[] = {
        // An imported name is coloured as its declaration, one step only.
        {"import of a struct", import_symbol(node(NodeType::StructDecl)), {0, 0, 1, ST_Type, SM_Declaration}},
        {"import of an import", import_symbol(import_symbol(node(NodeType::StructDecl))), {0, 0, 1, ST_Namespace, 0}},
        {"import declaration", node(NodeType::ImportDecl), {0, 0, 1, ST_Namespace, 0}},
        {"constructor", fn(FnKind::Constructor), {0, 0, 1, ST_Method, SM_Declaration}},
        {"lambda", fn(FnKind::Lambda), {0, 0, 1, ST_Function, SM_Declaration}},
        {"pattern binding", node(NodeType::BindIdentifier), {0, 0, 1, ST_Variable, SM_Declaration}},
        {"use of a destructor", identifier(IdentifierKind::Value, fn(FnKind::Destructor)), {0, 0, 1, ST_Method, 0}},
        {"use of a field", identifier(IdentifierKind::Value, var(VarKind::Constant, true)),
         {0, 0, 1, ST_Property, SM_Readonly}},
        {"use of a primitive", identifier(IdentifierKind::Value, node(NodeType::Primitive)), {0, 0, 1, ST_Type, 0}},
        {"use of a variant", identifier(IdentifierKind::Value, node(NodeType::EnumVariant)),
         {0, 0, 1, ST_EnumMember, 0}},
        {"use of a type parameter as a value", identifier(IdentifierKind::Value, node(NodeType::TypeParam)),
         {0, 0, 1, ST_Variable, 0}},
        {"this type", identifier(IdentifierKind::ThisType, nullptr), {0, 0, 1, ST_Type, 0}},
        {"this", identifier(IdentifierKind::This, nullptr), {}},
        {"a literal", node(NodeType::LiteralExpr), {}},
    };
    for (const Case& c : cases) {
        module.tokens.clear();
        token(TokenType::IDEN, "n", c.node);
        EXPECT_EQ(answer(), c.expected) << c.what;
    }
}

TEST_F(SemanticTokensTest, TokensWithoutPositionTextOrNodeAreLeftOut) {
    Node* decl = var(VarKind::Mutable, false);
    token(TokenType::IDEN, "a", decl, nullptr, -1);           // no position
    token(TokenType::KW_IF, "");                               // keyword without text
    token(TokenType::IDEN, "", decl);                          // no text to measure
    token(TokenType::IDEN, "b");                               // no node
    token(TokenType::INT, "1", node(NodeType::LiteralExpr));   // not an identifier
    token(TokenType::KW_STATIC, "static", nullptr, nullptr, 2);
    EXPECT_EQ(answer(), (std::vector<int64_t>{2, 0, 6, ST_Modifier, 0}));
}

TEST(CachedTextTest, GrowsKeepingItsTextAndGivesItsBlockBackForTheNextRequest) {
    // The block cache is per thread: a thread of its own starts with an empty
    // one, whatever the tests before this one left in theirs.
    std::thread([] {
        const std::vector<int64_t> values = {0, -1, 42, std::numeric_limits<int64_t>::min(),
                                             std::numeric_limits<int64_t>::max()};
        std::string expected;
        {
            CachedText text;
            // Past several block sizes.
            for (int round = 0; round < 20000; ++round) {
                for (int64_t value : values) {
                    text.reserve_more(CachedText::MAX_INT64_DIGITS + 1);
                    text.append_unchecked(value);
                    text.append_unchecked(',');
                    expected += std::to_string(value) + ",";
                }
            }
            ASSERT_EQ(text.view(), expected);
        }
        // The text's last block went back to the thread's cache, and a text of
        // the same size takes it again.
        const size_t cached = block_cache::stats().cached_bytes;
        EXPECT_GE(cached, expected.size());
        {
            CachedText text;
            text.reserve_more(expected.size());
            EXPECT_LT(block_cache::stats().cached_bytes, cached);
        }
    }).join();
}

}  // namespace
}  // namespace zk
