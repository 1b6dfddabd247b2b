/*
 * The four enum operations of the resolver throw std::logic_error without reading their arguments,
 * so a call returns no value and changes no type or variant.
 */
#include <stdexcept>

#include "resolver/resolver.h"

namespace zk {

ZelType* Resolver::get_enum_subtype(ZelType*, const TypeList&) { throw std::logic_error("not implemented"); }
ZelType* Resolver::resolve_enum_value_parent_type(ZelType*) { throw std::logic_error("not implemented"); }
void Resolver::update_enum_value_member(ZelType*, ZelEnumVariant*) { throw std::logic_error("not implemented"); }
bool Resolver::is_enum_value_placeholder(ZelType*) { throw std::logic_error("not implemented"); }

}  // namespace zk
