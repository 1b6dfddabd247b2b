// Which types can hold a borrow. Asked for every value the checks store, so
// each answer is kept per type; the walk over a type's parts is iterative
// and marks what it is deciding, so a type that contains itself (through an
// array of itself, say) is decided once and never recursed into again.

#include "resolver/ownership/ownership.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// States of a type in the resolver's table. Absent means not decided yet.
enum BorrowState : uint8_t {
    kUndecided = 0,
    kDeciding,   // on the walk's stack: counts as not borrowing
    kBorrowing,
    kNotBorrowing,
    // Found not borrowing while a type it reaches was still being decided;
    // final only when the whole question ends without a borrow.
    kTentative,
};

enum class Leaf : uint8_t { No, Yes, Composite };

bool implements_copy(const ZelTypeStruct* record) {
    return record->member_intrinsics.get(IntrinsicSymbol::Copy) != nullptr;
}

// The answer of a type that is decided by its kind alone, or Composite for a
// type decided by its parts.
Leaf leaf_answer(const ZelType* type) {
    if (!type) return Leaf::No;
    switch (type->kind) {
        case TypeKind::Fn:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::Span:
            return Leaf::Yes;
        case TypeKind::Placeholder:
            return type->data.placeholder->lifetime_bound ? Leaf::Yes : Leaf::No;
        case TypeKind::FnLambda:
            if (type->data.fn_lambda->fn) return Leaf::Yes;
            return type->data.fn_lambda->bind_struct ? Leaf::Composite : Leaf::No;
        case TypeKind::Struct:
        case TypeKind::Subtype:
        case TypeKind::Array:
        case TypeKind::FixedArray:
        case TypeKind::Tuple:
        case TypeKind::Optional:
            return Leaf::Composite;
        default:
            // Raw pointers and move references own nothing they point to.
            return Leaf::No;
    }
}

// The part `index` of a composite type whose borrows it carries; `done` is
// set past the last one.
ZelType* part_of(ZelType* type, uint32_t index, bool& done) {
    done = false;
    switch (type->kind) {
        case TypeKind::Struct: {
            const ZelTypeStruct* record = type->data.struct_;
            // A copyable struct copies its fields by its own rule: what it
            // carries is what its type arguments carry.
            if (implements_copy(record)) {
                if (index < record->type_params.size()) return record->type_params[index];
                break;
            }
            if (index < record->fields.size()) return record->fields[index]->resolved_type;
            break;
        }
        case TypeKind::Subtype: {
            const ZelTypeSubtype* subtype = type->data.subtype;
            ZelType* final_type = subtype->final_type;
            if (final_type && final_type->kind == TypeKind::Struct && implements_copy(final_type->data.struct_)) {
                if (index < subtype->args.size()) return subtype->args[index];
                break;
            }
            if (index == 0 && final_type) return final_type;
            break;
        }
        case TypeKind::Array:
            if (index == 0) return type->data.array.elem;
            break;
        case TypeKind::FixedArray:
            if (index == 0) return type->data.fixed_array.elem;
            break;
        case TypeKind::Tuple:
            if (index < type->data.tuple->elements.size()) return type->data.tuple->elements[index];
            break;
        case TypeKind::Optional:
            if (index == 0) return type->data.pointer->elem;
            break;
        case TypeKind::FnLambda:
            if (index == 0) return type->data.fn_lambda->bind_struct;
            break;
        default:
            break;
    }
    done = true;
    return nullptr;
}

}  // namespace

bool Resolver::is_borrowing_type(ZelType* type) {
    const Leaf leaf = leaf_answer(type);
    if (leaf != Leaf::Composite) return leaf == Leaf::Yes;
    if (const uint8_t* state = m_borrowing_types.get(type)) {
        if (*state == kBorrowing) return true;
        if (*state == kNotBorrowing) return false;
    }
    // A struct whose fields are not known yet (a signature read before the
    // structs are laid out) does not borrow for now; it is asked again.
    if (type->kind == TypeKind::Struct && type->data.struct_->resolve_status == ResolveStatus::None) return false;

    // A depth-first walk with an explicit stack. A borrowing part ends it:
    // every type on the stack reaches that part, so all of them borrow.
    // A part still being decided counts as not borrowing; what was found
    // not borrowing through one is final only if the walk ends without a
    // borrow, since a type on the stack may still turn out to borrow.
    // A struct whose members are not laid out yet is never taken as final.
    bool result = false;
    bool unsettled = false;
    m_borrow_walk.clear();
    m_borrow_tentative.clear();
    m_borrow_walk.add(BorrowWalkFrame{type, 0, false});
    m_borrowing_types[type] = kDeciding;
    while (!m_borrow_walk.empty()) {
        BorrowWalkFrame& frame = m_borrow_walk.last();
        bool done = false;
        ZelType* part = part_of(frame.type, frame.next_part++, done);
        if (done) {
            const BorrowWalkFrame finished = frame;
            m_borrow_walk.pop();
            if (finished.tentative && !m_borrow_walk.empty()) {
                m_borrowing_types[finished.type] = kTentative;
                m_borrow_tentative.add(finished.type);
                m_borrow_walk.last().tentative = true;
            } else {
                m_borrowing_types[finished.type] = kNotBorrowing;
            }
            continue;
        }
        const Leaf part_leaf = leaf_answer(part);
        if (part_leaf == Leaf::No) continue;
        uint8_t* state = part_leaf == Leaf::Composite ? &m_borrowing_types[part] : nullptr;
        if (part_leaf == Leaf::Yes || *state == kBorrowing) {
            for (const BorrowWalkFrame& open : m_borrow_walk) m_borrowing_types[open.type] = kBorrowing;
            m_borrow_walk.clear();
            result = true;
            break;
        }
        if (*state == kNotBorrowing) continue;
        if (*state == kDeciding || *state == kTentative) {
            frame.tentative = true;
            continue;
        }
        if (part->kind == TypeKind::Struct && part->data.struct_->resolve_status == ResolveStatus::None) {
            // Its fields are not known yet: not borrowing for now, asked
            // again next time.
            frame.tentative = true;
            unsettled = true;
            continue;
        }
        *state = kDeciding;
        m_borrow_walk.add(BorrowWalkFrame{part, 0, false});
    }
    // Without a borrow anywhere below, every type met is settled as not
    // borrowing, unless a struct without members was met on the way.
    const uint8_t settled = !result && !unsettled ? kNotBorrowing : kUndecided;
    for (ZelType* tentative : m_borrow_tentative) m_borrowing_types[tentative] = settled;
    if (!result && unsettled) m_borrowing_types[type] = kUndecided;
    m_borrow_tentative.clear();
    return result;
}

bool type_may_propagate_borrow_deps(Resolver& resolver, ZelType* type) {
    if (!type) return false;
    if (resolver.is_borrowing_type(type)) return true;
    if (type->kind == TypeKind::Subtype) {
        // An instance is judged by what it became, or by its generic while
        // it has not become anything yet.
        const ZelTypeSubtype* subtype = type->data.subtype;
        type = subtype->final_type ? subtype->final_type : subtype->generic;
        if (!type) return false;
        if (resolver.is_borrowing_type(type)) return true;
    }
    ZelType* value = Resolver::to_value_type(type);
    return value && value->kind == TypeKind::Placeholder;
}

}  // namespace zk
