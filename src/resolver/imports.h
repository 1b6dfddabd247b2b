#pragma once

#include <string>

namespace zk {

namespace ast {
struct ImportSymbol;
}

// The name or pattern an import item was written with. A pattern that starts
// with "*" keeps its text on the "*" token, which has no identifier name.
std::string symbol_text(const ast::ImportSymbol* symbol);

}  // namespace zk
