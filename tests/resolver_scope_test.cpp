/*
 * Checks two separate structures: the stack of name scopes behind ScopeResolver, and the
 * ResolveScope value that carries context by copy. The stack tests run a resolver through start-up
 * first, because ScopeResolver consults the builtin list it is constructed with both when a name
 * is declared and when one is looked up. They then push, declare, pop and search, comparing nodes
 * by address. The ResolveScope tests need no start-up and compare scopes as tuples of their
 * fields.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "resolver/resolve_scope.h"
#include "sema/scope_resolver.h"
#include "resolver_fixture.h"

namespace {

using zk::Scope;
using zk::ScopeResolver;
using zk::ast::Node;
using zk::ast::NodeType;

class ScopeStackTest : public ::testing::Test, protected zk::testing::ResolverFixture {
protected:
    // Start-up plus a runtime that exports a struct, an enum, a function, a
    // variable and a typedef.
    void SetUp() override {
        // Primitives have to be registered before the runtime's exports: the builtin list keeps
        // insertion order and a lookup returns the first match, so this order gives a primitive
        // name precedence over an export of the same name.
        resolver.context_init_primitives();
        zk::ast::Module* runtime = module("", "runtime");
        runtime->exports = {rt_struct, rt_enum, rt_fn, rt_var, rt_typedef};
        resolver.context_init_builtins(runtime);
    }

    // These initializers run while the fixture is constructed, before SetUp puts the nodes in the
    // export list. The node kinds differ because the kind decides whether declare_symbol reserves
    // the name.
    Node* rt_struct = decl(NodeType::StructDecl, "Array");
    Node* rt_enum = decl(NodeType::EnumDecl, "Result");
    Node* rt_fn = decl(NodeType::FnDef, "print");
    Node* rt_var = decl(NodeType::VarDecl, "stdout");
    Node* rt_typedef = decl(NodeType::TypedefDecl, "usize");
};

// A new ScopeResolver already has a root scope with neither parent nor owner. Each push links the
// new scope to the current one, and a pop moves back along that link.
TEST_F(ScopeStackTest, PushAndPopFollowTheNesting) {
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Scope* root = scopes.get_scope();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->owner, nullptr);

    Node* fn = decl(NodeType::FnDef, "f");
    Scope* inner = scopes.push_scope(fn);
    EXPECT_EQ(scopes.get_scope(), inner);
    EXPECT_EQ(inner->parent, root);
    EXPECT_EQ(inner->owner, fn);
    Scope* innermost = scopes.push_scope(nullptr);
    EXPECT_EQ(innermost->parent, inner);

    scopes.pop_scope();
    EXPECT_EQ(scopes.get_scope(), inner);
    scopes.pop_scope();
    EXPECT_EQ(scopes.get_scope(), root);
    // The third pop removes the root itself, since two scopes were pushed on top of it. Lookups
    // must still work with no current scope: x gives null, while int is found because builtins are
    // searched separately from the scope chain.
    scopes.pop_scope();
    EXPECT_EQ(scopes.get_scope(), nullptr);
    EXPECT_EQ(scopes.find_symbol("x"), nullptr);
    EXPECT_EQ(scopes.find_symbol("int"), resolver.get_builtin("int"));
}

TEST_F(ScopeStackTest, RedeclarationRefusedInOneScopeAllowedInAChild) {
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Node* first = decl(NodeType::VarDecl, "x");
    Node* second = decl(NodeType::VarDecl, "x");
    EXPECT_TRUE(scopes.declare_symbol("x", first));
    EXPECT_FALSE(scopes.declare_symbol("x", second));
    EXPECT_EQ(scopes.find_symbol("x"), first);

    // Duplicates are checked against the current scope alone, so the child may bind x again and
    // hide the outer node until it is popped.
    scopes.push_scope(nullptr);
    Node* shadow = decl(NodeType::VarDecl, "x");
    EXPECT_TRUE(scopes.declare_symbol("x", shadow));
    EXPECT_EQ(scopes.find_symbol("x"), shadow);
    scopes.pop_scope();
    EXPECT_EQ(scopes.find_symbol("x"), first);
}

// Refusal depends on the kind of builtin that holds the name. Primitives, structs and enums keep
// theirs reserved, while names of builtin functions, variables and typedefs can be taken by a
// local declaration.
TEST_F(ScopeStackTest, BuiltinTypeNamesCannotBeDeclared) {
    struct Case {
        const char* name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"int", false},     // primitive
        {"Tuple", false},   // primitive
        {"Array", false},   // builtin struct
        {"Result", false},  // builtin enum
        {"print", true},    // builtin function
        {"stdout", true},   // builtin variable
        {"usize", true},    // builtin typedef
        {"local", true},
    };
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    // Depth 0 is the root and depth 1 its child. The second pass shows that reserved names are
    // refused in nested scopes too, and that the accepted ones can be declared again there.
    for (int depth = 0; depth < 2; ++depth) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " at depth " << depth);
            Node* node = decl(NodeType::VarDecl, c.name);
            EXPECT_EQ(scopes.declare_symbol(c.name, node), c.accepted);
            // The scope's own table is queried because find_symbol would answer with the builtin
            // first. For print it must hold the new node, for int nothing, so a refusal leaves no
            // trace.
            EXPECT_EQ(scopes.get_scope()->find_one(c.name, false), c.accepted ? node : nullptr);
        }
        scopes.push_scope(nullptr);
    }
}

// Declaring print locally succeeds, yet find_symbol still returns the runtime's function, since
// builtins are searched before the scope chain. The local node is reached by asking the scope
// directly.
TEST_F(ScopeStackTest, FindSymbolSeesBuiltinsFirst) {
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Node* local_print = decl(NodeType::FnDef, "print");
    ASSERT_TRUE(scopes.declare_symbol("print", local_print));
    EXPECT_EQ(scopes.find_symbol("print"), rt_fn);
    EXPECT_EQ(scopes.get_scope()->find_one("print", false), local_print);
    EXPECT_EQ(scopes.find_symbol("Array"), rt_struct);
    EXPECT_EQ(scopes.find_symbol("missing"), nullptr);
}

TEST_F(ScopeStackTest, FindSymbolFromAGivenScope) {
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Node* outer_a = decl(NodeType::VarDecl, "a");
    scopes.declare_symbol("a", outer_a);
    Scope* outer = scopes.get_scope();

    // left stays usable after it is popped: a pop changes the current scope but keeps the scope
    // object and its declarations, which the lookups below depend on.
    Scope* left = scopes.push_scope(nullptr);
    Node* left_b = decl(NodeType::VarDecl, "b");
    scopes.declare_symbol("b", left_b);
    scopes.pop_scope();

    scopes.push_scope(nullptr);
    Node* right_a = decl(NodeType::VarDecl, "a");
    Node* right_b = decl(NodeType::VarDecl, "b");
    scopes.declare_symbol("a", right_a);
    scopes.declare_symbol("b", right_b);

    // The current scope is ignored when a scope is given.
    EXPECT_EQ(scopes.find_symbol("b"), right_b);
    EXPECT_EQ(scopes.find_symbol("b", left), left_b);
    EXPECT_EQ(scopes.find_symbol("a", left), outer_a);
    EXPECT_EQ(scopes.find_symbol("a"), right_a);
    // The search goes from a scope to its parents, not down to its children, so b is unknown here
    // although both child scopes declare it.
    EXPECT_EQ(scopes.find_symbol("b", outer), nullptr);
    EXPECT_EQ(scopes.find_symbol("int", left), resolver.get_builtin("int"));
}

TEST_F(ScopeStackTest, AllSymbolsInnermostFirstThenBuiltins) {
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Node* outer_x = decl(NodeType::VarDecl, "x");
    scopes.declare_symbol("x", outer_x);
    Scope* outer = scopes.get_scope();
    scopes.push_scope(nullptr);
    Node* inner_x = decl(NodeType::VarDecl, "x");
    Node* inner_y = decl(NodeType::VarDecl, "y");
    scopes.declare_symbol("x", inner_x);
    scopes.declare_symbol("y", inner_y);

    // Start-up gave 21 primitives and the runtime 5 exports, so the list has 3 + 26 = 29 entries.
    // Starting from the outer scope, as done further down, leaves out the inner two and gives 1 +
    // 26 = 27.
    zk::array<Node*> all = scopes.get_all_symbols();
    ASSERT_EQ(all.size(), 3 + rctx.builtins.size());
    // The inner scope's two declarations (in its table's order), then the
    // outer one; the shadowed name stays in the list.
    EXPECT_TRUE((all[0] == inner_x && all[1] == inner_y) || (all[0] == inner_y && all[1] == inner_x));
    EXPECT_EQ(all[2], outer_x);
    for (size_t i = 0; i < rctx.builtins.size(); ++i) EXPECT_EQ(all[3 + i], rctx.builtins[i]);

    zk::array<Node*> from_outer = scopes.get_all_symbols(outer);
    ASSERT_EQ(from_outer.size(), 1 + rctx.builtins.size());
    EXPECT_EQ(from_outer[0], outer_x);
}

// Without start-up the builtin list is empty, so int is an ordinary name: it can be declared, the
// lookup finds the local node, and the full list holds that node alone.
TEST(ScopeStackEmpty, WorksBeforeStartUp) {
    zk::CompilationContext ctx;
    zk::ResolveContext rctx(&ctx, ctx.revision);
    zk::Resolver resolver(&rctx);
    ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
    Node* node = ctx.create_node(NodeType::VarDecl);
    EXPECT_TRUE(scopes.declare_symbol("int", node));
    EXPECT_EQ(scopes.find_symbol("int"), node);
    EXPECT_EQ(scopes.get_all_symbols(), (zk::array<Node*>{node}));
}

// ---------------------------------------------------------------------------
// Resolve scopes.

auto fields(const zk::ResolveScope& s) {
    // The tuple holds copies, so one taken before a call serves as a snapshot, and pointers
    // compare by address. A field added to ResolveScope must be added here as well, or the tests
    // below will not notice changes to it.
    return std::make_tuple(s.skip_fn_bodies, s.parent_fn_node, s.parent_fn, s.parent_struct, s.value_type,
                           s.next_enum_value, s.parent_loop, s.is_escaping, s.module, s.move_outlet, s.block,
                           s.is_lhs, s.parent_type_symbol, s.is_fn_call, s.is_unsafe_block, s.is_sizeof_operand,
                           s.binding_to_come, s.fn_lifetime_params);
}

class ResolveScopeTest : public ::testing::Test, protected zk::testing::ResolverFixture {};

TEST_F(ResolveScopeTest, DefaultIsEmpty) {
    zk::ResolveScope scope;
    EXPECT_EQ(fields(scope), fields(zk::ResolveScope{false, nullptr, nullptr, nullptr, nullptr, 0, nullptr, false,
                                                     nullptr, nullptr, nullptr, false, nullptr, false, false,
                                                     false, false, nullptr}));
    EXPECT_EQ(scope.parent_fn_def(), nullptr);
}

// Each setter is applied to a fully populated base and the result compared with the same change
// made by hand. Fields that no case sets, such as next_enum_value with its 7, are compared too, so
// a setter that forgot to copy them would show up.
TEST_F(ResolveScopeTest, EachSetterChangesOneFieldOfACopy) {
    auto type = [&] { return ctx.create_type(zk::TypeKind::Struct); };
    auto node = [&](NodeType kind = NodeType::Identifier) { return ctx.create_node(kind); };
    Node* block_node = node(NodeType::Block);
    zk::map<std::string, zk::ZelLifetime*> lifetimes;

    // Every field set, so that each setter has something to replace.
    zk::ResolveScope base;
    base.skip_fn_bodies = true;
    base.parent_fn_node = node(NodeType::FnDef);
    base.parent_fn = type();
    base.parent_struct = type();
    base.value_type = type();
    base.next_enum_value = 7;
    base.parent_loop = node(NodeType::ForStmt);
    base.is_escaping = true;
    base.module = module("app", "main");
    base.move_outlet = node();
    base.block = node(NodeType::Block)->data.block;
    base.is_lhs = true;
    base.parent_type_symbol = type();
    base.is_fn_call = true;
    base.is_unsafe_block = true;
    base.is_sizeof_operand = true;
    base.binding_to_come = true;
    base.fn_lifetime_params = &lifetimes;
    const auto original = fields(base);

    // New objects, distinct from those in base; reusing one would hide a setter's effect and make
    // the inequality check below fail.
    zk::ZelType* t = type();
    Node* n = node(NodeType::WhileStmt);
    zk::ast::Module* m = module("app", "other");
    using zk::ResolveScope;
    struct Case {
        const char* setter;
        std::function<ResolveScope(const ResolveScope&)> apply;
        std::function<void(ResolveScope&)> expect;  // the same change made by hand
    };
    const std::vector<Case> cases = {
        {"set_parent_fn", [&](auto& s) { return s.set_parent_fn(t); }, [&](auto& s) { s.parent_fn = t; }},
        {"set_parent_struct", [&](auto& s) { return s.set_parent_struct(t); }, [&](auto& s) { s.parent_struct = t; }},
        {"set_parent_type_symbol", [&](auto& s) { return s.set_parent_type_symbol(t); },
         [&](auto& s) { s.parent_type_symbol = t; }},
        {"set_value_type", [&](auto& s) { return s.set_value_type(t); }, [&](auto& s) { s.value_type = t; }},
        {"set_value_type null", [&](auto& s) { return s.set_value_type(nullptr); },
         [&](auto& s) { s.value_type = nullptr; }},
        {"set_parent_loop", [&](auto& s) { return s.set_parent_loop(n); }, [&](auto& s) { s.parent_loop = n; }},
        {"set_is_escaping", [&](auto& s) { return s.set_is_escaping(false); }, [&](auto& s) { s.is_escaping = false; }},
        {"set_parent_fn_node", [&](auto& s) { return s.set_parent_fn_node(n); },
         [&](auto& s) { s.parent_fn_node = n; }},
        {"set_module", [&](auto& s) { return s.set_module(m); }, [&](auto& s) { s.module = m; }},
        {"set_move_outlet", [&](auto& s) { return s.set_move_outlet(n); }, [&](auto& s) { s.move_outlet = n; }},
        {"set_block", [&](auto& s) { return s.set_block(block_node->data.block); },
         [&](auto& s) { s.block = block_node->data.block; }},
        {"set_is_lhs", [&](auto& s) { return s.set_is_lhs(false); }, [&](auto& s) { s.is_lhs = false; }},
        {"set_is_fn_call", [&](auto& s) { return s.set_is_fn_call(false); }, [&](auto& s) { s.is_fn_call = false; }},
        {"set_is_unsafe_block", [&](auto& s) { return s.set_is_unsafe_block(false); },
         [&](auto& s) { s.is_unsafe_block = false; }},
        {"set_is_sizeof_operand", [&](auto& s) { return s.set_is_sizeof_operand(false); },
         [&](auto& s) { s.is_sizeof_operand = false; }},
        {"set_binding_to_come", [&](auto& s) { return s.set_binding_to_come(false); },
         [&](auto& s) { s.binding_to_come = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        ResolveScope copy = c.apply(base);
        ResolveScope expected = base;
        c.expect(expected);
        // The copy differs from base, so the setter did something; it equals the hand-made
        // version, so nothing else changed; and base still matches its snapshot, so the setter did
        // not write to its source.
        EXPECT_NE(fields(copy), original);
        EXPECT_EQ(fields(copy), fields(expected));
        EXPECT_EQ(fields(base), original);
    }
}

// The function record is returned for an FnDef node. For a node of another kind, here a Block, the
// accessor returns null and does not hand out that node's data as a function record.
TEST_F(ResolveScopeTest, ParentFnDefIsTheRecordOfAFunctionNode) {
    Node* fn = ctx.create_node(NodeType::FnDef);
    zk::ResolveScope scope = zk::ResolveScope{}.set_parent_fn_node(fn);
    EXPECT_EQ(scope.parent_fn_def(), fn->data.fn_def);
    EXPECT_EQ(zk::ResolveScope{}.set_parent_fn_node(ctx.create_node(NodeType::Block)).parent_fn_def(), nullptr);
}

}  // namespace
