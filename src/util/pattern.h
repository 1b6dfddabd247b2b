#pragma once

#include <string_view>

namespace zk {

// Whether the whole `name` matches the whole `pattern`, where '*' matches
// any run of characters and '?' any one character.
bool matches_pattern(std::string_view name, std::string_view pattern);

}  // namespace zk
