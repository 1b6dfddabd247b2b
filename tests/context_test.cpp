/*
 * These tests check the records a compilation context hands out and the state it starts with. The
 * create functions place each record in a pool owned by the context, give nodes, types and
 * lifetimes their ids, and return raw pointers that must stay valid while the pools grow. The
 * environment tests set their variables before building a context, because the root path is taken
 * during construction. The last test checks the numeric codes of intrinsic symbols, which differ
 * between the two revisions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ast/module.h"
#include "ast/node.h"
#include "context/compilation_context.h"

namespace {

using zk::CompilationContext;
using zk::TypeKind;
using zk::ast::NodeType;

// Both counters start at 1. The two types are created between the third and fourth node, so n4
// having id 4 shows that types use up no node ids.
TEST(ContextTest, NodeAndTypeIdsAreCountedSeparately) {
    CompilationContext ctx;
    zk::ast::Node* n1 = ctx.create_node(NodeType::FnDef);
    zk::ast::Node* n2 = ctx.create_node(NodeType::Identifier);
    zk::ast::Node* n3 = ctx.create_node(NodeType::Error);
    zk::ZelType* t1 = ctx.create_type(TypeKind::Int);
    zk::ZelType* t2 = ctx.create_type(TypeKind::Struct);
    zk::ast::Node* n4 = ctx.create_node(NodeType::Block);
    EXPECT_EQ(n1->id, 1u);
    EXPECT_EQ(n2->id, 2u);
    EXPECT_EQ(n3->id, 3u);
    EXPECT_EQ(n4->id, 4u);
    EXPECT_EQ(t1->id, 1u);
    EXPECT_EQ(t2->id, 2u);
    EXPECT_EQ(n1->type, NodeType::FnDef);
    EXPECT_EQ(n1->decl_order, -1);
    EXPECT_EQ(ctx.ast_nodes.size(), 4u);
    EXPECT_EQ(ctx.types.size(), 2u);
}

// Blank does not mean zero throughout: positions and indexes start at -1, because 0 is a valid
// index, and a token's number base starts at 10. Code that fills in these records can rely on
// pointers being null until they are set.
TEST(ContextTest, FactoriesMakeBlankRecords) {
    CompilationContext ctx;
    zk::Token* token = ctx.create_token();
    EXPECT_EQ(token->val.i, 0);
    EXPECT_TRUE(token->str.empty());
    EXPECT_EQ(token->type, zk::TokenType::END);
    EXPECT_EQ(token->pos.line, -1);
    EXPECT_EQ(token->pos.col, -1);
    EXPECT_EQ(token->pos.offset, -1);
    EXPECT_EQ(token->int_base, 10);
    EXPECT_EQ(token->node, nullptr);
    EXPECT_EQ(token->semantic_node, nullptr);

    zk::ast::DeclSpec* spec = ctx.create_decl_spec();
    EXPECT_EQ(spec->flags, 0u);
    EXPECT_TRUE(spec->attributes.empty());

    zk::ZelStructMember* member = ctx.create_struct_member();
    EXPECT_EQ(member->node, nullptr);
    EXPECT_EQ(member->orig_parent, nullptr);
    EXPECT_EQ(member->resolved_type, nullptr);
    EXPECT_EQ(member->parent_struct, nullptr);
    EXPECT_EQ(member->root_variant, nullptr);
    EXPECT_EQ(member->parent_member, nullptr);
    EXPECT_EQ(member->where_condition, nullptr);
    EXPECT_EQ(member->field_index, -1);
    EXPECT_EQ(member->method_index, -1);
    EXPECT_EQ(member->vtable_index, -1);
    EXPECT_EQ(member->symbol, zk::IntrinsicSymbol::None);
    EXPECT_TRUE(member->variants.empty());
    EXPECT_FALSE(member->is_impl_method);

    zk::InterfaceImpl* impl = ctx.create_interface_impl();
    EXPECT_EQ(impl->interface_type, nullptr);
    EXPECT_EQ(impl->impl_type, nullptr);
    EXPECT_EQ(impl->inteface_symbol, zk::IntrinsicSymbol::None);
    EXPECT_TRUE(impl->impl_members.empty());
    EXPECT_EQ(impl->itable_index, -1);
    EXPECT_EQ(impl->where_condition, nullptr);

    zk::ZelEnumVariant* variant = ctx.create_enum_member();
    EXPECT_EQ(variant->index, -1);
    EXPECT_EQ(variant->value, -1);
    EXPECT_TRUE(variant->name.empty());
    EXPECT_EQ(variant->node, nullptr);
    EXPECT_EQ(variant->enum_, nullptr);

    EXPECT_TRUE(ctx.create_where_condition()->bounds.empty());

    zk::Scope* root = ctx.create_scope(nullptr);
    zk::Scope* a = ctx.create_scope(root);
    zk::Scope* b = ctx.create_scope(root);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(root->owner, nullptr);
    EXPECT_TRUE(root->symbols.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a->parent, root);
    EXPECT_EQ(b->parent, root);
    // The root counts as well, and a null parent is what marks it as the outermost scope.
    EXPECT_EQ(ctx.scopes.size(), 3u);

    zk::ast::Node* owner = ctx.create_node(NodeType::FnDef);
    zk::ZelType* origin = ctx.create_type(TypeKind::Struct);
    zk::ZelLifetime* lt = ctx.create_lifetime("this", zk::LifetimeKind::This, owner, origin);
    EXPECT_EQ(lt->name, "this");
    EXPECT_EQ(lt->kind, zk::LifetimeKind::This);
    EXPECT_EQ(lt->owner, owner);
    EXPECT_EQ(lt->origin, origin);
    EXPECT_TRUE(lt->outlives.empty());
}

TEST(ContextTest, FreshContextState) {
    CompilationContext ctx;
    EXPECT_EQ(ctx.flags, 0u);
    // The order is part of the check: module lookup tries "zs" before "z".
    EXPECT_EQ(ctx.file_extensions, (zk::array<std::string>{"zs", "z"}));
    EXPECT_EQ(ctx.stdlib_package, nullptr);
    EXPECT_EQ(ctx.rt_package, nullptr);
    EXPECT_EQ(ctx.rt_module, nullptr);
    EXPECT_EQ(ctx.intrinsics_module, nullptr);
    EXPECT_TRUE(ctx.module_map.empty());
    EXPECT_TRUE(ctx.source_modules.empty());
    EXPECT_TRUE(ctx.package_map.empty());
    EXPECT_TRUE(ctx.header_extracted_symbols.empty());
    // Comparing addresses shows that the getter returns the member itself and not a copy.
    EXPECT_EQ(&ctx.get_platform_tags(), &ctx.platform_tags);
}

// The later revision numbers lifetimes from 1, while a context built without naming a revision
// leaves the id at 0.
TEST(ContextTest, LifetimeIdsInEachRevision) {
    CompilationContext later(zk::Revision::Later);
    zk::ZelLifetime* first = later.create_lifetime("a", zk::LifetimeKind::Param, nullptr, nullptr);
    zk::ZelLifetime* second = later.create_lifetime("b", zk::LifetimeKind::Param, nullptr, nullptr);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(second->id, 2u);

    CompilationContext earlier;
    EXPECT_EQ(earlier.create_lifetime("a", zk::LifetimeKind::Param, nullptr, nullptr)->id, 0u);
}

// Many mixed records: every pointer handed out stays valid and keeps its
// contents while the pools grow, and everything is released with the context
// (the sanitizer build checks for leaks).
TEST(ContextTest, ManyMixedRecordsKeepStableAddresses) {
    // Spread over six cases, this gives 16,667 records for each of the cases 0 to 3 and 16,666 for
    // the other two, enough to make the pools grow many times.
    constexpr int kCount = 100000;
    CompilationContext ctx;
    std::vector<zk::Token*> tokens;
    std::vector<zk::ast::Node*> nodes;
    std::vector<zk::ZelType*> types;
    std::vector<zk::ZelStructMember*> members;
    std::vector<zk::Scope*> scopes;
    std::vector<zk::ZelLifetime*> lifetimes;
    const NodeType node_kinds[] = {NodeType::FnDef, NodeType::Block, NodeType::Identifier, NodeType::VarDecl};
    const TypeKind type_kinds[] = {TypeKind::Struct, TypeKind::Fn, TypeKind::Int, TypeKind::Reference,
                                   TypeKind::Enum, TypeKind::Placeholder, TypeKind::Tuple, TypeKind::Span};
    for (int i = 0; i < kCount; ++i) {
        switch (i % 6) {
            case 0: {
                zk::Token* t = ctx.create_token();
                t->str = "token number " + std::to_string(i);
                t->val.i = i;
                tokens.push_back(t);
                break;
            }
            case 1: {
                // Dividing by 6 gives the round, so the kinds rotate within this case: i = 13 is
                // round 2 and picks Identifier.
                zk::ast::Node* n = ctx.create_node(node_kinds[(i / 6) % 4]);
                n->name = std::to_string(i);
                nodes.push_back(n);
                break;
            }
            case 2: {
                zk::ZelType* t = ctx.create_type(type_kinds[(i / 6) % 8]);
                t->global_id = std::to_string(i);
                if (t->kind == TypeKind::Struct) {
                    // The struct refers to itself as member type and as interface. These links are
                    // not ownership, so releasing the type must not follow them.
                    t->data.struct_->add_member(&ctx, "f", nullptr, t, true);
                    t->data.struct_->add_interface(&ctx, t, t);
                }
                if (t->kind == TypeKind::Fn) t->data.fn->params.add(t);
                types.push_back(t);
                break;
            }
            case 3: members.push_back(ctx.create_struct_member()); members.back()->field_index = i; break;
            case 4: {
                // Each scope has the previous one as its parent, which makes one chain of more
                // than sixteen thousand scopes. Releasing them must not depend on the parent
                // links.
                zk::Scope* s = ctx.create_scope(scopes.empty() ? nullptr : scopes.back());
                s->put("x" + std::to_string(i), nodes.empty() ? nullptr : nodes.back());
                scopes.push_back(s);
                break;
            }
            default:
                lifetimes.push_back(ctx.create_lifetime(std::to_string(i), zk::LifetimeKind::Param, nullptr, nullptr));
                // No pointers are kept for these three kinds. They are here to mix more pools into
                // the run and to be released with the context.
                ctx.create_decl_spec()->flags = static_cast<uint32_t>(i);
                ctx.create_where_condition()->bounds.add({i, nullptr});
                ctx.create_enum_member()->name = std::to_string(i);
                break;
        }
    }
    // The k-th token was made at i = k * 6, so tokens[2] must hold 12. The other kinds add their
    // case number to that, for example k * 6 + 2 for types.
    for (size_t k = 0; k < tokens.size(); ++k) {
        ASSERT_EQ(tokens[k]->val.i, static_cast<int64_t>(k * 6));
        ASSERT_EQ(tokens[k]->str, "token number " + std::to_string(k * 6));
        // The pool's own element k must sit at the address handed out earlier, which shows that
        // records are neither moved nor reordered.
        ASSERT_EQ(&ctx.tokens[k], tokens[k]);
    }
    for (size_t k = 0; k < nodes.size(); ++k) {
        ASSERT_EQ(nodes[k]->name, std::to_string(k * 6 + 1));
        ASSERT_EQ(nodes[k]->id, k + 1);
    }
    for (size_t k = 0; k < types.size(); ++k) {
        ASSERT_EQ(types[k]->global_id, std::to_string(k * 6 + 2));
        ASSERT_EQ(types[k]->id, k + 1);
        ASSERT_EQ(&ctx.types[k], types[k]);
        if (types[k]->kind == TypeKind::Struct) {
            ASSERT_EQ(types[k]->data.struct_->members[0]->resolved_type, types[k]);
        }
        if (types[k]->kind == TypeKind::Fn) {
            ASSERT_EQ(types[k]->data.fn->params[0], types[k]);
        }
    }
    for (size_t k = 0; k < members.size(); ++k) ASSERT_EQ(members[k]->field_index, static_cast<int64_t>(k * 6 + 3));
    for (size_t k = 1; k < scopes.size(); ++k) ASSERT_EQ(scopes[k]->parent, scopes[k - 1]);
    for (size_t k = 0; k < lifetimes.size(); ++k) ASSERT_EQ(lifetimes[k]->name, std::to_string(k * 6 + 5));
    EXPECT_EQ(ctx.ast_nodes.size(), nodes.size());
    EXPECT_EQ(ctx.types.size(), types.size());
}

// Saves ZEL_ROOT and ZEL_HOME and puts them back when the case ends.
class RootEnvTest : public ::testing::Test {
protected:
    // The value is copied into a string because the pointer from getenv may stop being valid once
    // the variable is changed. A missing variable is saved as nullopt, which keeps it apart from
    // an empty one.
    void SetUp() override {
        for (size_t i = 0; i < 2; ++i) {
            const char* value = std::getenv(kNames[i]);
            m_saved[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < 2; ++i) set(kNames[i], m_saved[i]);
    }
    // An empty optional removes the variable, while an empty string sets it to nothing. The table
    // below needs both states.
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    static constexpr const char* kNames[2] = {"ZEL_ROOT", "ZEL_HOME"};
    std::optional<std::string> m_saved[2];
};

// ZEL_ROOT wins whenever it is set, even to an empty string. ZEL_HOME counts only when ZEL_ROOT is
// unset, and with neither the root is empty.
TEST_F(RootEnvTest, DefaultRootComesFromTheEnvironment) {
    using Value = std::optional<std::string>;
    struct Case {
        Value root, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/opt/zel", "/home/zel", "/opt/zel"},
        {"/opt/zel", std::nullopt, "/opt/zel"},
        {"", "/home/zel", ""},  // set but empty still wins
        {"", std::nullopt, ""},
        {std::nullopt, "/home/zel", "/home/zel"},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        set("ZEL_ROOT", c.root);
        set("ZEL_HOME", c.home);
        // Built anew for each row and after both variables are set, since a context made earlier
        // would already hold its root.
        CompilationContext ctx;
        EXPECT_EQ(ctx.root_path, c.expected) << "ZEL_ROOT=" << c.root.value_or("<unset>")
                                             << " ZEL_HOME=" << c.home.value_or("<unset>");
        EXPECT_EQ(ctx.file_extensions, (zk::array<std::string>{"zs", "z"}));
    }
}

// The release itself is checked by a leak-detecting build when the context goes out of scope. The
// maps hold plain pointers to records the pools own, so freeing through both would be a double
// free.
TEST(ContextTest, PackagesAndTheirModulesAreReleasedWithTheContext) {
    CompilationContext ctx;
    zk::ast::Package* pkg = ctx.packages.create();
    pkg->id_path = "app";
    zk::ast::Module* mod = pkg->add_module();
    mod->package = pkg;
    // Long enough to need heap memory, so a module whose destructor is not run would show up as a
    // leak.
    mod->source = std::string(1000, 'x');
    ctx.package_map["app"] = pkg;
    ctx.source_modules["/src/app/m.zs"] = mod;
    EXPECT_EQ(ctx.packages.size(), 1u);
}

// The earlier revision has no ReflectValue or ReflectValueMut and reports -1 for them. The symbols
// that follow are therefore two lower there: AtomicLoad is 43 against 45. The same two symbols
// account for the totals of 48 and 50.
TEST(IntrinsicSymbolTest, ValuesInEachRevision) {
    using zk::IntrinsicSymbol;
    using zk::Revision;
    struct Case {
        IntrinsicSymbol symbol;
        int earlier, later;
    };
    const Case cases[] = {
        {IntrinsicSymbol::None, 0, 0},
        {IntrinsicSymbol::BitNot, 16, 16},
        {IntrinsicSymbol::ReflectDynElem, 42, 42},
        {IntrinsicSymbol::ReflectValue, -1, 43},
        {IntrinsicSymbol::ReflectValueMut, -1, 44},
        {IntrinsicSymbol::AtomicLoad, 43, 45},
        {IntrinsicSymbol::AtomicFetchSub, 47, 49},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::intrinsic_symbol_code(c.symbol, Revision::Earlier), c.earlier) << static_cast<int>(c.symbol);
        EXPECT_EQ(zk::intrinsic_symbol_code(c.symbol, Revision::Later), c.later) << static_cast<int>(c.symbol);
    }
    EXPECT_EQ(zk::intrinsic_symbol_count(Revision::Earlier), 48);
    EXPECT_EQ(zk::intrinsic_symbol_count(Revision::Later), 50);
    // The enum itself is laid out for the later revision, so its end marker must match that count.
    EXPECT_EQ(static_cast<int>(IntrinsicSymbol::__COUNT), 50);
}

}  // namespace
