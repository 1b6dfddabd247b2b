#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "ast/module.h"

namespace zk {

// The UTF-16 offset of byte offset `byte_offset` in `text`: positions leave
// the engine's byte counting only here. A byte offset inside a character
// counts that character whole; one at or past the end gives the units of the
// whole text; with an empty text the byte offset is given back unconverted,
// and an unset (negative) one is 0.
int64_t utf16_offset(std::string_view text, int64_t byte_offset);
// The same for many offsets of one text, in the order given, with one walk
// over the text for all of them.
std::vector<int64_t> utf16_offsets(std::string_view text, std::span<const int64_t> byte_offsets);

// The module's errors as the editor receives them: message, UTF-16 offset
// into the request's source, and range, in the module's order.
boost::json::array collect_errors(const ast::Module* module, std::string_view source);

}  // namespace zk
