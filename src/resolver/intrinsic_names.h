#pragma once

#include <span>

#include "sema/intrinsic.h"
#include "util/revision.h"

namespace zk {

// One entry of the intrinsic-name table: a declaration's module-qualified
// name ("{module global id}.{name}") and the symbol it stands for.
struct IntrinsicName {
    const char* qualified_name;
    IntrinsicSymbol symbol;
};

// Every entry of a revision's table, grouped by symbol in symbol order.
std::span<const IntrinsicName> intrinsic_names(Revision revision);

}  // namespace zk
