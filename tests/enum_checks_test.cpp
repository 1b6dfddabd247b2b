// Enum declarations as the checker lays them out: variant numbers, the
// discriminator, the value structs, plainness, and a runtime without the
// enum base.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "checked_document.h"
#include "small_stack.h"
#include "temp_tree.h"
#include "read_file.h"

namespace zk {
namespace {

using test_support::CheckedDocument;

// Joins the messages one to a line, so that a failed count assertion shows what was reported and
// not just how many errors there were.
std::string messages_of(const ast::Module* module) {
    std::string out;
    for (const Error& error : module->errors) out += error.message + "\n";
    return out;
}

class EnumLayout : public CheckedDocument {
protected:
    // Walks from the declaration to the enum behind it: the node's resolved type is a TypeSymbol,
    // and the enum type lies underneath that. Gives null at the first step that does not hold, so
    // a test can assert on the result before it reads the record's fields.
    ZelTypeEnum* enum_record(const std::string& name) {
        ast::Node* decl = top(name);
        if (!decl || !decl->resolved_type || decl->resolved_type->kind != TypeKind::TypeSymbol) return nullptr;
        ZelType* type = decl->resolved_type->data.type_symbol.underlying_type;
        return type && type->kind == TypeKind::Enum ? type->data.enum_ : nullptr;
    }

    // The numbers of an enum's variants, read from the declarations and
    // from the enum's variant records.
    std::pair<std::vector<int64_t>, std::vector<int64_t>> numbers(const std::string& name) {
        // The name must be declared at the top level of the document, because the lookup is
        // dereferenced straight away, unlike the one in enum_record.
        std::vector<int64_t> declared;
        for (ast::Node* variant : top(name)->data.enum_decl->variants) {
            declared.push_back(variant->data.enum_variant->resolved_value);
        }
        std::vector<int64_t> recorded;
        // Without a record the second list stays empty, so a comparison with a non-empty
        // expectation fails instead of crashing.
        if (ZelTypeEnum* record = enum_record(name)) {
            for (ZelEnumVariant* variant : record->variants) recorded.push_back(variant->value);
        }
        return {declared, recorded};
    }
};

// The count goes on from the last written value, and a written value may also take it back down:
// in Third, P is 1 << 3 = 8, Q follows with 9, R is set to 2 and S follows with 3.
TEST_F(EnumLayout, VariantsAreNumberedFromTheirWrittenValuesAndAgainFromZeroInEachEnum) {
    check_document(
        "enum First { A, B = 5, C }\n"
        "enum Second { X, Y }\n"
        "enum Third { P = 1 << 3, Q, R = 2, S }\n"
        "enum Texts { T, U = \"u\", V }\n");
    const struct {
        const char* name;
        std::vector<int64_t> expected;
    } cases[] = {
        {"First", {0, 5, 6}},
        {"Second", {0, 1}},
        {"Third", {8, 9, 2, 3}},
        // A value that is no integer constant takes the running count.
        {"Texts", {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are held against the same expectation, so the declaration nodes and the
        // type's records cannot drift apart unnoticed.
        auto [declared, recorded] = numbers(c.name);
        EXPECT_EQ(declared, c.expected);
        EXPECT_EQ(recorded, c.expected);
    }
    // The one error belongs to U = "u". It does not disturb the numbering around it: T is 0, U
    // still takes 1 and V takes 2.
    ASSERT_EQ(module->errors.size(), 1u) << messages_of(module);
    EXPECT_EQ(module->errors[0].message, "cannot convert from string to int");
}

TEST_F(EnumLayout, DiscriminatorFieldAndValueStructs) {
    // Plain shows the defaults, Tagged a written discriminator type and field name, and Payload
    // both payload forms, by position and by name.
    check_document(
        "enum Plain { A, B }\n"
        "enum Tagged: uint8 as tag { A }\n"
        "enum Payload { A(int), B { x: int; y: string; } }\n");
    // Stops the test here if the source was rejected, since the code below follows several
    // pointers without checking them.
    ASSERT_TRUE(module->errors.empty()) << messages_of(module);

    ZelTypeEnum* plain = enum_record("Plain");
    ASSERT_NE(plain, nullptr);
    ZelTypeEnumValue* base = plain->base_value_type->data.enum_value;
    // With no `as` name the field is called `__value`, and with no written type the discriminator
    // is an unsigned 32-bit integer.
    EXPECT_EQ(base->discriminator_field, "__value");
    ASSERT_NE(plain->discriminator, nullptr);
    EXPECT_EQ(plain->discriminator->kind, TypeKind::Int);
    EXPECT_TRUE(plain->discriminator->data.int_.is_unsigned);
    EXPECT_EQ(plain->discriminator->data.int_.bit_count, 32);
    EXPECT_EQ(*plain->enum_header_struct->display_name, "Plain.InternalEnumHeader");
    ZelTypeStruct* value_struct = base->resolved_struct->data.struct_;
    EXPECT_EQ(*base->resolved_struct->display_name, "Plain.BaseEnumValue");
    // The discriminator, then the enum base's methods with their symbols.
    ASSERT_NE(value_struct->find_member("__value"), nullptr);
    // The lookup has to be asserted first, because the next lines dereference what it finds.
    ASSERT_NE(value_struct->find_member("enum_name"), nullptr);
    EXPECT_EQ(value_struct->find_member("enum_name")->symbol, IntrinsicSymbol::EnumName);
    EXPECT_EQ(value_struct->find_member("discriminator_name")->symbol, IntrinsicSymbol::DiscriminatorName);
    // The base's methods must be reachable by intrinsic symbol as well as by name.
    EXPECT_NE(value_struct->member_intrinsics.get(IntrinsicSymbol::EnumName), nullptr);

    ZelTypeEnum* tagged = enum_record("Tagged");
    ASSERT_NE(tagged, nullptr);
    // `as tag` replaces the default field name, and uint8 brings the width down from 32 bits to 8.
    EXPECT_EQ(tagged->base_value_type->data.enum_value->discriminator_field, "tag");
    EXPECT_EQ(tagged->discriminator->data.int_.bit_count, 8);

    // A variant's value struct holds the shared members and, for a payload,
    // the payload field with the payload's members reached through it.
    ZelTypeEnum* payload = enum_record("Payload");
    ASSERT_NE(payload, nullptr);
    // A variant's resolved type is an enum value type of its own, named after the enum and the
    // variant; its layout is in resolved_struct.
    ZelType* b = payload->find_member("B")->resolved_type;
    EXPECT_EQ(*b->display_name, "Payload.B");
    ZelTypeStruct* b_struct = b->data.enum_value->resolved_struct->data.struct_;
    ZelStructMember* data = b_struct->find_member("__data");
    ASSERT_NE(data, nullptr);
    // Compares pointers: the field's type must be the variant's payload struct itself, not an
    // equal one built a second time.
    EXPECT_EQ(data->resolved_type, b->data.enum_value->variant_struct);
    ASSERT_NE(b_struct->find_member("y"), nullptr);
    EXPECT_EQ(b_struct->find_member("y")->parent_member, data);
    EXPECT_NE(b_struct->find_member("enum_name"), nullptr);
    ZelType* a = payload->find_member("A")->resolved_type;
    // A payload written as a list of types has no member names, so its members are found by
    // position: the int of A(int) is "0".
    EXPECT_NE(a->data.enum_value->resolved_struct->data.struct_->find_member("0"), nullptr);
}

// Methods in the shared struct do not end plainness, but a field there does, and so does a payload
// on a single variant, as B(int) in OnePayload shows.
TEST_F(EnumLayout, AnEnumIsPlainWithoutPayloadsAndBaseFields) {
    check_document(
        "enum Bare { A, B }\n"
        "enum WithMethods { A, B; struct { func describe() int { return 1; } } }\n"
        "enum OnePayload { A, B(int) }\n"
        "enum BaseField { A; struct { weight: int; } }\n");
    ASSERT_TRUE(module->errors.empty()) << messages_of(module);
    const struct {
        const char* name;
        bool plain;
    } cases[] = {{"Bare", true}, {"WithMethods", true}, {"OnePayload", false}, {"BaseField", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelTypeEnum* record = enum_record(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->is_plain, c.plain);
    }
}

// The function uses Named.Two although the enum's layout was refused. The error count of one shows
// that such a use adds no follow-up error.
TEST_F(EnumLayout, ARejectedDiscriminatorLeavesTheEnumWithoutValueStructs) {
    check_document(
        "enum Named: string { One, Two = 4 }\n"
        "func f() { let x = Named.Two; }\n");
    ASSERT_EQ(module->errors.size(), 1u) << messages_of(module);
    EXPECT_EQ(module->errors[0].message, "enum discriminator must be integer type");
    ZelTypeEnum* record = enum_record("Named");
    ASSERT_NE(record, nullptr);
    // All three pointers stay null after a refused discriminator, so code that reads an enum's
    // layout has to allow for their absence.
    EXPECT_EQ(record->discriminator, nullptr);
    EXPECT_EQ(record->base_value_type, nullptr);
    EXPECT_EQ(record->enum_header_struct, nullptr);
    // Its variants exist and are numbered, so that uses of them resolve.
    ASSERT_EQ(record->variants.size(), 2u);
    // One takes 0 from the running count and Two keeps its written 4.
    EXPECT_EQ(record->variants[1]->value, 4);
}

// A root whose runtime lacks the enum base: an enum is reported, nothing aborts.
TEST(EnumRuntime, AMissingEnumBaseIsADiagnostic) {
    namespace fs = std::filesystem;
    // Works on a copy of the root, so that editing runtime.zs leaves the source tree as it is for
    // other tests.
    zk_test::TempTree tree;
    const fs::path root = fs::path(ZK_SOURCE_DIR) / "zel-root";
    fs::copy(root, tree.root(), fs::copy_options::recursive);

    const fs::path runtime = tree.root() / "src" / "stdlib" / "runtime.zs";
    std::string source = zk_test::read_file(runtime);
    // The search includes `<D>` to hit the declaration, while the replacement covers just the
    // keyword and the name, so the type parameter stays and the runtime still holds a well-formed
    // struct under another name.
    const size_t start = source.find("struct __ZkEnumBase<D>");
    ASSERT_NE(start, std::string::npos);
    source.replace(start, std::string("struct __ZkEnumBase").size(), "struct __RenamedEnumBase");
    // The stream is a temporary, closed at the end of this statement, so the edited file is
    // complete on disk before the runtime is built from it.
    std::ofstream(runtime, std::ios::binary | std::ios::trunc) << source;

    Analyzer analyzer;
    // The root path has to be set before build_runtime, or the edited copy would not be the
    // runtime under test.
    analyzer.get_context()->root_path = tree.str();
    analyzer.build_runtime();
    ast::Package* package = analyzer.add_package("app");
    package->src_path = "/virtual/app";
    // The switch makes the checker use the enum after its layout failed, which is where a missing
    // pointer check would show.
    io::Buffer src = io::Buffer::from_string("enum Color { Red, Green }\nfunc f(c: Color) { switch c { Red => {}, else => {} } }\n");
    ast::Module* module = nullptr;
    ASSERT_NO_THROW(module = analyzer.process_source(package, &src, "/virtual/app/doc.zs"));
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->errors.size(), 1u) << messages_of(module);
    EXPECT_EQ(module->errors[0].message, "__ZkEnumBase not found in runtime");
    EXPECT_EQ(module->errors[0].pos.line, 0);
}

// Switches nested in the arms of switches, past the depth the parser
// accepts, over an enum and over an integer: each level of the check stays
// small enough for a worker thread's stack.
TEST(EnumSwitchDepth, NestedSwitchesAreCheckedOnASmallStack) {
    // `c` is the enum parameter and `n` the integer one, so both kinds of switch go through the
    // same nesting.
    for (const char* subject : {"c", "n"}) {
        SCOPED_TRACE(subject);
        std::string text = "enum Color { Red, Green }\nfunc f(c: Color, n: int) int {\n    return ";
        constexpr int kNesting = 2000;
        // This loop opens the switches, each inside the first arm of the one before, and the loop
        // after it closes them. With a nesting of one the result would be `switch c { Red => 1,
        // else => 2 }`.
        for (int i = 0; i < kNesting; ++i) text += std::string("switch ") + subject + " { Red => ";
        text += "1";
        for (int i = 0; i < kNesting; ++i) text += ", else => 2 }";
        text += ";\n}\n";
        // Lives outside the callable because the analyzer and its module are gone when that
        // returns; the messages are copied out as strings.
        std::vector<std::string> messages;
        // The analyzer is created in here as well, so the whole run, including the runtime build,
        // has to fit on the small stack.
        test_support::on_small_stack([&] {
            Analyzer analyzer;
            analyzer.get_context()->root_path = (std::filesystem::path(ZK_SOURCE_DIR) / "zel-root").string();
            analyzer.build_runtime();
            ast::Package* package = analyzer.add_package("app");
            package->src_path = "/virtual/app";
            io::Buffer src = io::Buffer::from_string(text);
            ast::Module* module = analyzer.process_source(package, &src, "/virtual/app/doc.zs");
            for (const Error& error : module->errors) messages.push_back(error.message);
        });
        ASSERT_FALSE(messages.empty());
        // Just the first message is compared; any that follow are left open.
        EXPECT_EQ(messages[0], "expression nested too deeply");
    }
}

}  // namespace
}  // namespace zk
