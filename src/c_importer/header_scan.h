#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/array.h"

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

// The bounds of one scan of a header and the files it includes. Past either
// the scan reads no further file and weighs what it has: it guards libclang,
// it does not check the headers.
inline constexpr size_t kMaxCScanFiles = 2048;
inline constexpr size_t kMaxCScanBytes = size_t{64} * 1024 * 1024;

// The folders libclang searches after those it is given, in its order: its
// own built-in headers' folder among the system ones. Found once.
const array<std::string>& c_system_include_dirs();

// The folders an `#include <...>` is looked for in, in order: the include
// folders (those the arguments name, /usr/include among them), then the
// system ones. A folder named both ways keeps its system place, as the
// compiler keeps it.
array<std::string> c_include_search_dirs(const array<std::string>& include_dirs);

// One scan of a header and, in include order, of each file it includes,
// directly or through others, found the way the compiler will find it: for
// `#include "..."` the including file's folder first, then `search_dirs`;
// `#include_next` goes on after the folder the including file was found in;
// a name given by a macro defined as a quoted or bracketed name is followed.
// Each file is read once (include guards are not evaluated: a file read
// before is passed over); a missing one, or one that is not a regular file,
// is passed over too (libclang tells of it). System headers are read too:
// their bracketed #includes are looked for in the given folders first. The
// included text stands where its #include stands, so macros carry
// across files and an expression may run on from one file into another.
struct CHeaderScan {
    size_t weight = 0;           // as c_expression_weight of the whole
    array<std::string> files;    // the files read besides the header, in include order
};
CHeaderScan scan_c_header_files(const std::string& path, std::string_view text,
                                const array<std::string>& search_dirs);

// The diagnostic text when the header at `path` (named `header` in the
// import), with the files it includes, must not reach libclang.
std::optional<std::string> check_c_header_files(std::string_view header, const std::string& path,
                                                std::string_view text, const array<std::string>& search_dirs);

}  // namespace zk
