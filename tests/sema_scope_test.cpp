/*
 * Exercises how a scope binds names and finds them again: putting and replacing, lookup with or
 * without the enclosing scopes, exports, listings, and the walk to an enclosing owner. Each test
 * links a few scopes from the outermost inwards, fills them with nearly bare nodes and compares
 * the node pointers that come back. Only identity counts, so the nodes hold nothing of interest
 * except the declaration flags that the export test relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ast/node.h"
#include "context/compilation_context.h"
#include "sema/scope.h"

namespace {

using zk::ast::Node;
using zk::ast::NodeType;

class ScopeTest : public ::testing::Test {
protected:
    zk::CompilationContext ctx;

    // Makes a node and gives it a declaration spec carrying `flags` if its kind is one of the five
    // below. For other kinds, such as TypedefDecl or Block, the spec is never attached, so `flags`
    // has no effect on the node.
    Node* node(NodeType kind, uint32_t flags = 0) {
        Node* n = ctx.create_node(kind);
        zk::ast::DeclSpec* spec = ctx.create_decl_spec();
        spec->flags = flags;
        // Each kind keeps decl_spec in its own record, so the store has to go through the member
        // that matches the kind.
        switch (kind) {
            case NodeType::FnDef: n->data.fn_def->decl_spec = spec; break;
            case NodeType::VarDecl: n->data.var_decl->decl_spec = spec; break;
            case NodeType::StructDecl: n->data.struct_decl->decl_spec = spec; break;
            case NodeType::EnumDecl: n->data.enum_decl->decl_spec = spec; break;
            case NodeType::ImportDecl: n->data.import_decl->decl_spec = spec; break;
            default: break;
        }
        return n;
    }
};

TEST_F(ScopeTest, FindOneAndPut) {
    zk::Scope* outer = ctx.create_scope(nullptr);
    zk::Scope* inner = ctx.create_scope(outer);
    Node* a = node(NodeType::VarDecl);
    Node* b = node(NodeType::VarDecl);
    outer->put("a", a);
    inner->put("b", b);

    // The second argument decides whether parents are searched. The search only goes outwards:
    // inner reaches "a" in outer, but outer does not see "b".
    EXPECT_EQ(inner->find_one("b", false), b);
    EXPECT_EQ(inner->find_one("a", false), nullptr);
    EXPECT_EQ(inner->find_one("a", true), a);
    EXPECT_EQ(outer->find_one("b", true), nullptr);
    EXPECT_EQ(inner->find_one("missing", true), nullptr);

    // An inner binding hides the outer one; put replaces in place.
    Node* shadow = node(NodeType::VarDecl);
    inner->put("a", shadow);
    EXPECT_EQ(inner->find_one("a", true), shadow);
    Node* replacement = node(NodeType::VarDecl);
    inner->put("a", replacement);
    EXPECT_EQ(inner->find_one("a", false), replacement);
    // Two and not three: inner holds "b" and "a", and the second put of "a" took over the existing
    // entry.
    EXPECT_EQ(inner->symbols.size(), 2u);
}

TEST_F(ScopeTest, FindExportNeedsTheExportedFlag) {
    zk::Scope* outer = ctx.create_scope(nullptr);
    zk::Scope* scope = ctx.create_scope(outer);
    // This node does have a spec, with flags 0, so its refusal below is due to the missing flag
    // and not to a missing spec.
    scope->put("private_fn", node(NodeType::FnDef));
    const NodeType exported_kinds[] = {NodeType::FnDef, NodeType::VarDecl, NodeType::StructDecl, NodeType::EnumDecl};
    for (NodeType kind : exported_kinds) {
        Node* n = node(kind, zk::ast::DECL_EXPORTED);
        scope->put(PRINT_ENUM(kind), n);
        EXPECT_EQ(scope->find_export(PRINT_ENUM(kind)), n) << PRINT_ENUM(kind);
    }
    EXPECT_NE(scope->find_one("private_fn", false), nullptr);
    EXPECT_EQ(scope->find_export("private_fn"), nullptr);

    // Kinds without a declaration spec are never exports.
    scope->put("alias", node(NodeType::TypedefDecl));
    // Here the spec exists and has the exported flag, yet the import is still refused: the kind
    // counts as well as the flag.
    scope->put("import", node(NodeType::ImportDecl, zk::ast::DECL_EXPORTED));
    EXPECT_EQ(scope->find_export("alias"), nullptr);
    EXPECT_EQ(scope->find_export("import"), nullptr);

    // Parents are not searched.
    outer->put("up", node(NodeType::FnDef, zk::ast::DECL_EXPORTED));
    EXPECT_EQ(scope->find_export("up"), nullptr);
    EXPECT_EQ(scope->find_export("missing"), nullptr);
}

TEST_F(ScopeTest, GetAllAndGetAllRecursive) {
    zk::Scope* parent = ctx.create_scope(nullptr);
    zk::Scope* child = ctx.create_scope(parent);
    Node* p1 = node(NodeType::VarDecl);
    Node* p2 = node(NodeType::VarDecl);
    Node* c1 = node(NodeType::VarDecl);
    parent->put("p1", p1);
    parent->put("p2", p2);
    child->put("c1", c1);

    EXPECT_EQ(child->get_all(), (zk::array<Node*>{c1}));
    zk::array<Node*> from_parent = parent->get_all();
    EXPECT_EQ(from_parent.size(), 2u);
    // Either order of p1 and p2 passes here; ManyBindingsKeepOrderAcrossGrowth is the test that
    // pins the order within a scope.
    EXPECT_TRUE(std::is_permutation(from_parent.begin(), from_parent.end(), zk::array<Node*>{p1, p2}.begin()));

    zk::array<Node*> all = child->get_all_recursive();
    ASSERT_EQ(all.size(), 3u);
    // The child's own bindings come first, followed by the parent's in the order the parent itself
    // lists them.
    EXPECT_EQ(all[0], c1);
    EXPECT_EQ(all.slice(1), from_parent);

    // A name bound in both scopes is listed once per scope.
    child->put("p1", p1);
    // `all` was taken before the second put and still holds p1 once, so a listing is a snapshot
    // and does not follow later changes to the scope.
    EXPECT_EQ(std::count(all.begin(), all.end(), p1), 1);
    zk::array<Node*> again = child->get_all_recursive();
    EXPECT_EQ(std::count(again.begin(), again.end(), p1), 2);
}

// Small scopes keep their bindings inline; larger ones move them into an
// indexed block, twice over here. Every binding must survive both moves, keep
// its place in the listing order and stay replaceable; long names (beyond a
// string's inline capacity) and the empty name are bindings like any other.
TEST_F(ScopeTest, ManyBindingsKeepOrderAcrossGrowth) {
    zk::Scope* outer = ctx.create_scope(nullptr);
    zk::Scope* scope = ctx.create_scope(outer);
    Node* hidden = node(NodeType::VarDecl);
    // The same name is bound in the inner scope below, so the recursive lookup of "name_7" must
    // give nodes[7] and not this node.
    outer->put("name_7", hidden);
    std::vector<std::string> names;
    zk::array<Node*> nodes;
    for (int i = 0; i < 40; ++i) {
        // Every fifth name is long: i = 4, 9, ..., 39, eight of the forty, so both sorts are mixed
        // throughout the growth.
        names.push_back(i % 5 == 4 ? "a_rather_long_declaration_name_" + std::to_string(i) : "name_" + std::to_string(i));
        nodes.add(node(NodeType::VarDecl));
        scope->put(names.back(), nodes.back());
        // Looks up every name bound so far after each put, 1 + 2 + ... + 40 = 820 lookups, so a
        // lost binding is reported at the put that lost it.
        for (int j = 0; j <= i; ++j) ASSERT_EQ(scope->find_one(names[j], false), nodes[j]) << names[j] << " after " << i;
    }
    names.push_back("");
    nodes.add(node(NodeType::VarDecl));
    scope->put("", nodes.back());

    EXPECT_EQ(scope->symbols.size(), names.size());
    EXPECT_EQ(scope->get_all(), nodes);
    EXPECT_EQ(scope->find_one("name_7", true), nodes[7]);
    EXPECT_EQ(scope->find_one("", false), nodes.back());
    // The last numbered name is "name_39". "name_" is a prefix of many bound names and must not
    // match any of them.
    EXPECT_EQ(scope->find_one("name_40", true), nullptr);
    EXPECT_EQ(scope->find_one("name_", false), nullptr);

    // Replacing keeps the first binding's place.
    Node* replacement = node(NodeType::VarDecl);
    scope->put("name_3", replacement);
    // `nodes` mirrors the expected listing, so only place 3 changes and the size stays at 41.
    nodes[3] = replacement;
    EXPECT_EQ(scope->get_all(), nodes);
    EXPECT_EQ(scope->symbols.size(), names.size());
    size_t i = 0;
    for (const auto& entry : scope->symbols) EXPECT_EQ(entry.first, names[i++]);
}

TEST_F(ScopeTest, FindParentWalksOutwardUntilAScopeWithoutOwner) {
    zk::Scope* module_scope = ctx.create_scope(nullptr);
    zk::Scope* fn_scope = ctx.create_scope(module_scope);
    Node* fn = node(NodeType::FnDef);
    fn_scope->owner = fn;
    zk::Scope* block_scope = ctx.create_scope(fn_scope);
    block_scope->owner = node(NodeType::Block);
    zk::Scope* inner_block = ctx.create_scope(block_scope);
    inner_block->owner = node(NodeType::Block);

    // The two Block owners do not match, so the walk passes them and ends at fn_scope.
    EXPECT_EQ(inner_block->find_parent(NodeType::FnDef), fn);
    // The walk begins with the scope itself, and the nearest match wins: inner_block gives its own
    // Block, not the one of block_scope.
    EXPECT_EQ(fn_scope->find_parent(NodeType::FnDef), fn);
    EXPECT_EQ(inner_block->find_parent(NodeType::Block), inner_block->owner);
    EXPECT_EQ(module_scope->find_parent(NodeType::FnDef), nullptr);
    // Not found before the owner-less module scope.
    EXPECT_EQ(inner_block->find_parent(NodeType::StructDecl), nullptr);
    // A scope without owner ends the walk even when an outer scope would match.
    zk::Scope* struct_scope = ctx.create_scope(nullptr);
    struct_scope->owner = node(NodeType::StructDecl);
    // `gap` gets no owner. From below_gap the Block does not match, `gap` then ends the walk, and
    // struct_scope is not reached.
    zk::Scope* gap = ctx.create_scope(struct_scope);
    zk::Scope* below_gap = ctx.create_scope(gap);
    below_gap->owner = node(NodeType::Block);
    EXPECT_EQ(below_gap->find_parent(NodeType::StructDecl), nullptr);
    // Running out of scopes with owners gives null too.
    EXPECT_EQ(struct_scope->find_parent(NodeType::FnDef), nullptr);
}

}  // namespace
