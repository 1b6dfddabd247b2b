/*
 * Checks the text the resolver gives to types: the display form for readers, the id form used in
 * keys, names as seen from a given module, and the names and global ids of declarations, along
 * with the printed dump of recorded generic instances. The type graphs are put together by hand on
 * the fixture, so a test can build shapes such as self-containing types, nameless structs or null
 * list entries. Tables of types and expected strings go through check_cases with the formatter
 * under test. The tests run for both revisions, and later() picks the expected string where the
 * two disagree. Object ids differ between runs of a table, so strings that hold one are built from
 * type->id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resolver/types/type_text.h"
#include "param_names.h"
#include "resolver_fixture.h"
#include "sema/lifetime.h"

namespace {

using zk::FormatOptions;
using zk::Revision;
using zk::TypeKind;
using zk::TypeList;
using zk::ZelLifetime;
using zk::ZelType;
using zk::ast::Node;
using zk::ast::NodeType;

// The test parameter goes straight to the ResolverFixture constructor, so the revision is fixed
// before SetUp runs and cannot change within a test. googletest builds a new fixture object per
// test, which keeps types and recorded instances of one test out of the next.
class TypeTextTest : public ::testing::TestWithParam<Revision>, protected zk::testing::ResolverFixture {
protected:
    TypeTextTest() : ResolverFixture(GetParam()) {}
    void SetUp() override {
        // int_(), bool_() and void_() read rctx.system_types, so the primitives have to be set up
        // before a test body asks for them.
        resolver.context_init_primitives();
        m = module("pkg", "m");
        other = module("pkg", "other");
    }

    bool later() const { return GetParam() == Revision::Later; }
    ZelType* int_() { return rctx.system_types.int_; }
    ZelType* bool_() { return rctx.system_types.bool_; }
    ZelType* void_() { return rctx.system_types.void_; }
    // Gives a bare type with no global id and no payload filled in. The caller sets the fields its
    // case needs, and leaving one unset is often the point of the case.
    ZelType* fresh(TypeKind kind) { return ctx.create_type(kind); }
    std::string display(ZelType* type) { return resolver.format_type_display(type); }
    std::string id(ZelType* type) { return resolver.format_type_id(type); }
    // The prefix by which the id form keys a type by its own object: a type with id 42 gives
    // "Type:42:". The text after it is the display form, as in "Type:42:*int" for a pointer.
    static std::string type_id(ZelType* type) { return "Type:" + std::to_string(type->id) + ":"; }

    ZelType* placeholder(const std::string& name) {
        ZelType* type = fresh(TypeKind::Placeholder);
        type->name = name;
        type->is_placeholder = true;
        return type;
    }

    // A struct declared in `in` as `name`, with the given type parameters
    // (declared as TypeParam nodes, the last one variadic when asked).
    ZelType* declared(const std::string& name, zk::ast::Module* in, TypeList params = {}, bool variadic_last = false) {
        // The declaration holds the parameters as TypeParam nodes and the type holds them as
        // types, in the same order, so position i means the same parameter in both. The names are
        // read through an optional, so a parameter passed in must have its name set, as
        // placeholder() does.
        Node* node = decl(NodeType::StructDecl, name, in);
        for (size_t i = 0; i < params.size(); i++) {
            Node* param = decl(NodeType::TypeParam, *params[i]->name, in);
            param->data.type_param->index = static_cast<int64_t>(i);
            // With {T, U} and variadic_last set, i = 1 gives 1 + 1 == 2 and marks U, while T stays
            // plain. With no parameters the loop does not run and the flag has no effect.
            param->data.type_param->is_variadic = variadic_last && i + 1 == params.size();
            node->data.struct_decl->type_params.add(param);
        }
        ZelType* type = struct_type(false, node);
        type->data.struct_->type_params = params;
        // For module "pkg.m" and name "S" this gives "pkg.m.S", which the id form prints as it
        // stands instead of an object prefix.
        type->global_id = in->global_id() + "." + name;
        return type;
    }

    // Leaves final_type unset. Display text then comes from the generic and its arguments; the id
    // form of a function instance in that state ends in "<invalid-type>", which the declaration
    // name test relies on.
    ZelType* instance(ZelType* generic, TypeList args) {
        ZelType* type = fresh(TypeKind::Subtype);
        type->data.subtype->generic = generic;
        type->data.subtype->args = std::move(args);
        return type;
    }

    // Fills the payload directly instead of asking the resolver for an interned function type, so
    // two calls with equal arguments give two objects with different ids. The container is passed
    // as a ready reference type, not as the struct.
    ZelType* fn_type(ZelType* ret, TypeList params, bool variadic = false, ZelType* container_ref = nullptr,
                     bool is_extern = false) {
        ZelType* type = fresh(TypeKind::Fn);
        type->data.fn->return_type = ret;
        type->data.fn->params = std::move(params);
        type->data.fn->is_variadic = variadic;
        type->data.fn->container_ref = container_ref;
        type->data.fn->is_extern = is_extern;
        return type;
    }

    // Uses create_pointer_type, which makes a new object, rather than the interning
    // get_pointer_type. Its id therefore belongs to this one object and changes to it cannot reach
    // another type.
    ZelType* wrap(TypeKind kind, ZelType* elem) { return resolver.create_pointer_type(elem, kind); }

    // Two modules, so that a name can be asked for from inside its own module and from outside it.
    zk::ast::Module* m = nullptr;
    zk::ast::Module* other = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Revisions, TypeTextTest, ::testing::Values(Revision::Earlier, Revision::Later),
                         zk::test::RevisionName());

// One table row. The type may be null, which the formatters answer with "<invalid-type>", and the
// name serves to identify the row in a failure message.
struct TypeTextCase {
    const char* name;
    ZelType* type;
    std::string expected;
};

// Takes the formatter as a function so that one table can be run through several entry points.
// EXPECT_EQ lets the remaining rows run after a mismatch, and the trace tells which row failed.
void check_cases(const std::vector<TypeTextCase>& cases, const std::function<std::string(ZelType*)>& format) {
    for (const TypeTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format(c.type), c.expected);
    }
}

// ---- Display form -----------------------------------------------------------

TEST_P(TypeTextTest, DisplayFormOfEveryKind) {
    ZelType* t = placeholder("T");
    ZelType* u = placeholder("U");
    ZelType* pair = declared("Pair", m, {t, u});
    ZelType* s = declared("S", m);
    // Has neither a declaration node nor a name, so the text falls back to "<anon>". The next
    // struct has a name but no node and prints that name.
    ZelType* nameless = struct_type(false);
    ZelType* named = struct_type(false);
    named->name = "Named";
    ZelType* shown = declared("Hidden", m);
    // A display name wins over the declaration: the node says "Hidden", the text is "Shown".
    shown->display_name = "Shown";
    ZelType* enum_type = fresh(TypeKind::Enum);
    enum_type->data.enum_->node = decl(NodeType::EnumDecl, "Color", m);
    enum_type->data.enum_->type_params = {t};
    ZelType* anon_enum = fresh(TypeKind::Enum);

    ZelLifetime* a = ctx.create_lifetime("a", zk::LifetimeKind::Param, nullptr, nullptr);
    // A lifetime with an empty name is treated as no lifetime in display text: the mutable span
    // prints "&mut [int]", not "&(mut, 'a) [int]" as with a named one.
    ZelLifetime* unnamed = ctx.create_lifetime("", zk::LifetimeKind::Param, nullptr, nullptr);
    auto span = [&](bool is_mut, ZelLifetime* lifetime) { return resolver.get_span_type(int_(), is_mut, lifetime); };
    ZelType* span_null_lifetime = fresh(TypeKind::Span);
    span_null_lifetime->data.span->elem = int_();
    // A null entry in the lifetime list must be passed over, not dereferenced, which leaves the
    // plain "&[int]".
    span_null_lifetime->data.span->lifetimes.add(nullptr);

    ZelType* infer = fresh(TypeKind::Infer);
    ZelType* bound_infer = fresh(TypeKind::Infer);
    bound_infer->data.infer.inferred_type = bool_();
    ZelType* this_type = fresh(TypeKind::This);
    // A This type keeps its target in the pointer payload and prints as the target, here "S".
    this_type->data.pointer->elem = s;

    ZelType* lambda = fresh(TypeKind::FnLambda);
    lambda->data.fn_lambda->fn = fn_type(void_(), {int_()});
    ZelType* fn_instance = instance(fn_type(void_(), {t}), {int_()});
    // Once a function instance has its final type, the text is that of the final type, "func(int)
    // void", and not the generic with an argument list behind it.
    fn_instance->data.subtype->final_type = fn_type(void_(), {int_()});

    // T is plain and U variadic. An argument tuple in U's position is spread, so {S, Tuple<int,
    // bool>} gives "Args<S,int,bool>" and an empty tuple adds nothing, "Args<S>". A tuple in T's
    // position stays whole: "Args<Tuple<int>,S>".
    ZelType* variadic_generic = declared("Args", m, {t, u}, true);
    ZelType* symbol = fresh(TypeKind::TypeSymbol);

    // The struct an instance is built into shares the generic's declaration
    // and has no type parameters left.
    ZelType* pair_int_bool = instance(pair, {int_(), bool_()});
    ZelType* final_pair = struct_type(false, pair->data.struct_->node);
    final_pair->global_id = "pkg.m.Pair<int,bool>";
    // The entry is keyed by the final struct's global id and records both the generic and the
    // instance it came from. The shared node alone names just Pair; the instance carries the
    // arguments int and bool.
    rctx.generics.struct_envs[final_pair->global_id] =
        zk::TypeEnvEntry{final_pair->global_id, {}, nullptr, pair, pair_int_bool, false};

    // Separators differ by form: generic arguments and function parameters are joined by "," and
    // tuple elements by ", ". A variadic span parameter prints its element, "...int", but an
    // extern function keeps the span itself, "...&[int]".
    std::vector<TypeTextCase> cases = {
        {"null", nullptr, "<invalid-type>"},
        {"primitive", int_(), "int"},
        {"display name wins", shown, "Shown"},
        {"struct", s, "S"},
        {"generic struct", pair, "Pair<T,U>"},
        {"struct without node", named, "Named"},
        {"nameless struct", nameless, "<anon>"},
        {"enum", enum_type, "Color<T>"},
        {"nameless enum", anon_enum, "<anon>"},
        {"placeholder", t, "T"},
        {"string", fresh(TypeKind::String), "string"},
        {"pointer", wrap(TypeKind::Pointer, int_()), "*int"},
        {"reference", wrap(TypeKind::Reference, s), "&S"},
        {"mutref", wrap(TypeKind::MutRef, s), "&mut S"},
        {"moveref", wrap(TypeKind::MoveRef, s), "&move S"},
        {"optional", wrap(TypeKind::Optional, wrap(TypeKind::Pointer, int_())), "?*int"},
        {"optional without element", rctx.system_types.optional, "?<invalid-type>"},
        {"array", resolver.get_array_type(int_()), "Array<int>"},
        {"fixed array", resolver.get_fixed_array_type(bool_(), 16), "[16]bool"},
        {"span", span(false, nullptr), "&[int]"},
        {"mutable span", span(true, nullptr), "&mut [int]"},
        {"span with lifetime", span(false, a), "&'a [int]"},
        {"mutable span with lifetime", span(true, a), "&(mut, 'a) [int]"},
        {"span with unnamed lifetime", span(true, unnamed), "&mut [int]"},
        {"span with a missing lifetime", span_null_lifetime, "&[int]"},
        {"instance", pair_int_bool, "Pair<int,bool>"},
        {"final struct of an instance", final_pair, "Pair<int,bool>"},
        {"instance with variadic tuple", instance(variadic_generic, {s, resolver.get_tuple_type({int_(), bool_()})}), "Args<S,int,bool>"},
        {"instance with empty variadic tuple", instance(variadic_generic, {s, resolver.get_tuple_type({})}), "Args<S>"},
        {"instance with tuple in a plain position", instance(variadic_generic, {resolver.get_tuple_type({int_()}), s}), "Args<Tuple<int>,S>"},
        {"instance of a function", fn_instance, "func(int) void"},
        {"instance of a generic without declaration", instance(fresh(TypeKind::Unknown), {int_()}), "unknown<int>"},
        {"unbound infer", infer, "Infer"},
        {"bound infer", bound_infer, "bool"},
        {"this", this_type, "S"},
        {"unknown", fresh(TypeKind::Unknown), "unknown"},
        {"undefined", fresh(TypeKind::Undefined), "undefined"},
        {"zeroinit", fresh(TypeKind::ZeroInit), "zeroinit"},
        {"never", fresh(TypeKind::Never), "never"},
        {"unit", fresh(TypeKind::Unit), "Unit"},
        {"null kind", fresh(TypeKind::Null), "null"},
        {"tuple", resolver.get_tuple_type({int_(), bool_()}), "Tuple<int, bool>"},
        {"empty tuple", resolver.get_tuple_type({}), "Tuple<>"},
        {"fn", fn_type(void_(), {int_(), bool_()}), "func(int,bool) void"},
        {"fn without return type", fn_type(nullptr, {}), "func()"},
        {"extern fn", fn_type(int_(), {int_()}, false, nullptr, true), "extern func(int) int"},
        {"method leaves its container out", fn_type(int_(), {}, false, resolver.get_pointer_type(s, TypeKind::Reference)), "func() int"},
        {"variadic over a span", fn_type(void_(), {int_(), span(false, nullptr)}, true), "func(int,...int) void"},
        {"variadic extern", fn_type(void_(), {int_(), span(false, nullptr)}, true, nullptr, true), "extern func(int,...&[int]) void"},
        {"lambda", lambda, "Lambda<func(int) void>"},
        {"type symbol without name", symbol, "TypeSymbol"},
        {"module", fresh(TypeKind::Module), "Module"},
        {"promise kind", fresh(TypeKind::Promise), "Promise"},
        {"void without name", fresh(TypeKind::Void), "Void"},
    };
    check_cases(cases, [&](ZelType* type) { return display(type); });
    // The display form is the same through the formatter with any options.
    check_cases(cases, [&](ZelType* type) { return resolver.format_type(type, FormatOptions{true, true}); });
}

// The formatter has to notice a type it is already writing and put down the bare kind name, or the
// recursion would not end. For the pointer to itself that is "*" and then "Pointer" for the second
// visit; for the tuple it is "Tuple<int, " and then "Tuple" in place of the nested copy.
TEST_P(TypeTextTest, TypesThatContainThemselvesGetFiniteText) {
    ZelType* lonely_this = fresh(TypeKind::This);
    ZelType* loop_this = fresh(TypeKind::This);
    loop_this->data.pointer->elem = loop_this;
    ZelType* self_pointer = fresh(TypeKind::Pointer);
    self_pointer->data.pointer->elem = self_pointer;
    ZelType* self_infer = fresh(TypeKind::Infer);
    self_infer->data.infer.inferred_type = self_infer;
    ZelType* self_tuple = fresh(TypeKind::Tuple);
    self_tuple->data.tuple->elements = {int_(), self_tuple};

    EXPECT_EQ(display(lonely_this), "This");
    // A This type without global id keeps the object prefix in both revisions, unlike the pointer
    // further down, which loses it in the later one.
    EXPECT_EQ(id(lonely_this), type_id(lonely_this) + "This");
    EXPECT_EQ(resolver.format_type_qualified_name(lonely_this, "pkg.m"), "This");
    EXPECT_EQ(display(loop_this), "This");
    EXPECT_EQ(resolver.format_type_qualified_name(loop_this, "pkg.m"), "This");
    EXPECT_EQ(display(self_pointer), "*Pointer");
    EXPECT_EQ(display(self_infer), "Infer");
    EXPECT_EQ(display(self_tuple), "Tuple<int, Tuple>");
    // The later key form spells pointers by structure: still finite.
    EXPECT_EQ(id(self_pointer), later() ? "*Pointer" : type_id(self_pointer) + "*Pointer");
    EXPECT_EQ(resolver.format_type_list({lonely_this, loop_this}, true), "This,This");
}

// ---- Id form and key form --------------------------------------------------

TEST_P(TypeTextTest, IdFormOfEveryKind) {
    ZelType* s = declared("S", m);
    ZelType* ptr = wrap(TypeKind::Pointer, int_());
    ZelType* ref = wrap(TypeKind::Reference, s);
    ZelLifetime* a = ctx.create_lifetime("a", zk::LifetimeKind::Param, nullptr, nullptr);
    // The lifetime goes on a new reference, so ref itself stays without one and both can be
    // compared in the tables below.
    ZelType* ref_a = resolver.with_first_ref_lifetime(ref, a);
    ZelType* opt_ptr = wrap(TypeKind::Optional, ptr);
    ZelType* move_ptr = wrap(TypeKind::MoveRef, ptr);
    ZelType* mut_ref_a = wrap(TypeKind::MutRef, int_());
    // A null between two entries, and the same lifetime twice: the null is skipped and the repeat
    // is kept. If the lifetime's id were 5, the later text would be "&mut intL5L5".
    mut_ref_a->data.pointer->lifetimes = {a, nullptr, a};
    ZelType* tuple = resolver.get_tuple_type({int_(), ptr});
    ZelType* unknown = fresh(TypeKind::Unknown);
    std::string lifetime_id = std::to_string(a->id);

    // Types with global ids are their ids in both revisions.
    std::vector<TypeTextCase> cases = {
        {"null", nullptr, "<invalid-type>"},
        {"primitive", int_(), "int"},
        {"struct", s, "pkg.m.S"},
        {"array", resolver.get_array_type(ptr), later() ? "runtime.Array<*int>" : "runtime.Array<" + type_id(ptr) + "*int>"},
        {"span", resolver.get_span_type(s, true, a), "runtime.__ZkSpan<pkg.m.S>"},
        {"fixed array", resolver.get_fixed_array_type(s, 2), "[2]pkg.m.S"},
        {"tuple", tuple, type_id(tuple) + "Tuple<int, *int>"},
        {"unknown", unknown, type_id(unknown) + "unknown"},
        {"pointer", ptr, later() ? "*int" : type_id(ptr) + "*int"},
        {"reference", ref, later() ? "&pkg.m.S" : type_id(ref) + "&S"},
        {"reference with a lifetime, lifetimes off", ref_a, later() ? "&pkg.m.S" : type_id(ref_a) + "&S"},
        {"optional of pointer", opt_ptr, later() ? "?*int" : type_id(opt_ptr) + "?*int"},
        {"moveref of pointer", move_ptr, later() ? "&move *int" : type_id(move_ptr) + "&move *int"},
    };
    // Lifetimes are off here. Pointer-like types show the split between revisions: the later one
    // spells the structure down to global ids, "&pkg.m.S", while the earlier one puts the object
    // prefix before the display text. Tuples and unknown types carry the prefix in both.
    check_cases(cases, [&](ZelType* type) { return id(type); });

    // Show-lifetimes writes each present lifetime id of references; a span
    // keeps its id and adds its lifetimes (the earlier revision numbers no
    // lifetime: there the span's own object stands for them).
    ZelType* span_a = resolver.get_span_type(int_(), false, a);
    std::vector<TypeTextCase> with_lifetimes = {
        {"reference with a lifetime", ref_a, later() ? "&pkg.m.SL" + lifetime_id : type_id(ref_a) + "&S"},
        {"mutref with lifetimes", mut_ref_a, later() ? "&mut intL" + lifetime_id + "L" + lifetime_id : type_id(mut_ref_a) + "&mut int"},
        {"optional of a reference", wrap(TypeKind::Optional, ref_a), later() ? "?&pkg.m.SL" + lifetime_id : ""},
        {"span with a lifetime", span_a,
         "runtime.__ZkSpan<int>" + (later() ? "L" + lifetime_id : "L#" + std::to_string(span_a->id))},
        {"span without a lifetime", resolver.get_span_type(int_(), false, nullptr), "runtime.__ZkSpan<int>"},
    };
    for (const TypeTextCase& c : with_lifetimes) {
        SCOPED_TRACE(c.name);
        // An empty expected string marks a row that has no check in this revision; it does not
        // mean that the text is empty.
        if (c.expected.empty()) continue;
        // The first option selects the display form and the second the lifetimes, so this asks for
        // the id form with lifetimes written out.
        EXPECT_EQ(resolver.format_type(c.type, FormatOptions{false, true}), c.expected);
    }
    // The lifetime suffixes above depend on this numbering: the later revision gives lifetimes
    // nonzero ids, while the earlier one leaves them at 0, where they could not tell two lifetimes
    // apart.
    if (later()) {
        EXPECT_NE(a->id, 0u);
    } else {
        EXPECT_EQ(a->id, 0u);
    }

    // The key of a pointer-like type without element is a broken invariant.
    if (later()) {
        // The display form of this same type is "?<invalid-type>", so the failure belongs to the
        // key form. EXPECT_DEATH runs the call in a child process, and the empty pattern accepts
        // whatever message it prints.
        EXPECT_DEATH(id(rctx.system_types.optional), "");
    }
}

TEST_P(TypeTextTest, FunctionDataText) {
    ZelType* s = declared("S", m);
    ZelType* container_ref = resolver.get_pointer_type(s, TypeKind::Reference);
    ZelType* method = fn_type(int_(), {bool_()}, false, container_ref, true);
    // The container inside a function's text is itself written in id form, so it follows the
    // revision's rule for references.
    std::string container_key = later() ? "&pkg.m.S" : type_id(container_ref) + "&S";
    // format_type_data gets a kind and a payload but no type object, so the text cannot start with
    // the function's own object prefix. The container appears in parentheses in the id form and is
    // left out of the display form.
    EXPECT_EQ(resolver.format_type_data(TypeKind::Fn, &method->data, false),
              "extern (" + container_key + ") func(bool) int");
    EXPECT_EQ(resolver.format_type_data(TypeKind::Fn, &method->data, true), "extern func(bool) int");
    // A function type without global id is keyed by its own object.
    EXPECT_EQ(id(method), type_id(method) + "extern func(bool) int");

    ZelType* lambda = fresh(TypeKind::FnLambda);
    lambda->data.fn_lambda->fn = method;
    EXPECT_EQ(resolver.format_type_data(TypeKind::FnLambda, &lambda->data, true), "Lambda<extern func(bool) int>");
    // Here the inner function is a type object of its own, so inside the brackets it is written by
    // its id, prefix included.
    EXPECT_EQ(resolver.format_type_data(TypeKind::FnLambda, &lambda->data, false),
              "Lambda<" + type_id(method) + "extern func(bool) int>");
    // The kind decides, not the payload: a kind without data text gives its own name, although the
    // payload passed in belongs to a lambda.
    EXPECT_EQ(resolver.format_type_data(TypeKind::Placeholder, &lambda->data, true), "Placeholder");

    EXPECT_EQ(resolver.format_type_list({}, true), "");
    EXPECT_EQ(resolver.format_type_list({int_(), s}, true), "int,S");
    EXPECT_EQ(resolver.format_type_list({int_(), s}, false), "int,pkg.m.S");
    // With no arguments the brackets are left out altogether, so the result is "Pair" and not
    // "Pair<>".
    EXPECT_EQ(zk::format_container_display_name(&resolver, "Pair", {}), "Pair");
    EXPECT_EQ(zk::format_container_display_name(&resolver, "Pair", {placeholder("T"), s}), "Pair<T,S>");

    // Using the formatter directly with both options off must match what the resolver's functions
    // return for the id form.
    zk::TypeFormatter formatter(&resolver, FormatOptions{false, false});
    EXPECT_EQ(formatter.format(s), "pkg.m.S");
    EXPECT_EQ(formatter.format_list({int_(), bool_()}), "int,bool");
    EXPECT_EQ(formatter.format_data(TypeKind::Fn, &method->data), "extern (" + container_key + ") func(bool) int");
}

// ---- Qualified names and global ids -----------------------------------------

TEST_P(TypeTextTest, QualifiedNames) {
    ZelType* t = placeholder("T");
    ZelType* box = declared("Box", other, {t});
    ZelType* local = declared("Local", m);
    ZelType* renamed = declared("Decl", other);
    // The type's own name wins over the node's. The expected "pkg.other.Own" also shows that the
    // text is put together from module and name, since the global id set by declared() still ends
    // in "Decl".
    renamed->name = "Own";
    ZelType* nodeless = struct_type(false);
    ZelType* symbol = resolver.create_type_symbol("Alias", int_());
    ZelType* shown_symbol = resolver.create_type_symbol(std::nullopt, int_());
    shown_symbol->display_name = "Shown";
    // With neither a name nor a display name, the text falls back to the kind, "TypeSymbol".
    ZelType* bare_symbol = resolver.create_type_symbol(std::nullopt, int_());
    ZelType* box_int = instance(box, {int_()});
    ZelType* final_box = declared("Box<int>", other);
    // This struct's declaration is already called "Box<int>". The entry below ties it to box_int,
    // and the arguments must still appear once: "pkg.other.Box<int>".
    final_box->global_id = "pkg.other.Box<int>";
    rctx.generics.struct_envs["pkg.other.Box<int>"] = zk::TypeEnvEntry{"pkg.other.Box<int>", {}, nullptr, box, box_int, false};
    ZelType* fn_instance = instance(fn_type(void_(), {t}), {int_()});
    // The final type is deliberately unlike the generic: the expected "pkg.other.Box<int>" can
    // come from the final type and not from the function signature.
    fn_instance->data.subtype->final_type = box_int;
    ZelType* this_type = fresh(TypeKind::This);
    this_type->data.pointer->elem = local;
    ZelType* ptr = wrap(TypeKind::Pointer, local);
    ZelType* enum_type = fresh(TypeKind::Enum);
    enum_type->data.enum_->node = decl(NodeType::EnumDecl, "E", other);

    std::vector<TypeTextCase> cases = {
        {"null", nullptr, "<invalid-type>"},
        {"type symbol name", symbol, "Alias"},
        {"type symbol display name", shown_symbol, "Shown"},
        {"type symbol without names", bare_symbol, "TypeSymbol"},
        {"struct of this module", local, "Local"},
        {"struct of another module", box, "pkg.other.Box<" + type_id(t) + "T>"},
        {"type name before node name", renamed, "pkg.other.Own"},
        {"struct without node", nodeless, "<anon>"},
        {"final struct of an instance", final_box, "pkg.other.Box<int>"},
        {"instance", box_int, "pkg.other.Box<int>"},
        {"instance of instance", instance(box, {box_int}), "pkg.other.Box<pkg.other.Box<int>>"},
        {"instance of a function", fn_instance, "pkg.other.Box<int>"},
        {"enum of another module", enum_type, "pkg.other.E"},
        {"this", this_type, "Local"},
        {"other kinds are their id form", ptr, later() ? "*pkg.m.Local" : type_id(ptr) + "*Local"},
        {"primitive", int_(), "int"},
    };
    // Names are asked for from inside "pkg.m", so Local stays bare and types of the other module
    // get their prefix. Arguments follow the same rule at each level, which gives
    // "pkg.other.Box<pkg.other.Box<int>>" for the nested instance.
    check_cases(cases, [&](ZelType* type) { return resolver.format_type_qualified_name(type, "pkg.m"); });

    // From its own module Box loses the prefix, but its open parameter is still written in id
    // form.
    EXPECT_EQ(resolver.format_type_qualified_name(box, "pkg.other"), "Box<" + type_id(t) + "T>");
    EXPECT_EQ(zk::qualify_base_name("f", other, "pkg.m"), "pkg.other.f");
    EXPECT_EQ(zk::qualify_base_name("f", other, "pkg.other"), "f");
    // An empty asking module, like a null declaring module on the next line, gives the bare name.
    EXPECT_EQ(zk::qualify_base_name("f", other, ""), "f");
    EXPECT_EQ(zk::qualify_base_name("f", nullptr, "pkg.m"), "f");
    EXPECT_EQ(zk::format_container_qualified_name(&resolver, "Box", other, {box_int}, "pkg.m"),
              "pkg.other.Box<pkg.other.Box<int>>");
    EXPECT_EQ(zk::format_container_qualified_name(&resolver, "Box", other, {}, "pkg.other"), "Box");
}

TEST_P(TypeTextTest, DeclarationNamesAndGlobalIds) {
    ZelType* s = declared("S", m);
    ZelType* box = declared("Box", other, {placeholder("T")});
    ZelType* box_int = instance(box, {int_()});

    Node* struct_node = s->data.struct_->node;
    Node* top_fn = decl(NodeType::FnDef, "f", m);
    top_fn->resolved_type = fn_type(void_(), {});
    Node* method = decl(NodeType::FnDef, "len", m);
    // The container reference on the function type supplies the "S." in front of the method's
    // name.
    method->resolved_type = fn_type(int_(), {}, false, resolver.get_pointer_type(s, TypeKind::Reference));
    Node* foreign_method = decl(NodeType::FnDef, "get", m);
    // The method is declared in pkg.m on an instance from pkg.other. Its qualified name starts
    // with the foreign module, and the global id puts the declaring module before that: "pkg.m." +
    // "pkg.other.Box<int>.get".
    foreign_method->resolved_type = fn_type(int_(), {}, false, resolver.get_pointer_type(box_int, TypeKind::Reference));
    Node* unresolved = decl(NodeType::FnDef, "pending", m);
    // With no resolved type to read a container from, the parent struct node supplies the "S."
    // prefix.
    unresolved->parent = struct_node;
    Node* orphan = decl(NodeType::FnDef, "orphan", m);
    Node* extern_fn = decl(NodeType::FnDef, "puts", m);
    // The node keeps a pointer to this local, so it has to stay alive until the names have been
    // resolved below.
    zk::ast::DeclSpec spec;
    spec.flags = zk::ast::DECL_EXTERN;
    extern_fn->data.fn_def->decl_spec = &spec;
    extern_fn->resolved_type = fn_type(int_(), {}, false, nullptr, true);
    Node* max = decl(NodeType::FnDef, "max", m);
    max->resolved_type = fn_type(int_(), {});
    Node* generated = decl(NodeType::GeneratedFn, "max", m);
    generated->data.generated_fn->original_fn = max;
    // The instance sets a generated function apart from its original: names append the instance's
    // id after a dot, while the display name lists the arguments, "max<int, bool>".
    ZelType* max_sub = instance(max->resolved_type, {int_(), bool_()});
    generated->data.generated_fn->fn_subtype = max_sub;
    Node* var = decl(NodeType::VarDecl, "count", m);

    // Holds two expectations per node: the name within the declaring module and the global id. The
    // id is normally the module path, a dot and that name; the extern function is the exception
    // and stays plain "puts".
    struct Case {
        const char* name;
        Node* node;
        std::string qualified;
        std::string global_id;
    };
    std::string sub_id = type_id(max_sub) + "<invalid-type>";  // an instance without final type
    std::vector<Case> cases = {
        {"struct", struct_node, "S", "pkg.m.S"},
        {"top-level function", top_fn, "f", "pkg.m.f"},
        {"method", method, "S.len", "pkg.m.S.len"},
        {"method of another module's instance", foreign_method, "pkg.other.Box<int>.get", "pkg.m.pkg.other.Box<int>.get"},
        {"function without a Fn type", unresolved, "S.pending", "pkg.m.S.pending"},
        {"function without type or parent", orphan, "orphan", "pkg.m.orphan"},
        {"extern function", extern_fn, "puts", "puts"},
        {"generated function", generated, "max." + sub_id, "pkg.m.max." + sub_id},
        {"variable", var, "count", "pkg.m.count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolver.resolve_qualified_name(c.node), c.qualified);
        EXPECT_EQ(resolver.resolve_global_id(c.node), c.global_id);
    }

    EXPECT_EQ(resolver.resolve_display_name(nullptr), "<anon>");
    EXPECT_EQ(resolver.resolve_display_name(method), "S.len");
    // Display names leave the module out, so the foreign method is "Box<int>.get" here but
    // "pkg.other.Box<int>.get" as a qualified name.
    EXPECT_EQ(resolver.resolve_display_name(foreign_method), "Box<int>.get");
    EXPECT_EQ(resolver.resolve_display_name(top_fn), "f");
    EXPECT_EQ(resolver.resolve_display_name(generated), "max<int, bool>");
    EXPECT_EQ(resolver.resolve_display_name(var), "count");
}

// ---- Generic instance dump --------------------------------------------------

TEST_P(TypeTextTest, DumpOfRecordedInstances) {
    ::testing::internal::CaptureStdout();
    // With nothing recorded, both headings are still printed with a count of 0. Stdout capture has
    // to be started again before the second dump, because reading the captured text ends it.
    rctx.generics.dump(&resolver);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "=== Generic Instantiations ===\n\n[Functions] (0)\n\n[Structs] (0)\n\n=== End Generic Instantiations ===\n");

    ZelType* t = placeholder("T");
    zk::TypeEnvEntry fn_entry{"max<int>", {}, nullptr, nullptr, nullptr, false};
    // A substitution makes the dump print a TypeEnv block with the line for T. The struct entry
    // below has none, so its block is left out.
    fn_entry.subs[t] = int_();
    // The map key and the entry's own name differ on purpose: the dump prints the entry's
    // "max<int>" as the title and the key "pkg.m.max.int" as the id. The null pointers in the
    // entry must not matter to the dump.
    rctx.generics.fn_envs["pkg.m.max.int"] = fn_entry;
    rctx.generics.struct_envs["pkg.m.Box<int>"] = zk::TypeEnvEntry{"pkg.m.Box<int>", {}, nullptr, nullptr, nullptr, false};
    ::testing::internal::CaptureStdout();
    rctx.generics.dump(&resolver);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "=== Generic Instantiations ===\n\n"
              "[Functions] (1)\n"
              "  max<int>\n"
              "    id: pkg.m.max.int\n"
              "    TypeEnv:\n"
              "      T \u2192 int\n"
              "\n[Structs] (1)\n"
              "  pkg.m.Box<int>\n"
              "    id: pkg.m.Box<int>\n"
              "\n=== End Generic Instantiations ===\n");
}

}  // namespace
