#pragma once

#include <cstdint>

#include "util/revision.h"

namespace zk {

// The intrinsic meaning of a declaration of the runtime or the standard
// library (operator traits, memory primitives, reflection, atomics).
//
// The enumerators carry the earlier revision's values (None 0 to
// AtomicFetchSub 47). The later revision adds ReflectValue and
// ReflectValueMut right after ReflectDynElem and numbers the five atomic
// symbols 45 to 49; here the two added symbols come last so that the earlier
// values stay as they are. Code that needs a revision's numeric value goes
// through intrinsic_symbol_code.
#define ZK_INTRINSIC_SYMBOLS(X)                                                                  \
    X(None) X(Index) X(IndexMut) X(IndexMutIterable) X(Copy) X(NoCopy) X(Display) X(Add) X(Sub)   \
    X(Mul) X(Div) X(Rem) X(Neg) X(BitAnd) X(BitOr) X(BitXor) X(BitNot) X(Shl) X(Shr) X(Sized)     \
    X(Unsized) X(Construct) X(Unwrap) X(UnwrapMut) X(Deref) X(DerefMut) X(MutIterator)           \
    X(MutIterable) X(Slice) X(Eq) X(Ord) X(Hash) X(EnumName) X(DiscriminatorName) X(AsTuple)      \
    X(ListInit) X(KvInit) X(AllocInit) X(AnnotateCopy) X(MemCopy) X(MemMove) X(MemDestroy)        \
    X(ReflectDynElem) X(AtomicLoad) X(AtomicStore) X(AtomicCompareExchange) X(AtomicFetchAdd)     \
    X(AtomicFetchSub) X(ReflectValue) X(ReflectValueMut)

#define ZK_INTRINSIC_ENUMERATOR(name) name,
enum class IntrinsicSymbol : uint8_t { ZK_INTRINSIC_SYMBOLS(ZK_INTRINSIC_ENUMERATOR) __COUNT };
#undef ZK_INTRINSIC_ENUMERATOR

// Number of symbols a revision has, None included: 48 earlier, 50 later.
constexpr int intrinsic_symbol_count(Revision revision) { return revision == Revision::Later ? 50 : 48; }

// The numeric value of a symbol in a revision; -1 for a symbol the revision
// does not have (ReflectValue and ReflectValueMut in the earlier revision).
constexpr int intrinsic_symbol_code(IntrinsicSymbol symbol, Revision revision) {
    int value = static_cast<int>(symbol);
    if (revision == Revision::Earlier) return value < 48 ? value : -1;
    if (symbol == IntrinsicSymbol::ReflectValue) return 43;
    if (symbol == IntrinsicSymbol::ReflectValueMut) return 44;
    return value >= static_cast<int>(IntrinsicSymbol::AtomicLoad) ? value + 2 : value;
}

}  // namespace zk
