#pragma once

#include <cstdint>
#include <string_view>

namespace zk {

// The hash of a name (an identifier, a member name, a type's global id),
// the one every name-keyed table uses. Never 0, so a table can keep it as
// the word that tells a used slot from a free one.
uint32_t name_hash(std::string_view name);

}  // namespace zk
