#include <stdexcept>

#include "resolver/resolver.h"

// Operations that the resolver's start-up and lookups call but that belong
// to work not done yet. Each reports that instead of inventing an answer;
// its real definition replaces the one here.

namespace zk {

std::string Resolver::resolve_global_id(ast::Node*) { throw std::logic_error("not implemented"); }

}  // namespace zk
