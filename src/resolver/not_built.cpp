#include <stdexcept>

#include "resolver/resolver.h"

// Operations that the resolver's start-up and lookups call but that belong
// to work not done yet. Each reports that instead of inventing an answer;
// its real definition replaces the one here.

namespace zk {

ZelType* Resolver::get_subtype(ZelType*, const TypeList&) { throw std::logic_error("not implemented"); }
ZelType* Resolver::resolve_subtype(ZelType*, ast::Node*) { throw std::logic_error("not implemented"); }

ZelType* Resolver::get_enum_subtype(ZelType*, const TypeList&) { throw std::logic_error("not implemented"); }
ZelType* Resolver::resolve_enum_value_parent_type(ZelType*) { throw std::logic_error("not implemented"); }
void Resolver::update_enum_value_member(ZelType*, ZelEnumVariant*) { throw std::logic_error("not implemented"); }
bool Resolver::is_enum_value_placeholder(ZelType*) { throw std::logic_error("not implemented"); }

}  // namespace zk
