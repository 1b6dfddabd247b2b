/*
 * Checks how struct and interface types gain members and how the resolver decides whether a type
 * meets an interface, a trait bound or a where-condition. Types are built by hand, members go in
 * through resolve_struct_member, and then implement, embed or a direct check runs over them.
 * Binding through resolve_vtable leaves an InterfaceImpl record on the struct and marks the bound
 * methods; the structural check reads those marks and can add a record of its own. The members a
 * binding needs therefore have to be declared before it. Error texts collect in `messages`, where
 * an empty list is as much a result as an exact text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_harness.h"
#include "resolver_fixture.h"

namespace zk::testing {
namespace {

using ast::FnKind;
using ast::Node;
using ast::NodeType;

// Struct and interface records built by hand, their members declared
// through resolve_struct_member with types set beforehand (so resolving a
// member node gives that type at once).
class InterfacesTest : public ResolverFixture, public ::testing::Test {
protected:
    void SetUp() override {
        resolver.context_init_primitives();
        // Just the text is kept and resolving goes on after an error, so tests can compare the
        // whole list and also look at the state left behind.
        rctx.error_handler = [this](Error error) { messages.push_back(error.message); };
        // An interface declared in this module under a trait's name is taken as that language
        // trait; the same name in `app` is an ordinary interface.
        ops = module("std", "ops");
        app = module("app", "main");
        int_ = rctx.system_types.int_;
        bool_ = rctx.system_types.bool_;
        void_ = rctx.system_types.void_;
        // Used in interface signatures for the implementing type: eq(&This) is met by eq(&Point)
        // on Point.
        this_ = ctx.create_type(TypeKind::This);
    }

    // A struct or interface declared in `in` (the app module by default),
    // laid out already.
    ZelType* container(const std::string& name, bool interface, ast::Module* in = nullptr) {
        ZelType* type = struct_type(interface, decl(NodeType::StructDecl, name, in ? in : app));
        type->name = name;
        type->display_name = name;
        type->data.struct_->type = type;
        // Marked Done from the start, although tests go on adding members afterwards.
        type->data.struct_->resolve_status = ResolveStatus::Done;
        return type;
    }
    // Shorthand for the struct record; it is valid for interfaces too, since container builds both
    // with struct_type.
    static ZelTypeStruct* rec(ZelType* type) { return type->data.struct_; }

    // A method of `owner` of type `type`; a default method (with a body)
    // unless `abstract`.
    ZelStructMember* method(ZelType* owner, const std::string& name, ZelType* type, bool abstract = false,
                            FnKind kind = FnKind::Method) {
        Node* node = decl(NodeType::FnDef, name, app);
        // Attributes are read from this spec. A method node without one is covered by
        // MethodWithoutDeclarationSpecHasNoAttributes.
        node->data.fn_def->decl_spec = ctx.create_decl_spec();
        node->data.fn_def->fn_kind = kind;
        // An empty block is enough: the presence of a body is what makes the method a default one.
        if (!abstract) node->data.fn_def->body = ctx.create_node(NodeType::Block);
        // Has to be set before the next call, which takes the member's type from the node.
        node->resolved_type = type;
        return resolver.resolve_struct_member(owner, node, scope);
    }
    ZelStructMember* abstract_method(ZelType* owner, const std::string& name, ZelType* type) {
        return method(owner, name, type, true);
    }
    ZelStructMember* field(ZelType* owner, const std::string& name, ZelType* type) {
        Node* node = decl(NodeType::VarDecl, name, app);
        node->data.var_decl->is_field = true;
        node->resolved_type = type;
        return resolver.resolve_struct_member(owner, node, scope);
    }
    // The embedding field `name` of `owner`, of type `embedded`.
    Node* embed_field(ZelType* owner, ZelType* embedded, const std::string& name) {
        Node* node = decl(NodeType::VarDecl, name, app);
        node->data.var_decl->is_field = true;
        node->data.var_decl->is_embed = true;
        node->resolved_type = embedded;
        resolver.resolve_struct_member(owner, node, scope);
        return node;
    }
    // `owner` embeds `embedded` through a new field.
    Node* embed(ZelType* owner, ZelType* embedded, const std::string& name = "base") {
        Node* node = embed_field(owner, embedded, name);
        // The field must be a member by now: promoted members point to it through parent_member,
        // which tests compare with the node's resolved_field.
        resolver.resolve_struct_embed(owner, node, scope);
        return node;
    }
    // `owner` names `iface` in its implement list.
    void implement(ZelType* owner, ZelType* iface) {
        // The identifier node gives the binding a place to report errors. Passing null there makes
        // it silent, as StructuralSatisfactionReportsNothing shows.
        resolver.resolve_vtable(iface, owner, decl(NodeType::Identifier, "entry", app), false);
    }

    ZelType* fn(ZelType* ret, const TypeList& params = {}) {
        // Equal signatures give the same object, so tests can compare fn types with EXPECT_EQ on
        // pointers.
        return resolver.get_fn_type(ret, params, false, nullptr, false, nullptr);
    }
    ZelType* ref(ZelType* elem, TypeKind kind = TypeKind::Reference) { return resolver.get_pointer_type(elem, kind); }

    // The interfaces a struct records, in order, with the table in step.
    std::vector<ZelType*> implemented(ZelType* type) {
        // Each list entry must be what the table holds for its interface, and the equal sizes rule
        // out table entries missing from the list. A mismatch is reported as a test failure from
        // inside this helper.
        std::vector<ZelType*> result;
        for (InterfaceImpl* impl : rec(type)->interfaces) {
            result.push_back(impl->interface_type);
            EXPECT_EQ(rec(type)->interface_table[impl->interface_type], impl);
        }
        EXPECT_EQ(rec(type)->interface_table.size(), rec(type)->interfaces.size());
        return result;
    }
    InterfaceImpl* impl_of(ZelType* type, ZelType* iface) {
        // Looked up with get so that a missing interface yields null; tests use this to check for
        // absence too.
        InterfaceImpl** found = rec(type)->interface_table.get(iface);
        return found ? *found : nullptr;
    }

    ResolveScope scope;
    // Grows over a whole test, so loops over cases clear it at the start of each round.
    std::vector<std::string> messages;
    ast::Module* ops = nullptr;
    ast::Module* app = nullptr;
    ZelType* int_ = nullptr;
    ZelType* bool_ = nullptr;
    ZelType* void_ = nullptr;
    ZelType* this_ = nullptr;
};

// ---- Struct members ---------------------------------------------------------------

TEST_F(InterfacesTest, FieldsGetIndicesAndOneThisLifetime) {
    ZelType* s = container("S", false);
    ZelStructMember* count = field(s, "count", int_);
    // An int field holds no borrow; the lifetime appears with the first reference field.
    EXPECT_EQ(rec(s)->this_lifetime, nullptr);  // no borrow held yet
    ZelStructMember* first = field(s, "first", ref(int_));
    ZelLifetime* lifetime = rec(s)->this_lifetime;
    ASSERT_NE(lifetime, nullptr);
    field(s, "second", ref(bool_, TypeKind::MutRef));
    field(s, "raw", ref(int_, TypeKind::Pointer));

    // The later reference field reuses the lifetime made for `first`. Another object would split
    // the fields of one struct over two `this` lifetimes.
    EXPECT_EQ(rec(s)->this_lifetime, lifetime);
    EXPECT_EQ(lifetime->name, "this");
    EXPECT_EQ(lifetime->kind, LifetimeKind::This);
    EXPECT_EQ(lifetime->origin, s);
    EXPECT_EQ(count->field_index, 0);
    // Indices follow the order of declaration, with `count` at 0.
    EXPECT_EQ(first->field_index, 1);
    EXPECT_EQ(first->resolved_type, ref(int_));
    EXPECT_EQ(first->node->data.var_decl->resolved_field, first);
    EXPECT_EQ(rec(s)->fields.size(), 4u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(InterfacesTest, MoveReferenceFieldIsReportedAndKept) {
    ZelType* s = container("S", false);
    ZelStructMember* member = field(s, "owned", ref(int_, TypeKind::MoveRef));
    // The field is reported but not dropped: it keeps its type and still gives the struct its
    // `this` lifetime.
    EXPECT_EQ(messages, std::vector<std::string>{"'&move' references cannot be used as struct fields; use Box<T> instead"});
    EXPECT_EQ(member->resolved_type, ref(int_, TypeKind::MoveRef));
    EXPECT_NE(rec(s)->this_lifetime, nullptr);
}

TEST_F(InterfacesTest, MembersOfALanguageTraitCarryItsSymbol) {
    ZelType* copy = container("Copy", true, ops);
    // Differs from the interface above in its module alone, so a lookup by bare name would wrongly
    // give this one the Copy symbol.
    ZelType* plain = container("Copy", true, app);  // same name, not the trait
    EXPECT_EQ(abstract_method(copy, "copy", fn(void_))->symbol, IntrinsicSymbol::Copy);
    EXPECT_EQ(abstract_method(plain, "copy", fn(void_))->symbol, IntrinsicSymbol::None);
    // Fields of the trait take its symbol as well, not just methods.
    EXPECT_EQ(field(copy, "x", int_)->symbol, IntrinsicSymbol::Copy);
}

TEST_F(InterfacesTest, MethodAttributesNameIntrinsicSymbols) {
    // Parsed from source because attributes live in the declaration nodes, which the hand-built
    // methods leave empty.
    test::ParseHarness h(
        "struct S {\n"
        "    @[std.ops.Copy] func copy(other: &S) {}\n"
        "    @[foo.bar] func odd() {}\n"
        "    @[std.ops.Eq] @[std.ops.Hash] func both() {}\n"
        "    func plain() {}\n"
        "}\n");
    Node* root = h.parse_module();
    ASSERT_TRUE(h.errors().empty()) << h.errors()[0];
    // The nodes belong to the harness's context, so the resolver has to come from there too, along
    // with its own error handler; the fixture's `messages` sees nothing of this.
    Resolver r = h.context().create_resolver();
    r.context_init_primitives();
    std::vector<std::string> received;
    h.context().resolve_ctx.error_handler = [&](Error error) { received.push_back(error.message); };

    Node* decl_node = root->data.root->top_level_decls.at(0);
    ZelType* s = h.context().create_type(TypeKind::Struct);
    s->data.struct_->node = decl_node;
    // All four methods share one type, as signatures play no part in this test.
    ZelType* fn_type = r.get_fn_type(r.context()->system_types.void_, {}, false, nullptr, false, nullptr);
    std::vector<ZelStructMember*> members;
    ResolveScope local;
    for (Node* member : decl_node->data.struct_decl->members) {
        member->resolved_type = fn_type;
        members.push_back(r.resolve_struct_member(s, member, local));
    }
    ASSERT_EQ(members.size(), 4u);

    // The unknown term is reported once and its method gets no symbol, but the methods after it
    // are still handled.
    EXPECT_EQ(received, std::vector<std::string>{"invalid attribute term 'foo.bar'"});
    EXPECT_EQ(members[0]->symbol, IntrinsicSymbol::Copy);
    EXPECT_EQ(members[1]->symbol, IntrinsicSymbol::None);
    EXPECT_EQ(members[2]->symbol, IntrinsicSymbol::Hash);  // the later attribute wins
    EXPECT_EQ(members[3]->symbol, IntrinsicSymbol::None);
    auto& table = s->data.struct_->member_intrinsics;
    // Four methods give three entries: Copy for the first, and Eq and Hash both for `both`. The
    // member itself has room for one symbol, while the table keeps every symbol named.
    EXPECT_EQ(table.size(), 3u);
    EXPECT_EQ(table[IntrinsicSymbol::Copy], members[0]);
    EXPECT_EQ(table[IntrinsicSymbol::Eq], members[2]);
    EXPECT_EQ(table[IntrinsicSymbol::Hash], members[2]);
    EXPECT_EQ(members[0]->method_index, 0);
    // The method with the rejected attribute still takes index 1, so the last one is 3.
    EXPECT_EQ(members[3]->method_index, 3);
}

TEST_F(InterfacesTest, MethodWithoutDeclarationSpecHasNoAttributes) {
    ZelType* s = container("S", false);
    // Built without the helper `method`, which would have added a declaration spec.
    Node* node = decl(NodeType::FnDef, "made", app);
    node->resolved_type = fn(void_);
    ZelStructMember* member = resolver.resolve_struct_member(s, node, scope);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->resolved_type, fn(void_));
    EXPECT_TRUE(messages.empty());
}

// ---- Binding to an interface ---------------------------------------------------------

TEST_F(InterfacesTest, OnlyTheFirstMissingMethodIsReported) {
    struct Case {
        const char* label;
        std::vector<std::string> defined;
    };
    // The interface lists `a` before `b`. When the struct defines `b` alone, binding stops at the
    // missing `a` and never gets to `b`, so both rows give the same single message and an empty
    // impl_members.
    for (const Case& c : std::vector<Case>{{"defines b only", {"b"}}, {"defines neither", {}}}) {
        SCOPED_TRACE(c.label);
        messages.clear();
        ZelType* iface = container("I", true);
        abstract_method(iface, "a", fn(void_));
        abstract_method(iface, "b", fn(void_));
        ZelType* s = container("S", false);
        for (const std::string& name : c.defined) method(s, name, fn(void_));

        implement(s, iface);
        EXPECT_EQ(messages, std::vector<std::string>{"interface method 'a' has not been implemented"});
        // The record stays; the members after the missing one are not bound.
        ASSERT_NE(impl_of(s, iface), nullptr);
        EXPECT_TRUE(impl_of(s, iface)->impl_members.empty());
    }
}

TEST_F(InterfacesTest, DefaultMethodsAreCopiedExceptConstructorAndDestructor) {
    ZelType* iface = container("Shape", true);
    ZelStructMember* describe = method(iface, "describe", fn(int_));
    // Both special methods have bodies, so only their kind can keep them from being copied like
    // `describe`.
    method(iface, "new", fn(void_), false, FnKind::Constructor);
    method(iface, "delete", fn(void_), false, FnKind::Destructor);
    abstract_method(iface, "area", fn(int_));
    ZelType* s = container("Square", false);
    ZelStructMember* area = method(s, "area", fn(int_));

    implement(s, iface);
    EXPECT_TRUE(messages.empty());
    ZelStructMember* copied = rec(s)->find_member("describe");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, describe);
    EXPECT_EQ(copied->orig_parent, iface);
    // The copy is a new member that shares the declaration node; orig_parent remembers the
    // interface it came from.
    EXPECT_EQ(copied->node, describe->node);
    // Square's own `area` took index 0 before the binding, so the copied method comes next.
    EXPECT_EQ(copied->method_index, 1);
    ASSERT_EQ(copied->resolved_type->kind, TypeKind::Fn);
    // The type is rebuilt for the new owner: its container is now a reference to Square instead of
    // the interface.
    EXPECT_EQ(copied->resolved_type->data.fn->container_ref, ref(s));
    EXPECT_EQ(copied->resolved_type->data.fn->return_type, int_);
    EXPECT_EQ(rec(s)->find_member("new"), nullptr);
    EXPECT_EQ(rec(s)->find_member("delete"), nullptr);

    InterfaceImpl* impl = impl_of(s, iface);
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->impl_type, s);
    // Follows the interface's order, describe then area, although Square holds them as area then
    // describe. The skipped constructor and destructor leave no gaps.
    EXPECT_EQ(impl->impl_members, (ImplMembers{copied, area}));
    EXPECT_TRUE(copied->is_impl_method);
    EXPECT_TRUE(area->is_impl_method);
}

TEST_F(InterfacesTest, ImplementingMethodTakesTheTraitSymbol) {
    ZelType* eq = container("Eq", true, ops);
    // With This replaced by Point, the parameter becomes &Point, which is what `own` declares.
    abstract_method(eq, "eq", fn(bool_, {ref(this_)}));
    ZelType* s = container("Point", false);
    ZelStructMember* own = method(s, "eq", fn(bool_, {ref(s)}));

    implement(s, eq);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(own->is_impl_method);
    // Point itself is an ordinary app type, so the symbol can only have come from the binding. It
    // must also reach member_intrinsics, where a lookup by symbol finds the method.
    EXPECT_EQ(own->symbol, IntrinsicSymbol::Eq);
    EXPECT_EQ(rec(s)->member_intrinsics[IntrinsicSymbol::Eq], own);
    EXPECT_EQ(impl_of(s, eq)->inteface_symbol, IntrinsicSymbol::Eq);
}

TEST_F(InterfacesTest, SymbolOfAMethodComesFromTheEmbeddedTrait) {
    // Num declares `add` itself, so its own member carries no symbol; the
    // embedded Add declares the same method.
    ZelType* add = container("Add", true, ops);
    abstract_method(add, "add", fn(this_, {ref(this_)}));
    ZelType* num = container("Num", true);
    ZelStructMember* declared = abstract_method(num, "add", fn(this_, {ref(this_)}));
    // Num already has `add`, so embedding keeps that member and its missing symbol. The link to
    // the Add trait remains in Num's embeds.
    embed(num, add);
    abstract_method(num, "neg", fn(this_));
    ASSERT_EQ(rec(num)->find_member("add"), declared);
    ASSERT_EQ(declared->symbol, IntrinsicSymbol::None);
    ZelType* s = container("Money", false);
    ZelStructMember* plus = method(s, "add", fn(s, {ref(s)}));
    ZelStructMember* neg = method(s, "neg", fn(s));

    implement(s, num);
    EXPECT_TRUE(messages.empty());
    // Although the member bound against has no symbol, the search goes on into the embedded Add,
    // which declares a method of that name.
    EXPECT_EQ(plus->symbol, IntrinsicSymbol::Add);
    // No embedded trait declares `neg`, so it must not pick up Add's symbol from the method before
    // it.
    EXPECT_EQ(neg->symbol, IntrinsicSymbol::None);
    EXPECT_EQ(rec(s)->member_intrinsics[IntrinsicSymbol::Add], plus);
    // The record carries the symbol of the last method bound.
    EXPECT_EQ(impl_of(s, num)->inteface_symbol, IntrinsicSymbol::None);
}

TEST_F(InterfacesTest, MismatchedMemberIsReported) {
    struct Case {
        const char* label;
        bool as_field;
    };
    ZelType* s_type = nullptr;
    for (const Case& c : std::vector<Case>{{"other return type", false}, {"a field of that name", true}}) {
        SCOPED_TRACE(c.label);
        messages.clear();
        ZelType* iface = container("Eq", true, ops);
        abstract_method(iface, "eq", fn(bool_, {ref(this_)}));
        abstract_method(iface, "after", fn(void_));
        s_type = container("Point", false);
        if (c.as_field) {
            // A field named `eq` counts as a member that does not match, not as a missing method,
            // so the message is the same as for a wrong signature.
            field(s_type, "eq", bool_);
        } else {
            // The parameter fits; just the return type differs, void instead of bool.
            method(s_type, "eq", fn(void_, {ref(s_type)}));
        }
        ZelStructMember* after = method(s_type, "after", fn(void_));

        implement(s_type, iface);
        EXPECT_EQ(messages, std::vector<std::string>{"member 'eq' does not match definition from interface of Eq"});
        EXPECT_FALSE(after->is_impl_method);  // binding stopped at the mismatch
        // As with a missing method, the record made at the start of the binding stays after the
        // error.
        EXPECT_NE(impl_of(s_type, iface), nullptr);
    }
}

// ---- Embedding ----------------------------------------------------------------------

TEST_F(InterfacesTest, EmbeddedStructFieldsArePromotedAndHidden) {
    ZelType* inner = container("Inner", false);
    field(inner, "z", int_);
    ZelType* base = container("Base", false);
    ZelStructMember* x = field(base, "x", int_);
    field(base, "y", bool_);
    // Done before S embeds Base, so that Base already has the promoted `z` to pass on.
    Node* inner_field = embed(base, inner, "in");
    ZelType* s = container("S", false);
    // Declared before the embed, so promotion finds the name `y` taken and skips Base's field.
    ZelStructMember* own_y = field(s, "y", int_);
    Node* base_field = embed(s, base, "base");
    EXPECT_TRUE(messages.empty());

    ZelStructMember* embedding = base_field->data.var_decl->resolved_field;
    ZelStructMember* promoted_x = rec(s)->find_member("x");
    ASSERT_NE(promoted_x, nullptr);
    // The index counts within Base, not within S: `x` is 0 there, while S has its own `y` at 0.
    // Reaching it means going through parent_member first.
    EXPECT_EQ(promoted_x->field_index, x->field_index);
    EXPECT_EQ(promoted_x->parent_member, embedding);
    EXPECT_EQ(promoted_x->orig_parent, base);
    EXPECT_EQ(rec(s)->find_member("y"), own_y);  // the struct's own field hides the promoted one
    // Promoted members are not the struct's own layout fields.
    EXPECT_EQ(rec(s)->fields.size(), 2u);
    EXPECT_EQ(rec(s)->own_fields().size(), 2u);

    // A field promoted twice hangs off the struct's copy of its embedding field.
    ZelStructMember* base_z = rec(base)->find_member("z");
    ASSERT_NE(base_z, nullptr);
    // In Base, `z` hangs off Base's own embedding field. One level up, S must use its copy of
    // `in`, whose parent leads on to `base`; otherwise the path S to base to in to z would lose
    // its first step.
    EXPECT_EQ(base_z->parent_member, inner_field->data.var_decl->resolved_field);
    ZelStructMember* promoted_z = rec(s)->find_member("z");
    ASSERT_NE(promoted_z, nullptr);
    EXPECT_EQ(promoted_z->parent_member, rec(s)->find_member("in"));
    EXPECT_EQ(promoted_z->field_index, 0);
}

TEST_F(InterfacesTest, EmbeddingAStructImplementsItsInterfaces) {
    ZelType* iface = container("Greeter", true);
    abstract_method(iface, "greet", fn(int_));
    ZelType* base = container("Base", false);
    method(base, "greet", fn(int_));
    // Bound before the embed, because the embed passes on the interfaces Base has recorded.
    implement(base, iface);
    ZelType* s = container("S", false);
    Node* base_field = embed(s, base);
    EXPECT_TRUE(messages.empty());

    ZelStructMember* greet = rec(s)->find_member("greet");
    ASSERT_NE(greet, nullptr);
    EXPECT_EQ(greet->orig_parent, base);
    EXPECT_EQ(greet->parent_member, base_field->data.var_decl->resolved_field);
    EXPECT_EQ(implemented(s), std::vector<ZelType*>{iface});
    InterfaceImpl* impl = impl_of(s, iface);
    EXPECT_NE(impl, impl_of(base, iface));  // a record of its own
    EXPECT_EQ(impl->impl_type, s);
    // The record lists S's promoted copy of greet, not Base's member, so calls through the
    // interface keep the step through the embedding field.
    EXPECT_EQ(impl->impl_members, ImplMembers{greet});
}

TEST_F(InterfacesTest, ConflictingMethodGivesUpOnlyTheEmbeddedInterface) {
    struct Case {
        const char* label;
        bool declared_before;  // the struct names the interface itself first
        std::vector<std::string> expected_messages;
    };
    // In the second row the one expected message comes from implement, which ran before the embed.
    // The embed itself adds none in either row.
    const std::vector<Case> cases = {
        {"interface reached only through the embed", false, {}},
        {"interface declared before", true, {"member 'greet' does not match definition from interface of Greeter"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        ZelType* iface = container("Greeter", true);
        abstract_method(iface, "greet", fn(int_));
        ZelType* other = container("Other", true);
        ZelType* base = container("Base", false);
        method(base, "greet", fn(int_));
        implement(base, iface);
        ZelType* s = container("S", false);
        // Returns void where the interface wants int, and hides Base's fitting greet.
        method(s, "greet", fn(void_));
        // An interface without methods, recorded first, to show that giving up Greeter leaves the
        // other records alone.
        implement(s, other);
        if (c.declared_before) implement(s, iface);
        // Null in the first row. In the second it is compared after the embed, to check that the
        // record was not replaced by a new one.
        InterfaceImpl* declared = impl_of(s, iface);

        embed(s, base);
        EXPECT_EQ(messages, c.expected_messages);
        if (c.declared_before) {
            EXPECT_EQ(implemented(s), (std::vector<ZelType*>{other, iface}));
            EXPECT_EQ(impl_of(s, iface), declared);
        } else {
            EXPECT_EQ(implemented(s), std::vector<ZelType*>{other});
        }
    }
}

TEST_F(InterfacesTest, InterfaceEmbeddingCopiesOnlyMissingMethods) {
    ZelType* add = container("Add", true, ops);
    ZelStructMember* add_method = abstract_method(add, "add", fn(this_, {ref(this_)}));
    abstract_method(add, "shared", fn(int_));
    ZelType* num = container("Num", true);
    // Returns bool where Add's `shared` returns int. The interface's own method wins and the
    // difference is not reported.
    ZelStructMember* own_shared = abstract_method(num, "shared", fn(bool_));

    embed(num, add);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rec(num)->embeds, TypeList{add});
    ZelStructMember* copied = rec(num)->find_member("add");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->orig_parent, add);
    // As with default methods copied into a struct, the copy shares the declaration node. It keeps
    // the trait's symbol and is entered in Num's symbol table.
    EXPECT_EQ(copied->node, add_method->node);
    EXPECT_EQ(copied->symbol, IntrinsicSymbol::Add);
    EXPECT_EQ(rec(num)->member_intrinsics[IntrinsicSymbol::Add], copied);
    EXPECT_EQ(rec(num)->find_member("shared"), own_shared);
    EXPECT_EQ(own_shared->resolved_type, fn(bool_));
    // orig_parent is null for a member declared here and names the source for a copied one.
    EXPECT_EQ(own_shared->orig_parent, nullptr);
}

TEST_F(InterfacesTest, InvalidEmbeds) {
    ZelType* iface = container("I", true);
    // The field may have any type; it is the embed step below that refuses int and leaves `embeds`
    // empty.
    Node* bad = embed_field(iface, int_, "n");
    resolver.resolve_struct_embed(iface, bad, scope);
    EXPECT_EQ(messages, std::vector<std::string>{"invalid embed, can only embed an interface or struct"});
    EXPECT_TRUE(rec(iface)->embeds.empty());

    // A struct into an interface is reported, and embedded as into an interface.
    messages.clear();
    ZelType* s = container("S", false);
    method(s, "run", fn(void_));
    // The error does not stop the embedding: `embeds` gains S, and `run` is copied although the
    // target is an interface.
    embed(iface, s);
    EXPECT_EQ(messages, std::vector<std::string>{"cannot embed 'S' into 'I'"});
    EXPECT_EQ(rec(iface)->embeds, TypeList{s});
    EXPECT_NE(rec(iface)->find_member("run"), nullptr);
}

// ---- Cycles ---------------------------------------------------------------------------

TEST_F(InterfacesTest, InterfacesEmbeddingEachOtherEnd) {
    ZelType* a = container("A", true);
    abstract_method(a, "a", fn(void_));
    ZelType* b = container("B", true);
    abstract_method(b, "b", fn(void_));
    ZelType* unrelated = container("X", true);
    embed(a, b);
    embed(b, a);
    // By now A embeds B and B embeds A; this adds the shortest cycle, A in itself.
    embed(a, a, "self");

    EXPECT_NE(rec(a)->find_member("b"), nullptr);
    EXPECT_NE(rec(b)->find_member("a"), nullptr);
    EXPECT_TRUE(resolver.interface_satisfies_trait(a, b));
    EXPECT_TRUE(resolver.interface_satisfies_trait(b, a));
    // The negative answer is the demanding one: every embed has to be searched, so the walk must
    // notice interfaces it has visited already.
    EXPECT_FALSE(resolver.interface_satisfies_trait(a, unrelated));
    EXPECT_FALSE(resolver.check_trait_bound(int_, a));
    // Collecting intrinsics walks the same cycle and finds none, since neither interface is a
    // language trait.
    EXPECT_TRUE(resolver.interface_get_intrinsics(a).empty());

    ZelType* s = container("S", false);
    method(s, "a", fn(void_));
    method(s, "b", fn(void_));
    // B holds its own `b` and a copy of A's `a`, so this one binding marks both methods of S as
    // implementing. That mark is what the structural check against A needs below.
    implement(s, b);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(resolver.struct_satisfies_interface(s, a));
}

TEST_F(InterfacesTest, BindingThroughInterfacesThatLeadBackEnds) {
    ZelType* x = container("X", true);
    ZelType* y = container("Y", true);
    // X records that it implements Y, and Y that it implements X, without a real binding. Binding
    // S to X follows these records.
    rec(x)->add_interface(&ctx, y, x);
    rec(y)->add_interface(&ctx, x, y);
    ZelType* s = container("S", false);
    implement(s, x);
    // Y is reached through X and then leads back to X, which S has recorded already; each
    // interface appears once.
    EXPECT_EQ(implemented(s), (std::vector<ZelType*>{x, y}));

    // A struct embedding itself leaves its records as they were.
    ZelType* iface = container("I", true);
    abstract_method(iface, "run", fn(void_));
    ZelType* self = container("Self", false);
    ZelStructMember* run = method(self, "run", fn(void_));
    implement(self, iface);
    // Source and target are the same struct here, so its members and records are read while others
    // might be added to them.
    embed(self, self, "me");
    EXPECT_EQ(implemented(self), std::vector<ZelType*>{iface});
    EXPECT_EQ(impl_of(self, iface)->impl_members, ImplMembers{run});
    EXPECT_TRUE(messages.empty());
}

TEST_F(InterfacesTest, StructuralChecksThatAskThemselvesEnd) {
    // I.f takes &A where S.f takes *B, and B.g takes &S where A.g takes *I:
    // whether S meets I depends on whether A meets B, which depends on the
    // first question.
    ZelType* a = container("A", false);
    ZelType* s = container("S", false);
    ZelType* i = container("I", true);
    ZelType* b = container("B", true);
    abstract_method(i, "f", fn(void_, {ref(a)}));
    abstract_method(b, "g", fn(void_, {ref(s)}));
    // Marked by hand: the structural check accepts just methods that implement something, and
    // without the mark it would stop before comparing the parameters.
    method(s, "f", fn(void_, {ref(b, TypeKind::Pointer)}))->is_impl_method = true;
    method(a, "g", fn(void_, {ref(i, TypeKind::Pointer)}))->is_impl_method = true;

    EXPECT_FALSE(resolver.struct_satisfies_interface(s, i));
    // No record may remain from a question given up halfway, because a later check would find it
    // in the table and answer true.
    EXPECT_TRUE(implemented(s).empty());
    EXPECT_TRUE(implemented(a).empty());
}

// ---- Structural satisfaction ---------------------------------------------------------

TEST_F(InterfacesTest, StructuralSatisfactionRecordsTheImplementation) {
    ZelType* named = container("Named", true);
    abstract_method(named, "greet", fn(int_));
    ZelType* greeter = container("Greeter", true);
    abstract_method(greeter, "greet", fn(int_));

    ZelType* bound = container("Bound", false);
    method(bound, "greet", fn(int_));
    // Named has the same method as Greeter. Binding to Named marks greet as implementing, and this
    // is what lets the unrelated Greeter be met structurally.
    implement(bound, named);
    EXPECT_TRUE(resolver.struct_satisfies_interface(bound, greeter));
    // The successful check added Greeter's record after Named's, although S never names Greeter;
    // the call below can then use it.
    EXPECT_EQ(implemented(bound), (std::vector<ZelType*>{named, greeter}));
    EXPECT_TRUE(resolver.struct_satisfies_interface(bound, greeter));  // now through the table

    struct Case {
        const char* label;
        ZelType* type;
    };
    ZelType* unbound = container("Unbound", false);
    method(unbound, "greet", fn(int_));  // never bound: not an implementing method
    ZelType* other_type = container("OtherType", false);
    // Marked by hand so that the signature is the sole reason for the refusal, unlike the row
    // before it.
    method(other_type, "greet", fn(void_))->is_impl_method = true;
    ZelType* missing = container("Missing", false);
    for (const Case& c : std::vector<Case>{{"unbound method", unbound},
                                            {"other signature", other_type},
                                            {"no method", missing}}) {
        EXPECT_FALSE(resolver.struct_satisfies_interface(c.type, greeter)) << c.label;
        // A failed check leaves no record behind, so asking again cannot turn the answer into
        // true.
        EXPECT_TRUE(rec(c.type)->interfaces.empty()) << c.label;
    }
    // The second type has no methods to miss, but it is a struct, and so it cannot be satisfied.
    EXPECT_FALSE(resolver.struct_satisfies_interface(bound, container("NotAnInterface", false)));
    EXPECT_TRUE(messages.empty());
}

TEST_F(InterfacesTest, StructuralSatisfactionReportsNothing) {
    // A default method whose name the struct uses with another signature:
    // the binding fails with no place to report, and the struct does not
    // meet the interface.
    ZelType* iface = container("Greeter", true);
    abstract_method(iface, "greet", fn(int_));
    method(iface, "hello", fn(int_));
    ZelType* s = container("S", false);
    // Marked and fitting, so the check gets past greet and goes on to the binding, where `hello`
    // clashes with the default method of that name.
    method(s, "greet", fn(int_))->is_impl_method = true;
    method(s, "hello", fn(void_));
    EXPECT_FALSE(resolver.struct_satisfies_interface(s, iface));
    EXPECT_TRUE(implemented(s).empty());

    // Nor does a binding without a place to report a missing method.
    ZelType* empty = container("Empty", false);
    // The third argument is the place to report at. With null, the failed binding gives no message
    // and keeps no record, in contrast to implement, where the record stays.
    resolver.resolve_vtable(iface, empty, nullptr, false);
    EXPECT_TRUE(implemented(empty).empty());
    EXPECT_TRUE(messages.empty());
}

// ---- Members copied between struct types ----------------------------------------------

TEST_F(InterfacesTest, CopyStructMembersOverridesMethodsInPlace) {
    ZelType* from = container("Generic", false);
    ZelStructMember* x = field(from, "x", int_);
    field(from, "y", bool_);
    ZelStructMember* run = method(from, "run", fn(int_));
    // Set by hand, to see that copying carries the symbol over to the target and into its table.
    run->symbol = IntrinsicSymbol::Hash;
    ZelType* to = container("Instance", false);
    method(to, "first", fn(void_));
    ZelStructMember* old_run = method(to, "run", fn(void_));
    // Becomes parent_member of the copied fields, as an embedding field would.
    ZelStructMember* embedding = field(to, "host", int_);

    resolver.copy_struct_members(from, to, embedding);
    // The existing member object is overwritten, not replaced, so pointers to it stay valid. It
    // takes the node, type and symbol of the source but keeps its own method index 1.
    EXPECT_EQ(rec(to)->find_member("run"), old_run);
    EXPECT_EQ(old_run->node, run->node);
    EXPECT_EQ(old_run->resolved_type, fn(int_));
    EXPECT_EQ(old_run->method_index, 1);
    EXPECT_EQ(old_run->symbol, IntrinsicSymbol::Hash);
    EXPECT_EQ(rec(to)->member_intrinsics[IntrinsicSymbol::Hash], old_run);
    ZelStructMember* copied_x = rec(to)->find_member("x");
    ASSERT_NE(copied_x, nullptr);
    EXPECT_EQ(copied_x->parent_member, embedding);
    // Copied fields keep the index they have in the source, since that is their position inside
    // the embedding field.
    EXPECT_EQ(copied_x->field_index, x->field_index);

    ZelType* plain = container("Plain", false);
    resolver.copy_struct_members(from, plain, nullptr);
    EXPECT_EQ(rec(plain)->find_member("y")->field_index, 1);
    // Without an embedding field the copied fields have no parent, yet `y` keeps index 1.
    EXPECT_EQ(rec(plain)->find_member("y")->parent_member, nullptr);
    EXPECT_EQ(rec(plain)->members.size(), 3u);
}

// ---- Comparing against the interface's member type -----------------------------------

TEST_F(InterfacesTest, CompareImplType) {
    ZelType* iface = container("Shape", true);
    ZelType* square = container("Square", false);
    implement(square, iface);
    ZelType* iface_again = container("Shape", true);  // another instance of the same declaration
    // Sharing the declaration node makes the two interface types instances of one declaration,
    // though they are different objects.
    rec(iface_again)->node = rec(iface)->node;
    ZelType* circle = container("Circle", false);
    // The record is added directly, without binding. Circle's table holds iface_again, so
    // comparing it with `iface` has to go by the declaration.
    rec(circle)->add_interface(&ctx, iface_again, circle);
    ZelType* plain = container("Plain", false);
    ZelType* generic_instance = ctx.create_type(TypeKind::Subtype);
    generic_instance->data.subtype->generic = plain;
    ZelType* int64 = rctx.system_types.int64;

    struct Case {
        const char* label;
        ZelType* base;
        ZelType* impl;
        bool expected;
    };
    // The order of the pair matters: `base` is the interface's side and `impl` the struct's. An
    // int result may be implemented as int64, but int64 not as int. References, parameters and
    // return types lead to the same comparison one level down: &Shape against &Square asks for
    // Shape against Square, which holds because Square recorded Shape.
    const std::vector<Case> cases = {
        {"same object", fn(int_), fn(int_), true},
        {"references to the same struct", resolver.create_pointer_type(square, TypeKind::Reference),
         resolver.create_pointer_type(square, TypeKind::Reference), true},
        {"references to different structs", ref(square), ref(plain), false},
        {"interface and an implementer", iface, square, true},
        {"interface and an implementer of another instance", iface, circle, true},
        {"interface and a stranger", iface, plain, false},
        {"reference to interface and to implementer", ref(iface), ref(square), true},
        {"instance of a generic and the generic", plain, generic_instance, true},
        {"the generic and its instance", generic_instance, plain, true},
        {"different parameter counts", fn(void_, {int_}), fn(void_, {int_, int_}), false},
        {"function against a field", fn(int_), int_, false},
        {"parameters compared the same way", fn(void_, {ref(iface)}), fn(void_, {ref(square)}), true},
        {"return types compared the same way", fn(iface), fn(square), true},
        {"return type widened", fn(int_), fn(int64), true},
        {"return type narrowed", fn(int64), fn(int_), false},
        {"null against a type", nullptr, int_, false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.compare_impl_type(c.base, c.impl), c.expected) << c.label;
}

// ---- Constructor-shaped interfaces ----------------------------------------------------

class ConstructorInterfaceTest : public InterfacesTest {
protected:
    // A function definition of `kind` whose parameters have the given
    // types; those listed in `defaults` have a default value.
    ZelStructMember* ctor(ZelType* owner, const std::string& name, const TypeList& params, FnKind kind,
                          const std::vector<size_t>& defaults = {}, bool variadic_last = false) {
        // Declared without a body for structs as well; the checks on `new` look at its parameters
        // only.
        ZelStructMember* member = method(owner, name, fn(void_, params), true, kind);
        // The fn type carries the parameter types but not their defaults, so these go into a
        // prototype node, one ParamDecl per parameter.
        Node* proto = ctx.create_node(NodeType::FnProto);
        for (size_t i = 0; i < params.size(); ++i) {
            Node* param = ctx.create_node(NodeType::ParamDecl);
            param->name = "p" + std::to_string(i);
            for (size_t d : defaults) {
                // An empty literal is enough, since what counts is whether a default exists.
                if (d == i) param->data.param_decl->default_value = ctx.create_node(NodeType::LiteralExpr);
            }
            // With {a, b} this marks just the parameter at position 1.
            param->data.param_decl->is_variadic = variadic_last && i + 1 == params.size();
            proto->data.fn_proto->params.add(param);
        }
        // Attached after the member was resolved. This is early enough, because the constructor
        // checks read it from the node later.
        member->node->data.fn_def->fn_proto = proto;
        return member;
    }
    // An interface whose one member is `new` with these parameters. The kind can be changed to
    // build one that has the name but is no constructor.
    ZelType* construct(const TypeList& params, FnKind kind = FnKind::Constructor) {
        ZelType* iface = container("Construct", true);
        ctor(iface, "new", params, kind);
        return iface;
    }
};

TEST_F(ConstructorInterfaceTest, ShapeOfNew) {
    ZelType* a = container("A", false);
    ZelType* b = container("B", false);
    ZelType* s = container("S", false);
    ctor(s, "new", {a, b}, FnKind::Constructor, {1});  // new(a: A, b: B = ...)
    ZelType* variadic = container("V", false);
    ctor(variadic, "new", {a, b}, FnKind::Constructor, {}, true);  // new(a: A, ...b: B)
    ZelType* no_new = container("NoNew", false);

    ZelType* two_methods = construct({});
    // The second method alone makes the interface unfit, even for NoNew, which meets the plain
    // construct({}).
    ctor(two_methods, "other", {}, FnKind::Method);
    ZelType* with_embed = construct({});
    // Added straight to the list so that no members are copied; `new` stays the only method and
    // the embed itself is the reason for refusal.
    rec(with_embed)->embeds.add(container("E", true));

    struct Case {
        const char* label;
        ZelType* type;
        ZelType* iface;
        bool expected;
    };
    // The interface's parameters act as the arguments of a call to new(a: A, b: B = ...). {a}
    // leaves b to its default, {} lacks the required a, and {a, b, a} has three for two places. A
    // type without `new`, be it a struct or a builtin, takes none at all.
    const std::vector<Case> cases = {
        {"required parameter given", s, construct({a}), true},
        {"required parameter left out", s, construct({}), false},
        {"other parameter type", s, construct({b}), false},
        {"more parameters than new takes", s, construct({a, b, a}), false},
        {"both parameters", s, construct({a, b}), true},
        {"variadic parameter may be left out", variadic, construct({a}), true},
        {"builtin without parameters", int_, construct({}), true},
        {"builtin with parameters", int_, construct({a}), false},
        {"struct without new, no parameters", no_new, construct({}), true},
        {"struct without new, parameters", no_new, construct({a}), false},
        {"not a constructor", s, construct({a}, FnKind::Method), false},
        {"two methods", no_new, two_methods, false},
        {"embeds", no_new, with_embed, false},
        {"not an interface", no_new, s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.is_constructor_interface_compatible(c.type, c.iface), c.expected) << c.label;
    }
}

// ---- Trait bounds and where-conditions ------------------------------------------------

class TraitBoundTest : public ConstructorInterfaceTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, as it creates `ops`, `app` and the primitive types used
        // below.
        ConstructorInterfaceTest::SetUp();
        add = container("Add", true, ops);
        eq = container("Eq", true, ops);
        num = container("Num", true);
        // Num declares no methods of its own, so meeting it means meeting both Add and Eq.
        embed(num, add);
        embed(num, eq);
        sized = container("Sized", true, ops);
        copy = container("Copy", true, ops);
        no_copy = container("NoCopy", true, ops);
        unsized = container("Unsized", true, ops);
        construct_trait = container("Construct", true, ops);
        // A constructor without parameters, so a type meets this trait when it can be built from
        // nothing.
        ctor(construct_trait, "new", {}, FnKind::Constructor);

        plain = container("Plain", false);
        moved_only = container("MovedOnly", false);
        implement(moved_only, no_copy);
        ZelType* a = container("A", false);
        needs_arg = container("NeedsArg", false);
        // The parameter has no default, so NeedsArg cannot be constructed without arguments.
        ctor(needs_arg, "new", {a}, FnKind::Constructor);
    }

    // Hides the two-argument placeholder helper inside this class. These placeholders have bounds
    // but are given no index or owning declaration, which the checks here do not need.
    ZelType* placeholder(const TypeList& traits) {
        ZelType* p = ctx.create_type(TypeKind::Placeholder);
        p->data.placeholder->traits = traits;
        p->is_placeholder = true;
        return p;
    }
    // A null final_type means that the instance has not been built yet.
    ZelType* instance_of(ZelType* generic, ZelType* final_type = nullptr) {
        ZelType* instance = ctx.create_type(TypeKind::Subtype);
        instance->data.subtype->generic = generic;
        instance->data.subtype->final_type = final_type;
        return instance;
    }

    ZelType *add, *eq, *num, *sized, *copy, *no_copy, *unsized, *construct_trait;
    ZelType *plain, *moved_only, *needs_arg;
};

TEST_F(TraitBoundTest, CheckTraitBound) {
    ZelType* greeter = container("Greeter", true);
    abstract_method(greeter, "greet", fn(int_));
    ZelType* friendly = container("Friendly", false);
    method(friendly, "greet", fn(int_));
    // This record is why Friendly meets Greeter below, while Plain, without record or method, does
    // not.
    implement(friendly, greeter);

    struct Case {
        const char* label;
        ZelType* type;
        ZelType* trait;
        bool expected;
    };
    // Num needs both embedded traits, so bool, which has Eq but not Add, fails. A placeholder is
    // judged by its listed bounds: {add} does not cover Num, and a listed Copy wins over NoCopy.
    // For an instance that is not built yet, the generic decides, so one made from MovedOnly is
    // not Copy. NoCopy and Unsized are met whatever the type is, and a missing type fails.
    const std::vector<Case> cases = {
        {"int meets Add and Eq", int_, num, true},
        {"bool is not Add", bool_, num, false},
        {"bool is Eq", bool_, eq, true},
        {"void is not Sized", void_, sized, false},
        {"an interface is not Sized", greeter, sized, false},
        {"int is Sized", int_, sized, true},
        {"a struct is Sized", plain, sized, true},
        {"a struct is Copy", plain, copy, true},
        {"int is Copy", int_, copy, true},
        {"a NoCopy struct is not Copy", moved_only, copy, false},
        {"an instance of a NoCopy generic is not Copy", instance_of(moved_only), copy, false},
        {"anything meets NoCopy", int_, no_copy, true},
        {"anything meets Unsized", greeter, unsized, true},
        {"placeholder bound by NoCopy only", placeholder({no_copy}), copy, false},
        {"placeholder bound by Copy too", placeholder({no_copy, copy}), copy, true},
        {"placeholder meets only its own bounds", placeholder({add}), num, false},
        {"declared implementation", friendly, greeter, true},
        {"no implementation", plain, greeter, false},
        {"int is constructible without arguments", int_, construct_trait, true},
        {"struct without new is constructible", plain, construct_trait, true},
        {"struct whose new needs an argument", needs_arg, construct_trait, false},
        {"missing type", nullptr, copy, false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.check_trait_bound(c.type, c.trait), c.expected) << c.label;
    // A bound that is not met is merely an answer here; any message is up to the caller.
    EXPECT_TRUE(messages.empty());
}

TEST_F(TraitBoundTest, IsNonCopyable) {
    // Its final type is itself, so following final types must stop instead of going round forever.
    ZelType* looping = ctx.create_type(TypeKind::Subtype);
    looping->data.subtype->final_type = looping;
    struct Case {
        const char* label;
        ZelType* type;
        bool expected;
    };
    // An optional passes on the answer of what it holds, a reference does not. An instance is
    // judged by its final type: instance_of(moved_only) has none and gives false, although
    // check_trait_bound denies it Copy. Callers must not treat the two checks as opposites. For
    // placeholders a Copy bound cancels NoCopy in either order.
    const std::vector<Case> cases = {
        {"NoCopy struct", moved_only, true},
        {"plain struct", plain, false},
        {"optional of a NoCopy struct", ref(moved_only, TypeKind::Optional), true},
        {"instance built as a NoCopy struct", instance_of(plain, moved_only), true},
        {"instance not built yet", instance_of(moved_only), false},
        {"instance that is its own final type", looping, false},
        {"placeholder bound by NoCopy", placeholder({no_copy}), true},
        {"NoCopy then Copy", placeholder({no_copy, copy}), false},
        {"Copy then NoCopy", placeholder({copy, no_copy}), false},
        {"placeholder without bounds", placeholder({}), false},
        {"reference to a NoCopy struct", ref(moved_only), false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.is_non_copyable(c.type), c.expected) << c.label;
}

TEST_F(TraitBoundTest, PlaceholderTraitsKeepTheirOrder) {
    EXPECT_EQ(resolver.get_placeholder_traits(placeholder({copy, add, eq})), (TypeList{copy, add, eq}));
    // A type that is not a placeholder, or null, has an empty list, so callers can loop over the
    // result without testing first.
    EXPECT_TRUE(resolver.get_placeholder_traits(int_).empty());
    EXPECT_TRUE(resolver.get_placeholder_traits(nullptr).empty());
}

TEST_F(TraitBoundTest, CheckWhereCondition) {
    ZelType* instance = ctx.create_type(TypeKind::Subtype);
    // The check reads the argument list, so the instance needs neither a generic nor a final type.
    ZelTypeSubtype* args_int_bool = instance->data.subtype;
    args_int_bool->args = {int_, bool_};
    ZelType* generic_instance = ctx.create_type(TypeKind::Subtype);
    ZelTypeSubtype* args_placeholders = generic_instance->data.subtype;
    // These two have no bounds, so they could not meet any trait by their own lists.
    args_placeholders->args = {placeholder({}), placeholder({})};

    // Each bound pairs the position of a type argument with the trait that argument has to meet.
    auto condition = [&](std::vector<WhereBound> bounds) {
        WhereCondition* cond = ctx.create_where_condition();
        for (const WhereBound& bound : bounds) cond->bounds.add(bound);
        return cond;
    };
    struct Case {
        const char* label;
        WhereCondition* cond;
        ZelTypeSubtype* data;
        bool expected;
    };
    // With the arguments {int_, bool_}, {0, num} asks whether int meets Num, which holds, and {1,
    // num} asks it of bool, which fails for lack of Add; one failure decides the whole condition.
    // Positions 2 and -1 lie outside the list and give false instead of being read. Placeholder
    // arguments pass even for a trait nothing implements, and a null condition holds.
    const std::vector<Case> cases = {
        {"no condition", nullptr, args_int_bool, true},
        {"bound met", condition({{0, num}}), args_int_bool, true},
        {"every bound met", condition({{0, num}, {1, eq}}), args_int_bool, true},
        {"second bound not met", condition({{0, num}, {1, num}}), args_int_bool, false},
        {"index beyond the arguments", condition({{2, copy}}), args_int_bool, false},
        {"negative index", condition({{-1, copy}}), args_int_bool, false},
        {"placeholder arguments pass", condition({{0, num}, {1, container("Unmet", true)}}), args_placeholders, true},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.check_where_condition(c.cond, c.data), c.expected) << c.label;
}

}  // namespace
}  // namespace zk::testing
