/*
 * Checks the compiler's type objects: their defaults, kind predicates, element access, cloning,
 * function signature queries, and the walks that search nested types for instances or unknowns.
 * Types are made by the fixture's context and wired together by pointer, so one inner type can sit
 * inside several outer ones and be filled in after a first answer. Faults are tested by swapping
 * the panic handler for one that throws. Two tests loop over all kinds by number and rely on every
 * value below __COUNT being a kind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

#include "context/compilation_context.h"
#include "sema/type.h"
#include "util/panic.h"

namespace {

// Turns internal faults into exceptions for the length of a test, so that the
// message can be checked.
struct TypePanicThrows {
    // Throwing keeps control from returning to the code that faulted and carries the message to
    // the catch in expect_panic.
    static void throwing(const std::string& message) { throw std::runtime_error(message); }
    // set_panic_handler returns the handler it replaces, so this initialiser both installs the
    // throwing one and keeps the former one for the destructor to put back.
    zk::PanicHandler saved = zk::set_panic_handler(throwing);
    ~TypePanicThrows() { zk::set_panic_handler(saved); }
};

// Runs `fn` and requires a fault with exactly this message. If `fn` returns normally, a failure is
// recorded. The guard lives outside the try block, so the throwing handler stays in place until
// the message has been compared.
void expect_panic(const std::function<void()>& fn, const std::string& message) {
    TypePanicThrows guard;
    try {
        fn();
        ADD_FAILURE() << "no fault";
    } catch (const std::runtime_error& e) {
        // `message` is a std::string, so this compares the text and not the char pointer that
        // what() returns.
        EXPECT_EQ(e.what(), message);
    }
}

using zk::TypeKind;
using zk::ZelType;

// __COUNT follows the last kind, so its value is the number of kinds.
constexpr int kKindCount = static_cast<int>(TypeKind::__COUNT);

// Each test gets a fixture and context of its own, so type ids start over in every test and can be
// predicted from the order in which the test makes its types.
class TypeTest : public ::testing::Test {
protected:
    zk::CompilationContext ctx;

    ZelType* make(TypeKind kind) { return ctx.create_type(kind); }

    // Every call makes a new type. Tests that compare element pointers therefore keep one result
    // in a variable and reuse it.
    ZelType* int_type() {
        ZelType* t = make(TypeKind::Int);
        t->data.int_ = {32, false};
        return t;
    }
    // A pointer-record kind (Pointer, Reference, ..., This) over `elem`.
    ZelType* wrap(TypeKind kind, ZelType* elem) {
        // `kind` must be one whose record is data.pointer, as nothing here checks it. `elem` may
        // be null, as for a This that is filled in later.
        ZelType* t = make(kind);
        t->data.pointer->elem = elem;
        return t;
    }
    // An instance of `generic` with `args`. Left without a final type, it counts as unresolved for
    // has_unresolved_subtype.
    ZelType* instance(ZelType* generic, zk::TypeList args, ZelType* final_type = nullptr) {
        ZelType* t = make(TypeKind::Subtype);
        t->data.subtype->generic = generic;
        t->data.subtype->args = std::move(args);
        t->data.subtype->final_type = final_type;
        return t;
    }
    // `ret` and entries of `params` may be null, and the nesting tests use such gaps. An extern
    // function that is not variadic needs both flags spelled out: false, true.
    ZelType* fn(ZelType* ret, zk::TypeList params, bool is_variadic = false, bool is_extern = false) {
        ZelType* t = make(TypeKind::Fn);
        t->data.fn->return_type = ret;
        t->data.fn->params = std::move(params);
        t->data.fn->is_variadic = is_variadic;
        t->data.fn->is_extern = is_extern;
        return t;
    }
    ZelType* span_of(ZelType* elem) {
        ZelType* t = make(TypeKind::Span);
        t->data.span->elem = elem;
        return t;
    }
};

TEST_F(TypeTest, KindNamesAndCount) {
    // Adding or removing a kind changes this number; the kind sets in KindPredicates then have to
    // be gone over as well.
    EXPECT_EQ(kKindCount, 37);
    const std::pair<TypeKind, const char*> cases[] = {
        {TypeKind::TypeSymbol, "TypeSymbol"}, {TypeKind::Struct, "Struct"}, {TypeKind::MoveRef, "MoveRef"},
        {TypeKind::Optional, "Optional"},     {TypeKind::This, "This"},     {TypeKind::Bytes, "Bytes"},
        {TypeKind::Tuple, "Tuple"},           {TypeKind::Null, "Null"},
    };
    for (auto [kind, name] : cases) EXPECT_EQ(PRINT_ENUM(kind), name);
    EXPECT_EQ(static_cast<int>(TypeKind::Tuple), 35);
    EXPECT_EQ(static_cast<int>(TypeKind::Null), 36);
}

TEST_F(TypeTest, EveryKindStartsWithCommonDefaultsAndSequentialIds) {
    for (int k = 0; k < kKindCount; ++k) {
        ZelType* t = make(static_cast<TypeKind>(k));
        SCOPED_TRACE(PRINT_ENUM(t->kind));
        // Ids start at 1 while kinds start at 0, so kind 0 gets id 1 and kind 36 gets id 37. This
        // holds only because the loop makes the first types of this context.
        EXPECT_EQ(t->id, static_cast<zk::TypeId>(k + 1));
        EXPECT_EQ(t->kind, static_cast<TypeKind>(k));
        EXPECT_FALSE(t->name.has_value());
        EXPECT_FALSE(t->display_name.has_value());
        EXPECT_FALSE(t->is_placeholder);
        EXPECT_TRUE(t->global_id.empty());
    }
}

// The kind's record is there as soon as the type is made, so it can be read without any setup. Not
// every default is zero: an enum starts with a compiled size of -1 and is_plain set, and an
// EnumValue already has a field name.
TEST_F(TypeTest, KindRecordDefaults) {
    ZelType* e = make(TypeKind::Enum);
    EXPECT_EQ(e->data.enum_->compiled_data_size, -1);
    EXPECT_TRUE(e->data.enum_->is_plain);
    EXPECT_EQ(e->data.enum_->resolve_status, zk::ResolveStatus::None);
    EXPECT_TRUE(e->data.enum_->variants.empty());
    EXPECT_EQ(e->data.enum_->node, nullptr);

    EXPECT_EQ(make(TypeKind::EnumValue)->data.enum_value->discriminator_field, "__value");

    ZelType* p = make(TypeKind::Placeholder);
    EXPECT_EQ(p->data.placeholder->index, 0);
    EXPECT_TRUE(p->data.placeholder->name.empty());
    EXPECT_FALSE(p->data.placeholder->is_variadic);
    EXPECT_EQ(p->data.placeholder->source_decl, nullptr);

    ZelType* s = make(TypeKind::Struct);
    EXPECT_EQ(s->data.struct_->kind, zk::ContainerKind::Struct);
    EXPECT_EQ(s->data.struct_->vtable_size, 0);
    EXPECT_EQ(s->data.struct_->type, nullptr);
    EXPECT_EQ(s->data.struct_->this_lifetime, nullptr);
    EXPECT_FALSE(s->data.struct_->display_name.has_value());
    EXPECT_TRUE(s->data.struct_->member_table.empty());

    ZelType* f = make(TypeKind::Fn);
    EXPECT_EQ(f->data.fn->return_type, nullptr);
    EXPECT_TRUE(f->data.fn->params.empty());
    EXPECT_FALSE(f->data.fn->is_variadic || f->data.fn->is_extern || f->data.fn->is_static);

    // These six kinds share one record, data.pointer, and differ only in `kind`; the element
    // starts null for all of them.
    for (TypeKind kind : {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef,
                          TypeKind::Optional, TypeKind::This}) {
        ZelType* t = make(kind);
        EXPECT_EQ(t->data.pointer->elem, nullptr);
        EXPECT_TRUE(t->data.pointer->lifetimes.empty());
    }

    // Records kept inside the type start all zero.
    EXPECT_EQ(make(TypeKind::Int)->data.int_.bit_count, 0);
    EXPECT_EQ(make(TypeKind::FixedArray)->data.fixed_array.size, 0u);
    EXPECT_EQ(make(TypeKind::Infer)->data.infer.inferred_type, nullptr);
    EXPECT_EQ(make(TypeKind::Module)->data.module.scope, nullptr);
    EXPECT_EQ(make(TypeKind::TypeSymbol)->data.type_symbol.giving_type, nullptr);
    // Subtype and Tuple are reached with an arrow: unlike the records just above, theirs are
    // separate objects.
    EXPECT_EQ(make(TypeKind::Subtype)->data.subtype->final_type, nullptr);
    EXPECT_TRUE(make(TypeKind::Tuple)->data.tuple->elements.empty());
}

TEST_F(TypeTest, KindPredicates) {
    using Pred = bool (ZelType::*)() const;
    // A predicate together with the full set of kinds it accepts. Kinds outside the set must be
    // refused, so a new kind that a predicate accepts has to be added to its set.
    struct Case {
        const char* name;
        Pred pred;
        std::set<TypeKind> kinds;
    };
    // The sets differ in small ways: MoveRef is a reference but not a borrow, while Span is no
    // reference but counts as a lifetime reference.
    const Case cases[] = {
        {"is_raw_pointer", &ZelType::is_raw_pointer, {TypeKind::Pointer}},
        {"is_pointer_like",
         &ZelType::is_pointer_like,
         {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef}},
        {"is_reference", &ZelType::is_reference, {TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef}},
        {"is_borrow_reference", &ZelType::is_borrow_reference, {TypeKind::Reference, TypeKind::MutRef}},
        {"is_lifetime_reference",
         &ZelType::is_lifetime_reference,
         {TypeKind::Reference, TypeKind::MutRef, TypeKind::Span}},
        {"is_int", &ZelType::is_int, {TypeKind::Int, TypeKind::Byte, TypeKind::Rune}},
        {"is_int_like", &ZelType::is_int_like, {TypeKind::Int, TypeKind::Bool, TypeKind::Byte, TypeKind::Rune}},
        {"is_primitive_abi_type",
         &ZelType::is_primitive_abi_type,
         {TypeKind::Void, TypeKind::Int, TypeKind::Float, TypeKind::Bool, TypeKind::Byte, TypeKind::Rune,
          TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::Never, TypeKind::Unit}},
    };
    for (int k = 0; k < kKindCount; ++k) {
        ZelType* t = make(static_cast<TypeKind>(k));
        for (const Case& c : cases) {
            // Crosses 37 kinds with 8 predicates, 296 checks in all. For a std::set, count is 0 or
            // 1, so comparing it with 1 gives the expected bool.
            EXPECT_EQ((t->*c.pred)(), c.kinds.count(t->kind) == 1) << c.name << " of " << PRINT_ENUM(t->kind);
        }
        // The same kinds as for is_lifetime_reference. MoveRef gets null although its pointer
        // record has a lifetimes list, so that list can only be reached through the record.
        bool has_lifetimes =
            t->kind == TypeKind::Reference || t->kind == TypeKind::MutRef || t->kind == TypeKind::Span;
        EXPECT_EQ(t->get_lifetimes() != nullptr, has_lifetimes) << PRINT_ENUM(t->kind);
    }
    ZelType* ref = make(TypeKind::MutRef);
    // The result is the address of the record's own list and not of a copy, so a change made
    // through it changes the type.
    EXPECT_EQ(ref->get_lifetimes(), &ref->data.pointer->lifetimes);
    ZelType* span = make(TypeKind::Span);
    EXPECT_EQ(span->get_lifetimes(), &span->data.span->lifetimes);
}

TEST_F(TypeTest, ElemAndEval) {
    ZelType* i = int_type();
    for (TypeKind kind : {TypeKind::Pointer, TypeKind::Reference, TypeKind::MutRef, TypeKind::MoveRef,
                          TypeKind::Optional, TypeKind::This}) {
        EXPECT_EQ(wrap(kind, i)->get_elem(), i) << PRINT_ENUM(kind);
    }
    ZelType* arr = make(TypeKind::Array);
    // Array, FixedArray and Promise keep the element in records of their own, and Promise calls it
    // `value`; get_elem hides these differences.
    arr->data.array.elem = i;
    ZelType* fixed = make(TypeKind::FixedArray);
    fixed->data.fixed_array = {i, 4};
    ZelType* promise = make(TypeKind::Promise);
    promise->data.promise.value = i;
    EXPECT_EQ(arr->get_elem(), i);
    EXPECT_EQ(fixed->get_elem(), i);
    EXPECT_EQ(span_of(i)->get_elem(), i);
    EXPECT_EQ(promise->get_elem(), i);

    ZelType* this_unset = make(TypeKind::This);
    // eval looks through This to its element, and gives back the This itself while that is null. A
    // Pointer evaluates to itself and not to what it points at.
    EXPECT_EQ(this_unset->eval(), this_unset);
    EXPECT_EQ(wrap(TypeKind::This, i)->eval(), i);
    ZelType* ptr = wrap(TypeKind::Pointer, i);
    EXPECT_EQ(ptr->eval(), ptr);
}

TEST_F(TypeTest, GetElemOfKindWithoutElementIsAFault) {
    ZelType* i = int_type();
    // An Int has no element, and asking for one panics instead of giving null, so callers must
    // know the kind before they call get_elem.
    expect_panic([&] { i->get_elem(); }, "unreachable");
}

TEST_F(TypeTest, CloneStructSharesMembersButNotTables) {
    ZelType* src = make(TypeKind::Struct);
    src->name = "Point";
    src->global_id = "m.Point";
    src->data.struct_->type = src;
    src->data.struct_->add_member(&ctx, "x", nullptr, int_type(), true);

    ZelType* dest = make(TypeKind::Struct);
    // Only dest has this value, so its absence after the clone shows that src's empty display name
    // was copied over it.
    dest->display_name = "stale";
    src->clone(dest);

    // The id is copied too. After a clone, two type objects of one context carry the same id, so
    // an equal id does not mean the same object.
    EXPECT_EQ(dest->id, src->id);
    EXPECT_EQ(dest->name, "Point");
    EXPECT_FALSE(dest->display_name.has_value());
    EXPECT_EQ(dest->global_id, "m.Point");
    // dest keeps a record of its own, but the entries of its member list are the same member
    // objects as in src.
    EXPECT_NE(dest->data.struct_, src->data.struct_);
    ASSERT_EQ(dest->data.struct_->members.size(), 1u);
    EXPECT_EQ(dest->data.struct_->members[0], src->data.struct_->members[0]);
    EXPECT_EQ(dest->data.struct_->find_member("x"), src->data.struct_->find_member("x"));

    // Adds to dest's list and removes from its table: if either container were shared, src would
    // show the change below.
    dest->data.struct_->add_member(&ctx, "y", nullptr, int_type(), true);
    dest->data.struct_->member_table.unset("x");
    EXPECT_EQ(src->data.struct_->members.size(), 1u);
    EXPECT_NE(src->data.struct_->find_member("x"), nullptr);
    EXPECT_EQ(src->data.struct_->find_member("y"), nullptr);
    EXPECT_EQ(src->data.struct_->fields.size(), 1u);

    // Copying a struct into itself changes nothing.
    src->clone(src);
    // Source and target are one here, so a clone that emptied its target before copying would lose
    // the member.
    EXPECT_EQ(src->data.struct_->members.size(), 1u);
    EXPECT_EQ(src->name, "Point");
}

TEST_F(TypeTest, CloneCopiesKindRecordsIntoTheTargetsOwn) {
    ZelType* i = int_type();
    zk::ZelLifetime* a = ctx.create_lifetime("a", zk::LifetimeKind::Param, nullptr, nullptr);

    ZelType* move_ref = wrap(TypeKind::MoveRef, i);
    // get_lifetimes gives null for a MoveRef, yet its lifetimes must still be cloned, so the test
    // goes through data.pointer.
    move_ref->data.pointer->lifetimes.add(a);
    ZelType* move_copy = make(TypeKind::MoveRef);
    move_ref->clone(move_copy);
    EXPECT_EQ(move_copy->data.pointer->elem, i);
    EXPECT_EQ(move_copy->data.pointer->lifetimes, move_ref->data.pointer->lifetimes);
    // The two lists were equal after the clone but are separate: emptying the copy's leaves one
    // entry in the source's.
    move_copy->data.pointer->lifetimes.clear();
    EXPECT_EQ(move_ref->data.pointer->lifetimes.size(), 1u);

    ZelType* f = fn(i, {i, i});
    f->data.fn->lifetime_params.add(a);
    ZelType* f_copy = make(TypeKind::Fn);
    f->clone(f_copy);
    EXPECT_EQ(f_copy->id, f->id);
    EXPECT_EQ(f_copy->data.fn->return_type, i);
    EXPECT_EQ(f_copy->data.fn->params.size(), 2u);
    EXPECT_EQ(f_copy->data.fn->lifetime_params.size(), 1u);
    f_copy->data.fn->params.add(i);
    EXPECT_EQ(f->data.fn->params.size(), 2u);

    ZelType* i_copy = make(TypeKind::Int);
    i->clone(i_copy);
    EXPECT_EQ(i_copy->data.int_.bit_count, 32);

    ZelType* ev = make(TypeKind::EnumValue);
    // Differs from the default "__value", so finding it in the copy shows that the field was
    // copied and not merely initialised.
    ev->data.enum_value->discriminator_field = "tag";
    ZelType* ev_copy = make(TypeKind::EnumValue);
    ev->clone(ev_copy);
    EXPECT_EQ(ev_copy->data.enum_value->discriminator_field, "tag");
}

TEST_F(TypeTest, CloneIntoAnotherKindIsAFault) {
    ZelType* f = make(TypeKind::Fn);
    ZelType* s = make(TypeKind::Struct);
    // The message names the source kind first and then the target kind. Both types have to be of
    // one kind for a clone.
    expect_panic([&] { f->clone(s); }, "cannot clone a Fn type into a Struct type");
}

TEST_F(TypeTest, ShouldUseSret) {
    struct Case {
        TypeKind ret;
        bool expected;
    };
    // The kinds expected to be false here are all in the is_primitive_abi_type set above, and
    // those expected to be true are all outside it. MoveRef therefore needs sret, while Reference
    // and MutRef do not.
    const Case cases[] = {
        {TypeKind::Int, false},     {TypeKind::Pointer, false}, {TypeKind::Reference, false},
        {TypeKind::MutRef, false},  {TypeKind::Unit, false},    {TypeKind::Never, false},
        {TypeKind::Void, false},    {TypeKind::Float, false},   {TypeKind::Struct, true},
        {TypeKind::String, true},   {TypeKind::Optional, true}, {TypeKind::MoveRef, true},
        {TypeKind::Tuple, true},
    };
    for (const Case& c : cases) {
        ZelType* ret = make(c.ret);
        EXPECT_EQ(fn(ret, {})->data.fn->should_use_sret(), c.expected) << PRINT_ENUM(c.ret);
        // The same return type on an extern function: the answer is false for every case, even for
        // a Struct.
        EXPECT_FALSE(fn(ret, {}, false, true)->data.fn->should_use_sret()) << "extern " << PRINT_ENUM(c.ret);
    }
}

TEST_F(TypeTest, VariadicParameterQueries) {
    ZelType* i = int_type();
    ZelType* t = make(TypeKind::Placeholder);
    ZelType* span = span_of(t);

    // Two parameters, the last a span, so va_start is 2 - 1 = 1. Index 0 is a plain parameter;
    // from index 1 on, each argument has the span's element type and not the span type.
    auto* variadic = fn(i, {i, span}, true)->data.fn;
    EXPECT_EQ(variadic->get_va_start(), 1);
    EXPECT_EQ(variadic->get_variadic_span_param(), span);
    EXPECT_EQ(variadic->get_variadic_elem_type(), t);
    EXPECT_EQ(variadic->get_param_at(0), i);
    EXPECT_EQ(variadic->get_param_at(1), t);
    EXPECT_EQ(variadic->get_param_at(5), t);

    // An extern variadic function has no span parameter: both parameters are plain, va_start is
    // their count, 2, and an index from there on has no type.
    auto* extern_variadic = fn(i, {i, i}, true, true)->data.fn;
    EXPECT_EQ(extern_variadic->get_va_start(), 2);
    EXPECT_EQ(extern_variadic->get_param_at(1), i);
    EXPECT_EQ(extern_variadic->get_param_at(2), nullptr);
    EXPECT_EQ(extern_variadic->get_variadic_span_param(), nullptr);

    // Without variadic arguments va_start is just the parameter count, and an index past the end
    // gives null.
    auto* plain = fn(i, {i})->data.fn;
    EXPECT_EQ(plain->get_va_start(), 1);
    EXPECT_EQ(plain->get_param_at(0), i);
    EXPECT_EQ(plain->get_param_at(1), nullptr);

    // A variadic function whose last parameter is not a span has no element.
    auto* not_span = fn(i, {i, i}, true)->data.fn;
    // Index 3 lies past both parameters and there is no span to take an element type from, so the
    // answer is null.
    EXPECT_EQ(not_span->get_variadic_span_param(), nullptr);
    EXPECT_EQ(not_span->get_param_at(3), nullptr);

    // Variadic without parameters: va_start is -1, so no index is a plain one.
    auto* empty_variadic = fn(i, {}, true)->data.fn;
    // The last parameter's index is 0 - 1 = -1 here, so va_start has to be signed and callers must
    // allow for a negative value.
    EXPECT_EQ(empty_variadic->get_va_start(), -1);
    EXPECT_EQ(empty_variadic->get_param_at(0), nullptr);
}

TEST_F(TypeTest, SubtypeDepthAndUnresolvedSubtypes) {
    ZelType* i = int_type();
    ZelType* generic = make(TypeKind::Struct);
    // d_int is nested in b_d, and b_d in a_b_d, while a_int stands alone. One generic serves for
    // all, as these checks depend on the nesting of arguments.
    ZelType* d_int = instance(generic, {i});
    ZelType* b_d = instance(generic, {d_int});
    ZelType* a_b_d = instance(generic, {b_d});
    ZelType* a_int = instance(generic, {i});

    // Each instance on the deepest path counts one: a_b_d, b_d and d_int make 3.
    EXPECT_EQ(a_b_d->subtype_depth(), 3);
    // The deepest part decides, not the sum: the return type has depth 2, the parameter 1, and the
    // result is 2. The pointer adds nothing.
    EXPECT_EQ(fn(wrap(TypeKind::Pointer, b_d), {a_int})->subtype_depth(), 2);
    // A null return type or parameter is passed over, so a signature that is not complete yet can
    // be measured.
    EXPECT_EQ(fn(nullptr, {nullptr, a_int})->subtype_depth(), 1);
    EXPECT_EQ(instance(generic, {})->subtype_depth(), 1);
    EXPECT_EQ(instance(generic, {nullptr, d_int})->subtype_depth(), 2);
    ZelType* promise = make(TypeKind::Promise);
    // The value has depth 3, but a Promise is not looked into and gives 0, as does a This.
    promise->data.promise.value = a_b_d;
    EXPECT_EQ(promise->subtype_depth(), 0);
    EXPECT_EQ(wrap(TypeKind::This, a_b_d)->subtype_depth(), 0);
    EXPECT_EQ(make(TypeKind::Tuple)->subtype_depth(), 0);
    ZelType* tuple = make(TypeKind::Tuple);
    tuple->data.tuple->elements = {nullptr, i, b_d};
    EXPECT_EQ(tuple->subtype_depth(), 2);
    ZelType* lambda = make(TypeKind::FnLambda);
    // A lambda whose function is still null has depth 0 and is not a fault.
    EXPECT_EQ(lambda->subtype_depth(), 0);
    lambda->data.fn_lambda->fn = fn(a_int, {});
    EXPECT_EQ(lambda->subtype_depth(), 1);

    ZelType* unresolved = instance(generic, {i});
    ZelType* resolved = instance(generic, {unresolved}, generic);  // arguments are not examined
    ZelType* fixed = make(TypeKind::FixedArray);
    fixed->data.fixed_array = {unresolved, 3};
    // The promise, tuple and lambda of the depth checks are reused with new contents, so the
    // depths asserted above no longer describe them.
    promise->data.promise.value = unresolved;
    tuple->data.tuple->elements = {nullptr, unresolved};
    lambda->data.fn_lambda->fn = fn(unresolved, {});
    ZelType* optional_resolved = wrap(TypeKind::Optional, resolved);
    struct Case {
        const char* what;
        ZelType* type;
        bool unresolved;
    };
    const Case cases[] = {
        {"instance without final type", unresolved, true},
        {"instance with final type", resolved, false},
        {"optional of unresolved", wrap(TypeKind::Optional, unresolved), true},
        {"fixed array of unresolved", fixed, true},
        {"optional of resolved", optional_resolved, false},
        {"promise (not looked into)", promise, false},
        {"This (not looked into)", wrap(TypeKind::This, unresolved), false},
        {"parameter unresolved", fn(i, {nullptr, unresolved}), true},
        {"return unresolved", fn(unresolved, {}), true},
        {"function of plain types", fn(nullptr, {nullptr, i}), false},
        {"tuple element unresolved", tuple, true},
        {"lambda over unresolved", lambda, true},
        // Parts met before, now answered from the memo.
        {"pointer to a remembered optional", wrap(TypeKind::Pointer, optional_resolved), false},
        {"span of a remembered fixed array", span_of(fixed), true},
    };
    // Alone, and with one memo shared by every case: the same answers.
    zk::pointer_map<ZelType, bool> memo;
    // The memo is keyed by type pointer, so its answers hold only while the types stay as they
    // are; nothing is changed in this loop. The order of the cases matters, as the last two wrap
    // types that were asked about earlier.
    for (const Case& c : cases) {
        EXPECT_EQ(c.type->has_unresolved_subtype(), c.unresolved) << c.what;
        // The first call with the memo may record its answer and the next may be served from it.
        // Both must agree with the call made without a memo.
        EXPECT_EQ(c.type->has_unresolved_subtype(&memo), c.unresolved) << c.what;
        EXPECT_EQ(c.type->has_unresolved_subtype(&memo), c.unresolved) << c.what << " (again)";
    }
}

TEST_F(TypeTest, HoldsUnknownRemembersOnlyWhatCannotChange) {
    ZelType* i = int_type();
    ZelType* unknown = make(TypeKind::Unknown);
    ZelType* generic = make(TypeKind::Struct);
    ZelType* tuple = make(TypeKind::Tuple);
    // The unknown sits two levels down, inside an Optional in the second element, so checking the
    // elements' own kinds is not enough to find it.
    tuple->data.tuple->elements = {i, wrap(TypeKind::Optional, unknown)};
    struct Case {
        const char* what;
        ZelType* type;
        bool holds;
    };
    const Case cases[] = {
        {"plain", wrap(TypeKind::Reference, i), false},
        {"reference to unknown", wrap(TypeKind::MutRef, wrap(TypeKind::Reference, unknown)), true},
        {"tuple with an unknown element", tuple, true},
        {"array of that tuple", span_of(tuple), true},
        {"instance with an unknown argument", instance(generic, {i, unknown}), true},
        {"function with an unknown parameter", fn(i, {unknown}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::holds_unknown(c.type), c.holds) << c.what;
        // Asked twice so that an answer remembered from the first call is tested as well.
        EXPECT_EQ(zk::holds_unknown(c.type), c.holds) << c.what << " (again)";
    }

    // Parts that are filled in after a first answer: an inferred type, an
    // instance's arguments, a function's parameters, This.
    ZelType* infer = make(TypeKind::Infer);
    ZelType* over_infer = wrap(TypeKind::Reference, infer);
    ZelType* args_later = instance(generic, {});
    ZelType* over_args = wrap(TypeKind::Optional, args_later);
    ZelType* params_later = fn(i, {});
    ZelType* over_params = span_of(params_later);
    // A This whose element is still null holds no unknown yet.
    ZelType* this_type = wrap(TypeKind::This, nullptr);
    ZelType* over_this = wrap(TypeKind::Pointer, this_type);
    // This round could plant wrong answers: a "no" remembered for any wrapper would still be given
    // in the second round, after its inner part has changed.
    for (ZelType* type : {over_infer, over_args, over_params, over_this}) EXPECT_FALSE(zk::holds_unknown(type));
    // The inner parts are changed in place, without the wrappers being told. A "no" may therefore
    // be remembered neither for such a part nor for a type that contains it.
    infer->data.infer.inferred_type = unknown;
    args_later->data.subtype->args = {unknown};
    params_later->data.fn->params = {wrap(TypeKind::Pointer, unknown)};
    this_type->data.pointer->elem = unknown;
    for (ZelType* type : {over_infer, over_args, over_params, over_this}) EXPECT_TRUE(zk::holds_unknown(type));

    // A chain of references each made from the one before, asked one by one
    // as a function's locals are: the unknown at its root is seen however
    // far past the walk's bound the chain goes; a chain first asked at its
    // top still counts as known past the bound.
    ZelType* known = i;
    ZelType* failed = unknown;
    // Each step adds one reference and asks at once, so the type just below has already been
    // answered and the walk need not go down to the root.
    for (int depth = 0; depth < 1000; ++depth) {
        known = wrap(TypeKind::MutRef, known);
        failed = wrap(TypeKind::MutRef, failed);
        ASSERT_FALSE(zk::holds_unknown(known)) << depth;
        ASSERT_TRUE(zk::holds_unknown(failed)) << depth;
    }
    ZelType* unasked = unknown;
    // The same length of chain over the same unknown, but no link is asked about on the way up, so
    // there is no earlier answer to stop at.
    for (int depth = 0; depth < 1000; ++depth) unasked = wrap(TypeKind::MutRef, unasked);
    // The walk ends at its bound before it meets the unknown. A false thus means that none was
    // found within the bound, which for a very deep type is not proof that there is none.
    EXPECT_FALSE(zk::holds_unknown(unasked));
}

}  // namespace
