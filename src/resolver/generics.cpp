/*
 * Both subtype operations throw std::logic_error without reading their arguments, so a caller gets
 * no type back.
 */
#include <stdexcept>

#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::get_subtype(ZelType*, const TypeList&) { throw std::logic_error("not implemented"); }
ZelType* Resolver::resolve_subtype(ZelType*, ast::Node*) { throw std::logic_error("not implemented"); }

}  // namespace zk
