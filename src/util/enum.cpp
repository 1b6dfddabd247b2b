/*
 * Splits text at commas into names, dropping whitespace even inside a name.
 */
#include "include/enum.h"

#include <cctype>

namespace zk::detail {

std::vector<std::string> split_enum_names(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == ',') {
            names.push_back(std::move(current));
            // A moved-from string has unspecified content.
            current.clear();
            continue;
        }
        current += c;
    }
    // Only a trailing empty piece is dropped: "A,,B," gives "A", "", "B".
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

}  // namespace zk::detail
