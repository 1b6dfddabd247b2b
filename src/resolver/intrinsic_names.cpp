/*
 * Holds the table that maps module-qualified declaration names to intrinsic symbols, in one form
 * for each of the two revisions. Two macros carry the entries both forms share, and the later form
 * places its two extra entries between them. The arrays are built at compile time, their sizes are
 * checked there too, and the one exported function picks which to hand out. Several names may map
 * to one symbol, so a lookup from symbol back to name has no single answer.
 */
#include "resolver/intrinsic_names.h"

namespace zk {

namespace {

using S = IntrinsicSymbol;

// The names both revisions share, up to and including the reflection entry
// that the later revision follows with its two added symbols.
#define ZK_INTRINSIC_NAMES_HEAD                                                                        \
    {"std.ops.Index", S::Index}, {"std.ops.IndexMut", S::IndexMut},                                     \
        {"std.ops.IndexMutIterable", S::IndexMutIterable}, {"std.ops.Copy", S::Copy},                   \
        {"std.ops.NoCopy", S::NoCopy}, {"std.ops.Display", S::Display}, {"std.ops.Add", S::Add},         \
        {"std.ops.Sub", S::Sub}, {"std.ops.Mul", S::Mul}, {"std.ops.Div", S::Div},                       \
        {"std.ops.Rem", S::Rem}, {"std.ops.Neg", S::Neg}, {"std.ops.BitAnd", S::BitAnd},                 \
        {"std.ops.BitOr", S::BitOr}, {"std.ops.BitXor", S::BitXor}, {"std.ops.Not", S::BitNot},          \
        {"std.ops.Shl", S::Shl}, {"std.ops.Shr", S::Shr}, {"std.ops.Sized", S::Sized},                   \
        {"std.ops.Unsized", S::Unsized}, {"std.ops.Construct", S::Construct},                           \
        {"std.ops.Unwrap", S::Unwrap}, {"std.ops.UnwrapMut", S::UnwrapMut}, {"std.ops.Deref", S::Deref}, \
        {"std.ops.DerefMut", S::DerefMut}, {"std.ops.MutIterator", S::MutIterator},                     \
        {"std.ops.MutIterable", S::MutIterable}, {"std.ops.Slice", S::Slice}, {"std.ops.Eq", S::Eq},     \
        {"std.ops.Ord", S::Ord}, {"std.ops.Hash", S::Hash}, {"std.ops.AsTuple", S::AsTuple},             \
        {"std.ops.ListInit", S::ListInit}, {"std.ops.KvInit", S::KvInit},                               \
        {"std.mem.AllocInit", S::AllocInit}, {"std.mem.annotate_copy", S::AnnotateCopy},                \
        {"intrinsics.__copy", S::MemCopy}, {"std.mem.__copy", S::MemCopy}, {"runtime.__copy", S::MemCopy}, \
        {"intrinsics.__move", S::MemMove}, {"std.mem.__move", S::MemMove}, {"runtime.__move", S::MemMove}, \
        {"std.json.__move", S::MemMove}, {"intrinsics.__destroy", S::MemDestroy},                       \
        {"std.mem.__destroy", S::MemDestroy}, {"runtime.__destroy", S::MemDestroy},                     \
        {"intrinsics.__reflect_dyn_elem", S::ReflectDynElem},                                           \
        {"std.reflect.__reflect_dyn_elem", S::ReflectDynElem}

// The shared entries that come after the reflection group: five atomic operations, each listed
// under both the intrinsics module and std.atomic, so ten in all. They sit in a macro of their own
// so that the later table can insert entries before them and still keep the symbol order.
#define ZK_INTRINSIC_NAMES_TAIL                                                                    \
    {"intrinsics.__atomic_load", S::AtomicLoad}, {"std.atomic.__atomic_load", S::AtomicLoad},       \
        {"intrinsics.__atomic_store", S::AtomicStore}, {"std.atomic.__atomic_store", S::AtomicStore}, \
        {"intrinsics.__atomic_compare_exchange", S::AtomicCompareExchange},                         \
        {"std.atomic.__atomic_compare_exchange", S::AtomicCompareExchange},                         \
        {"intrinsics.__atomic_fetch_add", S::AtomicFetchAdd},                                       \
        {"std.atomic.__atomic_fetch_add", S::AtomicFetchAdd},                                       \
        {"intrinsics.__atomic_fetch_sub", S::AtomicFetchSub},                                       \
        {"std.atomic.__atomic_fetch_sub", S::AtomicFetchSub}

constexpr IntrinsicName kEarlierNames[] = {ZK_INTRINSIC_NAMES_HEAD, ZK_INTRINSIC_NAMES_TAIL};

// The two added names must stand between head and tail, because callers are promised entries
// grouped in symbol order.
constexpr IntrinsicName kLaterNames[] = {ZK_INTRINSIC_NAMES_HEAD,
                                         {"std.reflect.value", S::ReflectValue},
                                         {"std.reflect.value_mut", S::ReflectValueMut},
                                         ZK_INTRINSIC_NAMES_TAIL};

#undef ZK_INTRINSIC_NAMES_HEAD
#undef ZK_INTRINSIC_NAMES_TAIL

// The head has 48 entries and the tail 10, which gives 58. Adding or dropping a shared name
// changes both this count and the next one.
static_assert(std::size(kEarlierNames) == 58);
// The same 48 and 10, plus the two value reflection entries, give 60.
static_assert(std::size(kLaterNames) == 60);

}  // namespace

// The span views a constant array with static storage, so it stays valid for the whole run and the
// caller frees nothing.
std::span<const IntrinsicName> intrinsic_names(Revision revision) {
    // Any revision other than Later falls through to the earlier table.
    if (revision == Revision::Later) return kLaterNames;
    return kEarlierNames;
}

}  // namespace zk
