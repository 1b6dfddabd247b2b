#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zk {

// libclang parses and evaluates C expressions by recursion on a thread of
// its own with a fixed stack, and a crash there cannot be caught: a long
// chain of prefix operators, a long operator chain or a macro whose
// expansion doubles at each step ends the host. Such input is kept away
// from it. An expression (the tokens between two of `;`, `{`, `}` and a
// comma outside parentheses, or one #if line) may hold at most this many
// operator characters once its macros are expanded; real headers stay in
// the tens.
inline constexpr size_t kMaxCExpressionOperators = 512;

// The deepest pointer chain the type mapping follows; a deeper type refuses
// its declaration. Real C types nest a handful of levels.
inline constexpr size_t kMaxCTypeDepth = 64;

// The largest operator count (after expansion) of any expression of the
// header text, counted up to just past kMaxCExpressionOperators. Macros are
// expanded from their definitions anywhere in the text (every definition of
// a name is taken, whatever #if surrounds it); a function-like macro whose
// body repeats a parameter multiplies what its arguments weigh.
size_t c_expression_weight(std::string_view text);

// The diagnostic text when `text` must not reach libclang.
std::optional<std::string> check_c_header_text(std::string_view header, std::string_view text);

}  // namespace zk
