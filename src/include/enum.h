#pragma once

#include <string>
#include <string_view>
#include <vector>

// Enumerator names are kept as one comma-separated text beside each enum
// (generated from the same list as the enum itself, so the two cannot drift).
// A specialisation of EnumNameList<E> exposes that text as `text`.
template <typename E>
struct EnumNameList;

namespace zk::detail {
// Splits a name list: whitespace is skipped and a comma ends a name.
std::vector<std::string> split_enum_names(std::string_view text);
}  // namespace zk::detail

// The name of an enumerator, or an empty string for a value past the list.
template <typename E>
std::string PRINT_ENUM(E value) {
    static const std::vector<std::string> names = zk::detail::split_enum_names(EnumNameList<E>::text);
    auto index = static_cast<size_t>(value);
    return index < names.size() ? names[index] : std::string();
}

// Builds the enumerator list and the name text from one X-macro list.
#define ZK_ENUM_ENUMERATOR(name) name,
#define ZK_ENUM_NAME_TEXT(name) #name ", "
