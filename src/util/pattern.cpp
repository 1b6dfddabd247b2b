/*
 * Matches wildcards in a loop without recursion, going back only to the latest '*'.
 */
#include "util/pattern.h"

#include <string>

namespace zk {

bool matches_pattern(std::string_view name, std::string_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t star = std::string_view::npos;  // pattern position just after the last '*'
    size_t star_name = 0;                  // name position that '*' is matched up to
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Lets the last '*' take one more character and retries: "aab" against "*ab" fails at
            // n = 1, p = 2 and resumes at n = 1, p = 1.
            p = star;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace zk
