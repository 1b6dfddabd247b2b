/*
 * Checks what a resolver sets up before it processes a program: the primitive builtins, the system
 * types, the static lifetime and the table that maps qualified names to intrinsic symbols. The
 * fixture runs the primitive start-up for each of its tests, while a few tests build their own
 * context to leave it out or to choose the revision. Later tests work on that state through the
 * resolver: they add runtime exports, bind declaration nodes to symbols, register intrinsic
 * functions and ask which types and interfaces satisfy which symbols. Types and nodes are often
 * compared by address, because identity is what interning and one-time creation are about.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "param_names.h"
#include "resolver_fixture.h"

namespace {

using zk::IntrinsicSymbol;
using zk::Revision;
using zk::TypeKind;
using zk::ZelType;
using zk::ast::Node;
using zk::ast::NodeType;

class StartupTest : public ::testing::Test, protected zk::testing::ResolverFixture {
protected:
    void SetUp() override { resolver.context_init_primitives(); }

    // Follows the name to its builtin node and unwraps that node's type symbol to the type it
    // names. An unknown name gives null, so a caller can report it with an assertion instead of
    // crashing.
    ZelType* builtin_type(const std::string& name) {
        Node* node = resolver.get_builtin(name);
        return node ? zk::Resolver::to_value_type(node->resolved_type) : nullptr;
    }
};

// Pins the builtin list right after start-up: 21 primitives in a fixed order. The runtime's
// exports are appended behind them, so a primitive added here moves the position of each export.
TEST_F(StartupTest, PrimitiveNamesAreTheFirstBuiltinsInOrder) {
    const std::vector<std::string> expected = {"bool",  "string", "any",   "void",   "int",    "int64",  "byte",
                                               "rune",  "float",  "float64", "uint8", "int8",  "int16",  "int32",
                                               "uint",  "uint16", "uint32", "uint64", "never", "Unit", "Tuple"};
    ASSERT_EQ(rctx.builtins.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        Node* node = rctx.builtins[i];
        EXPECT_EQ(node->type, NodeType::Primitive);
        EXPECT_EQ(node->name, expected[i]);
        EXPECT_EQ(node->token, nullptr);
        ASSERT_NE(node->resolved_type, nullptr);
        EXPECT_EQ(node->resolved_type->kind, TypeKind::TypeSymbol);
        EXPECT_EQ(node->resolved_type->name, expected[i]);
        // Two levels are involved: the node's type is a TypeSymbol carrying the name, and that
        // symbol leads to the type itself. For primitives giving_type and underlying_type are the
        // same object, whose name and global_id both repeat the primitive's name.
        ZelType* named = node->resolved_type->data.type_symbol.giving_type;
        EXPECT_EQ(node->resolved_type->data.type_symbol.underlying_type, named);
        EXPECT_EQ(named->name, expected[i]);
        EXPECT_EQ(named->global_id, expected[i]);
        EXPECT_EQ(resolver.get_builtin(expected[i]), node);
    }
}

// Ids are handed out one by one from 1 as types are created, so the order of the table is part of
// the check: any is at index 0 with id 1, and tuple at index 25 with id 26. A system type inserted
// in the middle shifts the id of each one after it.
TEST_F(StartupTest, SystemTypesInCreationOrder) {
    const zk::SystemTypes& t = rctx.system_types;
    struct Case {
        const char* field;
        ZelType* type;
        TypeKind kind;
        int bits;  // Int and Float only
        bool is_unsigned;
        const char* name;  // null: no name
    };
    // In creation order, so the expected id is the position plus one.
    const std::vector<Case> cases = {
        {"any", t.any, TypeKind::Any, 0, false, "any"},
        {"byte_", t.byte_, TypeKind::Byte, 0, false, "byte"},
        {"rune_", t.rune_, TypeKind::Rune, 0, false, "rune"},
        {"uint8", t.uint8, TypeKind::Int, 8, true, "uint8"},
        {"int_", t.int_, TypeKind::Int, 32, false, "int"},
        {"int32", t.int32, TypeKind::Int, 32, false, nullptr},
        {"uint32", t.uint32, TypeKind::Int, 32, true, nullptr},
        {"int64", t.int64, TypeKind::Int, 64, false, "int64"},
        {"uint64", t.uint64, TypeKind::Int, 64, true, nullptr},
        {"float_", t.float_, TypeKind::Float, 32, false, "float"},
        {"float64", t.float64, TypeKind::Float, 64, false, "float64"},
        {"void_", t.void_, TypeKind::Void, 0, false, "void"},
        {"void_ptr", t.void_ptr, TypeKind::Pointer, 0, false, nullptr},
        {"null_", t.null_, TypeKind::Null, 0, false, nullptr},
        {"void_ref", t.void_ref, TypeKind::Reference, 0, false, nullptr},
        {"bool_", t.bool_, TypeKind::Bool, 0, false, "bool"},
        {"string", t.string, TypeKind::String, 0, false, "string"},
        {"str_lit", t.str_lit, TypeKind::Pointer, 0, false, nullptr},
        {"array", t.array, TypeKind::Array, 0, false, nullptr},
        {"span", t.span, TypeKind::Span, 0, false, nullptr},
        {"optional", t.optional, TypeKind::Optional, 0, false, nullptr},
        {"undefined", t.undefined, TypeKind::Undefined, 0, false, nullptr},
        {"zeroinit", t.zeroinit, TypeKind::ZeroInit, 0, false, nullptr},
        {"never_", t.never_, TypeKind::Never, 0, false, "never"},
        {"unit", t.unit, TypeKind::Unit, 0, false, "Unit"},
        {"tuple", t.tuple, TypeKind::Tuple, 0, false, "Tuple"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.field);
        ASSERT_NE(c.type, nullptr);
        EXPECT_EQ(c.type->id, i + 1);
        EXPECT_EQ(c.type->kind, c.kind);
        if (c.kind == TypeKind::Int) {
            EXPECT_EQ(c.type->data.int_.bit_count, c.bits);
            EXPECT_EQ(c.type->data.int_.is_unsigned, c.is_unsigned);
        } else if (c.kind == TypeKind::Float) {
            EXPECT_EQ(c.type->data.float_.bit_count, c.bits);
        }
        // A system type without a name must also have an empty global_id. The int32 field is such
        // a type, although the name int32 exists as a builtin with a type of its own.
        if (c.name) {
            EXPECT_EQ(c.type->name, std::string(c.name));
        } else {
            EXPECT_FALSE(c.type->name.has_value());
            EXPECT_EQ(c.type->global_id, "");
        }
    }
    // Primitive start-up leaves promise unset. The checks after it cover links the table cannot
    // express: void_ptr and void_ref lead to void and str_lit to byte, while array and optional
    // are bare, with no element type.
    EXPECT_EQ(t.promise, nullptr);
    EXPECT_EQ(t.void_ptr->data.pointer->elem, t.void_);
    EXPECT_EQ(t.void_ref->data.pointer->elem, t.void_);
    EXPECT_EQ(t.str_lit->data.pointer->elem, t.byte_);
    EXPECT_EQ(t.array->data.array.elem, nullptr);
    EXPECT_EQ(t.optional->data.pointer->elem, nullptr);
    EXPECT_TRUE(t.tuple->data.tuple->elements.empty());
    EXPECT_EQ(rctx.rt_unit_type, t.unit);
    ASSERT_NE(rctx.static_lifetime, nullptr);
    EXPECT_EQ(rctx.static_lifetime->name, "static");
    EXPECT_EQ(rctx.static_lifetime->kind, zk::LifetimeKind::Static);
    EXPECT_EQ(rctx.static_lifetime->owner, nullptr);
    EXPECT_EQ(rctx.static_lifetime->origin, nullptr);
}

// int, uint8 and int64 name the system types themselves, whereas the names in the table get
// separate types. uint, for example, is a 32-bit unsigned Int of the same shape as the uint32
// system type, yet a different object with the global_id uint.
TEST_F(StartupTest, SizedNamesGetIntTypesOfTheirOwn) {
    const zk::SystemTypes& t = rctx.system_types;
    EXPECT_EQ(builtin_type("int"), t.int_);
    EXPECT_EQ(builtin_type("uint8"), t.uint8);
    EXPECT_EQ(builtin_type("int64"), t.int64);

    struct Case {
        const char* name;
        int bits;
        bool is_unsigned;
        ZelType* system_twin;  // the system type of the same width, which the name must not give
    };
    const std::vector<Case> cases = {
        {"int8", 8, false, nullptr},     {"int16", 16, false, nullptr},  {"int32", 32, false, t.int32},
        {"uint", 32, true, t.uint32},    {"uint16", 16, true, nullptr},  {"uint32", 32, true, t.uint32},
        {"uint64", 64, true, t.uint64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelType* type = builtin_type(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->kind, TypeKind::Int);
        EXPECT_EQ(type->data.int_.bit_count, c.bits);
        EXPECT_EQ(type->data.int_.is_unsigned, c.is_unsigned);
        EXPECT_EQ(type->global_id, c.name);
        // Where the twin is null this holds trivially, because type was asserted non-null above;
        // the check has weight for int32, uint, uint32 and uint64.
        EXPECT_NE(type, c.system_twin);
        EXPECT_NE(type, t.int_);
    }
    EXPECT_FALSE(t.int32->name.has_value());
    EXPECT_NE(builtin_type("int")->global_id, builtin_type("int32")->global_id);
}

// Start-up builds this struct itself, with three fields in a fixed order. It has a name and a
// display name but an empty global_id, unlike the types behind the primitive names.
TEST_F(StartupTest, LambdaStructLayout) {
    ZelType* lambda = rctx.system_types.lambda;
    ASSERT_NE(lambda, nullptr);
    EXPECT_EQ(lambda->kind, TypeKind::Struct);
    EXPECT_EQ(lambda->name, "Lambda");
    EXPECT_EQ(lambda->display_name, "Lambda");
    EXPECT_EQ(lambda->global_id, "");
    zk::ZelTypeStruct* record = lambda->data.struct_;
    EXPECT_EQ(record->kind, zk::ContainerKind::Struct);

    // get_pointer_type returns the same object for the same element and kind, so asking again
    // yields the type that the ptr and data fields were built with, and they can be compared by
    // address.
    ZelType* void_pointer = resolver.get_pointer_type(rctx.system_types.void_, TypeKind::Pointer);
    EXPECT_NE(void_pointer, rctx.system_types.void_ptr);  // the interned one, not the system field

    struct Case {
        const char* name;
        ZelType* type;
    };
    const std::vector<Case> cases = {{"ptr", void_pointer}, {"size", rctx.system_types.uint32}, {"data", void_pointer}};
    ASSERT_EQ(record->fields.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Lookup by name and access by position must lead to the same member, and field_index must
        // repeat the position: size is found at index 1 either way.
        zk::ZelStructMember* field = record->find_member(cases[i].name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(record->fields[i], field);
        EXPECT_EQ(field->field_index, static_cast<int64_t>(i));
        EXPECT_EQ(field->resolved_type, cases[i].type);
        ASSERT_NE(field->node, nullptr);
        EXPECT_EQ(field->node->type, NodeType::VarDecl);
        EXPECT_EQ(field->node->name, cases[i].name);
        // No source text stands behind these fields, so their declarations are marked as generated
        // and have no initializer expression.
        EXPECT_TRUE(field->node->data.var_decl->is_generated);
        EXPECT_EQ(field->node->data.var_decl->expr, nullptr);
    }
}

// Start-up may be called again, and the repeated call must add nothing. Counting types, nodes,
// lifetimes, members, builtins and names before and after also catches objects that are created
// and then not used, which comparing pointers alone would miss.
TEST_F(StartupTest, SecondStartUpCreatesNothing) {
    // This has to be a copy: through a reference, the comparisons at the end would compare the
    // fields with themselves.
    zk::SystemTypes before = rctx.system_types;
    size_t types = ctx.types.size();
    size_t nodes = ctx.ast_nodes.size();
    size_t lifetimes = ctx.lifetimes.size();
    size_t members = ctx.struct_members.size();
    size_t builtins = rctx.builtins.size();
    size_t names = rctx.intrinsic_symbols.size();
    zk::ZelLifetime* static_lifetime = rctx.static_lifetime;

    resolver.context_init_primitives();
    // Another resolver over the same context shares the start-up.
    zk::Resolver other(&rctx);
    // A flag kept in the resolver object would not be enough here. other is new, so it can learn
    // that the work is done only from the context it shares.
    other.context_init_primitives();

    EXPECT_EQ(ctx.types.size(), types);
    EXPECT_EQ(ctx.ast_nodes.size(), nodes);
    EXPECT_EQ(ctx.lifetimes.size(), lifetimes);
    EXPECT_EQ(ctx.struct_members.size(), members);
    EXPECT_EQ(rctx.builtins.size(), builtins);
    EXPECT_EQ(rctx.intrinsic_symbols.size(), names);
    EXPECT_EQ(rctx.static_lifetime, static_lifetime);
    EXPECT_EQ(rctx.system_types.int_, before.int_);
    EXPECT_EQ(rctx.system_types.lambda, before.lambda);
}

TEST_F(StartupTest, RuntimeExportsFollowThePrimitivesAndNeverHideThem) {
    zk::ast::Module* runtime = module("", "runtime");
    Node* array = decl(NodeType::StructDecl, "Array", runtime);
    Node* shadow_int = decl(NodeType::FnDef, "int", runtime);
    Node* print = decl(NodeType::FnDef, "print", runtime);
    Node* second_print = decl(NodeType::VarDecl, "print", runtime);
    runtime->exports = {array, shadow_int, print, second_print};

    // Taken before the exports are added, so it is the index of the first one. With 21 primitives,
    // array lands at 21, shadow_int at 22, print at 23 and second_print at 24.
    size_t primitives = rctx.builtins.size();
    resolver.context_init_builtins(runtime);

    ASSERT_EQ(rctx.builtins.size(), primitives + 4);  // appended as they are, duplicates included
    EXPECT_EQ(rctx.builtins[primitives], array);
    EXPECT_EQ(rctx.builtins[primitives + 1], shadow_int);
    EXPECT_EQ(rctx.builtins[primitives + 3], second_print);
    // Lookup takes the first match in the list. int therefore gives the primitive and not the
    // export behind it, and print gives the function at 23 and not the variable at 24.
    EXPECT_EQ(resolver.get_builtin("Array"), array);
    EXPECT_EQ(resolver.get_builtin("int")->type, NodeType::Primitive);
    EXPECT_EQ(resolver.get_builtin("print"), print);
    EXPECT_EQ(resolver.get_builtin("missing"), nullptr);
    EXPECT_EQ(resolver.get_builtin(""), nullptr);
}

// A lookup must not trigger the start-up by itself: it returns null and leaves the builtin list
// empty.
TEST(ResolverLookups, BuiltinLookupWithoutStartUp) {
    zk::CompilationContext ctx;
    zk::ResolveContext rctx(&ctx, ctx.revision);
    zk::Resolver resolver(&rctx);
    EXPECT_EQ(resolver.get_builtin("int"), nullptr);
    EXPECT_TRUE(rctx.builtins.empty());
}

// node_get_type prefers the type of resolved_node and falls back to the node's own type. The steps
// change one thing at a time: no type, an own type, a replacement still without a type, then a
// replacement with one.
TEST_F(StartupTest, NodeTypeAndValueType) {
    ZelType* int_symbol = resolver.get_builtin("int")->resolved_type;
    ZelType* bool_symbol = resolver.get_builtin("bool")->resolved_type;

    Node* plain = decl(NodeType::Identifier, "x");
    EXPECT_EQ(zk::Resolver::node_get_type(plain), nullptr);
    plain->resolved_type = int_symbol;
    EXPECT_EQ(zk::Resolver::node_get_type(plain), int_symbol);

    // A replacement node's type wins only when it has one.
    Node* replacement = decl(NodeType::Identifier, "y");
    plain->resolved_node = replacement;
    EXPECT_EQ(zk::Resolver::node_get_type(plain), int_symbol);
    replacement->resolved_type = bool_symbol;
    EXPECT_EQ(zk::Resolver::node_get_type(plain), bool_symbol);

    // to_value_type unwraps a type symbol, returns a type that is not one unchanged and passes
    // null through, so a caller need not know which form it holds.
    EXPECT_EQ(zk::Resolver::to_value_type(int_symbol), rctx.system_types.int_);
    EXPECT_EQ(zk::Resolver::to_value_type(rctx.system_types.int_), rctx.system_types.int_);
    EXPECT_EQ(zk::Resolver::to_value_type(nullptr), nullptr);
}

// A symbol made for a placeholder type carries the flag itself, so the flag can be read without
// unwrapping the symbol. For an ordinary type such as int it stays false, and a symbol may be made
// without a name.
TEST_F(StartupTest, TypeSymbolCopiesThePlaceholderFlag) {
    ZelType* param = ctx.create_type(TypeKind::Placeholder);
    param->is_placeholder = true;
    ZelType* named = resolver.create_type_symbol("T", param);
    EXPECT_EQ(named->kind, TypeKind::TypeSymbol);
    EXPECT_EQ(named->name, "T");
    EXPECT_TRUE(named->is_placeholder);
    EXPECT_EQ(named->data.type_symbol.giving_type, param);
    EXPECT_EQ(named->data.type_symbol.underlying_type, param);

    ZelType* unnamed = resolver.create_type_symbol(std::nullopt, rctx.system_types.int_);
    EXPECT_FALSE(unnamed->name.has_value());
    EXPECT_FALSE(unnamed->is_placeholder);
}

// The interning key is the pair of element type and kind. Elements count by identity: int and the
// int32 system type are both 32-bit signed, yet a reference to one is not the reference to the
// other.
TEST_F(StartupTest, PointerTypesAreInternedPerKindAndElement) {
    ZelType* int_ = rctx.system_types.int_;
    ZelType* ref = resolver.get_pointer_type(int_, TypeKind::Reference);
    EXPECT_EQ(resolver.get_pointer_type(int_, TypeKind::Reference), ref);
    EXPECT_NE(resolver.get_pointer_type(int_, TypeKind::MutRef), ref);
    EXPECT_NE(resolver.get_pointer_type(rctx.system_types.int32, TypeKind::Reference), ref);
    EXPECT_EQ(ref->data.pointer->elem, int_);
    EXPECT_TRUE(ref->data.pointer->lifetimes.empty());

    // The plain constructor makes a new type each time and copies the flag.
    ZelType* param = ctx.create_type(TypeKind::Placeholder);
    param->is_placeholder = true;
    ZelType* a = resolver.create_pointer_type(param, TypeKind::Optional);
    ZelType* b = resolver.create_pointer_type(param, TypeKind::Optional);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->is_placeholder);
}

// ---------------------------------------------------------------------------
// The intrinsic-name table.

struct NameCase {
    // The key joins the package path, the module path and the declaration's name with dots. When
    // the package path is empty it starts at the module, as in runtime.__copy.
    const char* name;
    int earlier;  // the symbol's value in the earlier revision; -1: absent
    // Two symbols found only in the later revision take 43 and 44 there, so the atomic ones behind
    // them move up by two: __atomic_load is 43 in the earlier revision and 45 in the later.
    int later;
};

// Every name of both revisions with the numeric value it stands for.
const std::vector<NameCase> kNameCases = {
    {"std.ops.Index", 1, 1},
    {"std.ops.IndexMut", 2, 2},
    {"std.ops.IndexMutIterable", 3, 3},
    {"std.ops.Copy", 4, 4},
    {"std.ops.NoCopy", 5, 5},
    {"std.ops.Display", 6, 6},
    {"std.ops.Add", 7, 7},
    {"std.ops.Sub", 8, 8},
    {"std.ops.Mul", 9, 9},
    {"std.ops.Div", 10, 10},
    {"std.ops.Rem", 11, 11},
    {"std.ops.Neg", 12, 12},
    {"std.ops.BitAnd", 13, 13},
    {"std.ops.BitOr", 14, 14},
    {"std.ops.BitXor", 15, 15},
    {"std.ops.Not", 16, 16},
    {"std.ops.Shl", 17, 17},
    {"std.ops.Shr", 18, 18},
    {"std.ops.Sized", 19, 19},
    {"std.ops.Unsized", 20, 20},
    {"std.ops.Construct", 21, 21},
    {"std.ops.Unwrap", 22, 22},
    {"std.ops.UnwrapMut", 23, 23},
    {"std.ops.Deref", 24, 24},
    {"std.ops.DerefMut", 25, 25},
    {"std.ops.MutIterator", 26, 26},
    {"std.ops.MutIterable", 27, 27},
    {"std.ops.Slice", 28, 28},
    {"std.ops.Eq", 29, 29},
    {"std.ops.Ord", 30, 30},
    {"std.ops.Hash", 31, 31},
    {"std.ops.AsTuple", 34, 34},
    {"std.ops.ListInit", 35, 35},
    {"std.ops.KvInit", 36, 36},
    {"std.mem.AllocInit", 37, 37},
    {"std.mem.annotate_copy", 38, 38},
    {"intrinsics.__copy", 39, 39},
    {"std.mem.__copy", 39, 39},
    {"runtime.__copy", 39, 39},
    {"intrinsics.__move", 40, 40},
    {"std.mem.__move", 40, 40},
    {"runtime.__move", 40, 40},
    {"std.json.__move", 40, 40},
    {"intrinsics.__destroy", 41, 41},
    {"std.mem.__destroy", 41, 41},
    {"runtime.__destroy", 41, 41},
    {"intrinsics.__reflect_dyn_elem", 42, 42},
    {"std.reflect.__reflect_dyn_elem", 42, 42},
    {"std.reflect.value", -1, 43},
    {"std.reflect.value_mut", -1, 44},
    {"intrinsics.__atomic_load", 43, 45},
    {"std.atomic.__atomic_load", 43, 45},
    {"intrinsics.__atomic_store", 44, 46},
    {"std.atomic.__atomic_store", 44, 46},
    {"intrinsics.__atomic_compare_exchange", 45, 47},
    {"std.atomic.__atomic_compare_exchange", 45, 47},
    {"intrinsics.__atomic_fetch_add", 46, 48},
    {"std.atomic.__atomic_fetch_add", 46, 48},
    {"intrinsics.__atomic_fetch_sub", 47, 49},
    {"std.atomic.__atomic_fetch_sub", 47, 49},
};

class IntrinsicTableTest : public ::testing::TestWithParam<Revision> {};

// Several names may map to one symbol: __move has the value 40 under intrinsics, std.mem, runtime
// and std.json. Values are read through intrinsic_symbol_code, which takes the revision, because
// one symbol can have different numbers in the two.
TEST_P(IntrinsicTableTest, EveryNameWithItsValue) {
    Revision revision = GetParam();
    zk::CompilationContext ctx(revision);
    zk::ResolveContext rctx(&ctx, revision);
    zk::Resolver resolver(&rctx);
    resolver.context_init_primitives();

    size_t present = 0;
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.name);
        int expected = revision == Revision::Later ? c.later : c.earlier;
        const IntrinsicSymbol* symbol = rctx.intrinsic_symbols.get(c.name);
        // A name marked -1 must be missing from the table altogether, not mapped to None.
        if (expected < 0) {
            EXPECT_EQ(symbol, nullptr);
            continue;
        }
        ++present;
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(zk::intrinsic_symbol_code(*symbol, revision), expected);
    }
    // Nothing beyond the listed names.
    EXPECT_EQ(rctx.intrinsic_symbols.size(), present);
    // Guards the list of cases as well: it has 60 names, and the two std.reflect names absent from
    // the earlier revision leave 58.
    EXPECT_EQ(present, revision == Revision::Later ? 60u : 58u);
    // The symbols handed directly to enum members have no name.
    for (const auto& [name, symbol] : rctx.intrinsic_symbols) {
        EXPECT_NE(symbol, IntrinsicSymbol::EnumName) << name;
        EXPECT_NE(symbol, IntrinsicSymbol::DiscriminatorName) << name;
        EXPECT_NE(symbol, IntrinsicSymbol::None) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Revisions, IntrinsicTableTest, ::testing::Values(Revision::Earlier, Revision::Later),
                         zk::test::RevisionName());

// ---------------------------------------------------------------------------
// Binding declarations to intrinsic symbols.

TEST_F(StartupTest, ResolveIntrinsicSymbolOfDeclarations) {
    zk::ast::Module* ops = module("std", "ops");
    zk::ast::Module* other = module("std", "opsx");
    zk::ast::Module* intrinsics = module("", "intrinsics");
    zk::ast::Module* reflect = module("std", "reflect");

    // Module path and name decide the result together, and the spelling of the enumerator plays no
    // part: std.ops.Not gives BitNot, while a declaration called BitNot gives None. The path is
    // matched as a whole, so std.opsx gains nothing from starting like std.ops.
    struct Case {
        const char* label;
        zk::ast::Module* module;
        const char* name;
        NodeType kind;
        IntrinsicSymbol expected;
    };
    const std::vector<Case> cases = {
        {"trait in std.ops", ops, "Copy", NodeType::StructDecl, IntrinsicSymbol::Copy},
        {"same name elsewhere", other, "Copy", NodeType::StructDecl, IntrinsicSymbol::None},
        {"Not names BitNot", ops, "Not", NodeType::StructDecl, IntrinsicSymbol::BitNot},
        {"BitNot is not a name", ops, "BitNot", NodeType::StructDecl, IntrinsicSymbol::None},
        {"function of the intrinsics module", intrinsics, "__move", NodeType::FnDef, IntrinsicSymbol::MemMove},
        {"no name", ops, "", NodeType::StructDecl, IntrinsicSymbol::None},
        {"no module", nullptr, "Copy", NodeType::StructDecl, IntrinsicSymbol::None},
        {"enum member symbols have no name", ops, "EnumName", NodeType::FnDef, IntrinsicSymbol::None},
        {"later-revision name in the earlier revision", reflect, "value", NodeType::FnDef, IntrinsicSymbol::None},
        {"case matters", ops, "copy", NodeType::StructDecl, IntrinsicSymbol::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new node for each case keeps a symbol cached on one node from answering for the next.
        Node* node = decl(c.kind, c.name, c.module);
        // The result is returned and also stored in the node, so both places must agree, for None
        // too.
        EXPECT_EQ(resolver.resolve_intrinsic_symbol(node), c.expected);
        EXPECT_EQ(node->symbol, c.expected);
    }
}

// The symbol stored in the node doubles as the cache, and None there does not stop a new lookup.
// Eq is thus kept even after its node moves to app.main, while the failed Ord is looked up again
// and found once its module is std.ops.
TEST_F(StartupTest, ResolvedSymbolIsCachedButAMissIsNot) {
    zk::ast::Module* ops = module("std", "ops");
    zk::ast::Module* other = module("app", "main");

    Node* hit = decl(NodeType::StructDecl, "Eq", ops);
    EXPECT_EQ(resolver.resolve_intrinsic_symbol(hit), IntrinsicSymbol::Eq);
    hit->module = other;  // the cached answer no longer looks at the name
    EXPECT_EQ(resolver.resolve_intrinsic_symbol(hit), IntrinsicSymbol::Eq);

    Node* miss = decl(NodeType::StructDecl, "Ord", other);
    EXPECT_EQ(resolver.resolve_intrinsic_symbol(miss), IntrinsicSymbol::None);
    miss->module = ops;
    EXPECT_EQ(resolver.resolve_intrinsic_symbol(miss), IntrinsicSymbol::Ord);
}

// Resolving a function's symbol also records the node as that symbol's declaration, unless one is
// recorded already. std.mem.__copy and runtime.__copy share MemCopy, so the one resolved first
// stays.
TEST_F(StartupTest, FirstFunctionThatAsksIsRegistered) {
    zk::ast::Module* mem = module("std", "mem");
    zk::ast::Module* runtime = module("", "runtime");

    Node* trait = decl(NodeType::StructDecl, "AllocInit", mem);
    resolver.resolve_intrinsic_symbol(trait);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::AllocInit), nullptr);  // not a function

    Node* first = decl(NodeType::FnDef, "__copy", mem);
    Node* second = decl(NodeType::FnDef, "__copy", runtime);
    resolver.resolve_intrinsic_symbol(first);
    resolver.resolve_intrinsic_symbol(second);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::MemCopy), first);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::Hash), nullptr);
}

// Registration follows a different rule from resolving: a function declared by the intrinsics
// module replaces the one recorded first. The std.mem functions are therefore resolved before it,
// to give registration something to replace or to leave alone.
TEST_F(StartupTest, IntrinsicsModuleFunctionsReplaceEarlierDeclarations) {
    zk::ast::Module* mem = module("std", "mem");
    zk::ast::Module* intrinsics = module("", "intrinsics");

    // Resolved while the intrinsics module was processed, before registration.
    Node* std_move = decl(NodeType::FnDef, "__move", mem);
    Node* std_destroy = decl(NodeType::FnDef, "__destroy", mem);
    resolver.resolve_intrinsic_symbol(std_move);
    resolver.resolve_intrinsic_symbol(std_destroy);

    Node* own_move = decl(NodeType::FnDef, "__move", intrinsics);
    Node* extern_copy = decl(NodeType::FnDef, "__copy", intrinsics);
    Node* block = decl(NodeType::ExternDecl, "", intrinsics);
    // Functions inside an extern block are registered like top-level ones. The variable beside
    // this one bears an intrinsic name but is not a function, so AtomicLoad stays without a
    // declaration.
    block->data.extern_decl->members = {extern_copy, decl(NodeType::VarDecl, "__atomic_load", intrinsics)};
    // A struct bearing an intrinsic name must not displace std_destroy, the function already
    // recorded for it.
    Node* struct_decl = decl(NodeType::StructDecl, "__destroy", intrinsics);
    Node* plain_fn = decl(NodeType::FnDef, "helper", intrinsics);
    Node* root = decl(NodeType::Root, "", intrinsics);
    root->data.root->top_level_decls = {own_move, block, struct_decl, plain_fn};
    // Registration reads the declarations under the module's root, so the tree has to be attached
    // before the call.
    intrinsics->root = root;

    resolver.register_intrinsic_decls(intrinsics);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::MemMove), own_move);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::MemCopy), extern_copy);
    // Not declared as a function by the intrinsics module: the first one stays.
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::MemDestroy), std_destroy);
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::AtomicLoad), nullptr);
    EXPECT_EQ(plain_fn->symbol, IntrinsicSymbol::None);

    // Modules without a tree change nothing.
    resolver.register_intrinsic_decls(nullptr);
    resolver.register_intrinsic_decls(module("", "intrinsics"));
    EXPECT_EQ(resolver.get_intrinsic_decl(IntrinsicSymbol::MemMove), own_move);
}

// The enumerator ReflectValueMut can be named in either revision; what differs is whether start-up
// enters std.reflect.value_mut into the name table. Each pass uses a context of its own, since the
// table is filled once per context.
TEST(ResolverIntrinsicsLater, AddedSymbolsResolveOnlyInTheLaterRevision) {
    for (Revision revision : {Revision::Earlier, Revision::Later}) {
        zk::CompilationContext ctx(revision);
        zk::ResolveContext rctx(&ctx, revision);
        zk::Resolver resolver(&rctx);
        resolver.context_init_primitives();
        zk::ast::Package package;
        package.id_path = "std";
        // The links from node to module and from module to package are set by hand, because the
        // qualified name used for the lookup is put together from them.
        zk::ast::Module* reflect = package.add_module();
        reflect->package = &package;
        reflect->id_path = "reflect";
        Node* value = ctx.create_node(NodeType::FnDef);
        value->name = "value_mut";
        value->module = reflect;
        IntrinsicSymbol expected =
            revision == Revision::Later ? IntrinsicSymbol::ReflectValueMut : IntrinsicSymbol::None;
        EXPECT_EQ(resolver.resolve_intrinsic_symbol(value), expected);
    }
}

// ---------------------------------------------------------------------------
// Builtin kinds and operator traits; interfaces and their intrinsics.

TEST_F(StartupTest, BuiltinSatisfiesIntrinsic) {
    const zk::SystemTypes& t = rctx.system_types;
    ZelType* plain_enum = ctx.create_type(TypeKind::Enum);
    ZelType* payload_enum = ctx.create_type(TypeKind::Enum);
    // A new enum type counts as plain unless told otherwise, so the flag is changed for the
    // payload enum alone.
    payload_enum->data.enum_->is_plain = false;
    auto enum_value = [&](ZelType* parent) {
        ZelType* value = ctx.create_type(TypeKind::EnumValue);
        value->data.enum_value->enum_type = parent;
        return value;
    };
    ZelType* plain_value = enum_value(plain_enum);
    ZelType* payload_value = enum_value(payload_enum);
    // An enum value may have no enum set; the query must then answer false and not follow the null
    // link.
    ZelType* orphan_value = enum_value(nullptr);
    ZelType* ref = resolver.get_pointer_type(t.int_, TypeKind::Reference);
    ZelType* mut_ref = resolver.get_pointer_type(t.int_, TypeKind::MutRef);
    ZelType* move_ref = resolver.get_pointer_type(t.int_, TypeKind::MoveRef);
    ZelType* opt = resolver.get_pointer_type(t.int_, TypeKind::Optional);
    ZelType* structure = struct_type(false);

    using S = IntrinsicSymbol;
    struct Case {
        const char* label;
        ZelType* type;
        S symbol;
        bool expected;
    };
    // The rows pin where the line runs for each kind. Floats take Add, Neg and Hash but not
    // BitAnd; bool takes Eq and Hash but neither Add nor Shr. Raw pointers and plain enum values
    // can be ordered but not hashed, and an enum with payloads loses Eq as well. Strings, structs
    // and optionals have no builtin Eq, and int does not satisfy Copy or Index through this query.
    const std::vector<Case> cases = {
        {"int Shl", t.int_, S::Shl, true},
        {"int Add", t.int_, S::Add, true},
        {"float Add", t.float_, S::Add, true},
        {"float Neg", t.float_, S::Neg, true},
        {"float BitAnd", t.float_, S::BitAnd, false},
        {"byte BitXor", t.byte_, S::BitXor, true},
        {"rune BitNot", t.rune_, S::BitNot, true},
        {"bool Eq", t.bool_, S::Eq, true},
        {"bool Hash", t.bool_, S::Hash, true},
        {"bool Add", t.bool_, S::Add, false},
        {"bool Shr", t.bool_, S::Shr, false},
        {"raw pointer Ord", t.void_ptr, S::Ord, true},
        {"reference Eq", ref, S::Eq, true},
        {"mut ref Ord", mut_ref, S::Ord, true},
        {"move ref Eq", move_ref, S::Eq, true},
        {"pointer Hash", t.void_ptr, S::Hash, false},
        {"pointer Add", t.void_ptr, S::Add, false},
        {"optional Eq", opt, S::Eq, false},
        {"string Eq", t.string, S::Eq, false},
        {"plain enum value Eq", plain_value, S::Eq, true},
        {"plain enum value Ord", plain_value, S::Ord, true},
        {"plain enum value Hash", plain_value, S::Hash, false},
        {"payload enum value Eq", payload_value, S::Eq, false},
        {"enum value without enum Eq", orphan_value, S::Eq, false},
        {"struct Eq", structure, S::Eq, false},
        {"int Copy", t.int_, S::Copy, false},
        {"int Index", t.int_, S::Index, false},
        {"float Hash", t.float_, S::Hash, true},
        {"int None", t.int_, S::None, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resolver.builtin_satisfies_intrinsic(c.type, c.symbol), c.expected) << c.label;
    }
}

TEST_F(StartupTest, HasInterfaceImpl) {
    ZelType* index_mut = struct_type(true);
    ZelType* eq = struct_type(true);
    ZelType* record_type = struct_type(false);
    zk::ZelTypeStruct* record = record_type->data.struct_;
    // has_interface_impl matches by symbol, so an implementation needs one to be found. The next
    // one is added without a symbol and is passed over, which is why the std.ops.Eq row expects
    // false.
    record->add_interface(&ctx, index_mut, record_type)->inteface_symbol = IntrinsicSymbol::IndexMut;
    record->add_interface(&ctx, eq, record_type);  // an interface without symbol
    zk::ZelTypeStruct* interface = struct_type(true)->data.struct_;

    struct Case {
        const char* label;
        zk::ZelTypeStruct* record;
        const char* name;
        bool expected;
    };
    // The name is first translated through the intrinsic table, so an unknown name and a bare
    // symbol name both give false. Sized needs no recorded implementation: a struct has it by
    // itself, an interface does not.
    const std::vector<Case> cases = {
        {"implemented", record, "std.ops.IndexMut", true},
        {"not implemented", record, "std.ops.Index", false},
        {"unbound impl does not count", record, "std.ops.Eq", false},
        {"struct is Sized", record, "std.ops.Sized", true},
        {"interface is not Sized", interface, "std.ops.Sized", false},
        {"name not in the table", record, "std.ops.Sizedx", false},
        {"symbol name is not a table name", record, "IndexMut", false},
    };
    for (const Case& c : cases) EXPECT_EQ(resolver.has_interface_impl(c.record, c.name), c.expected) << c.label;
}

TEST_F(StartupTest, InterfaceIntrinsicsWithoutDeclarations) {
    // Nothing to look up: no declaration nodes anywhere.
    ZelType* inner = struct_type(true);
    ZelType* outer = struct_type(true);
    // With an interface and a struct embedded, the walk has something to visit and still finds
    // nothing, since symbols are resolved from declaration nodes.
    outer->data.struct_->embeds = {inner, struct_type(false)};
    EXPECT_TRUE(resolver.interface_get_intrinsics(outer).empty());
    EXPECT_TRUE(resolver.interface_get_intrinsics(struct_type(false)).empty());
    EXPECT_TRUE(resolver.interface_get_intrinsics(rctx.system_types.int_).empty());
    EXPECT_TRUE(resolver.interface_get_intrinsics(nullptr).empty());
}

TEST_F(StartupTest, InterfaceIntrinsicsOfDeclaredInterfaces) {
    zk::ast::Module* ops = module("std", "ops");
    zk::ast::Module* app = module("app", "main");
    ZelType* eq = struct_type(true, decl(NodeType::StructDecl, "Eq", ops));
    ZelType* copy_again = struct_type(true, decl(NodeType::StructDecl, "Copy", ops));
    ZelType* plain = struct_type(true, decl(NodeType::StructDecl, "Printable", app));
    ZelType* hash_inside = struct_type(true, decl(NodeType::StructDecl, "Wrapper", app));
    // Wrapper has no symbol of its own but embeds Hash, which shows that the walk continues
    // through an interface that contributes nothing itself.
    hash_inside->data.struct_->embeds = {struct_type(true, decl(NodeType::StructDecl, "Hash", ops))};
    ZelType* copy = struct_type(true, decl(NodeType::StructDecl, "Copy", ops));
    // The result starts with the interface's own symbol and then follows the embeds in order: Eq
    // is added, the second Copy is dropped as a duplicate, Printable adds nothing, Wrapper leads
    // to Hash, and Ord is skipped because its type is a struct and not an interface. That leaves
    // Copy, Eq, Hash.
    copy->data.struct_->embeds = {eq, copy_again, plain, hash_inside,
                                  struct_type(false, decl(NodeType::StructDecl, "Ord", ops))};

    zk::array<IntrinsicSymbol> symbols = resolver.interface_get_intrinsics(copy);
    EXPECT_EQ(symbols,
              (zk::array<IntrinsicSymbol>{IntrinsicSymbol::Copy, IntrinsicSymbol::Eq, IntrinsicSymbol::Hash}));
}

}  // namespace
