#pragma once

#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "ast/module.h"

namespace zk {

// The UTF-16 offset of byte offset `byte_offset` in `text`: the only place
// where positions leave the engine's byte counting.
int64_t utf16_offset(std::string_view text, int64_t byte_offset);

// The module's errors as the editor receives them: message, UTF-16 offset
// into the request's source, and range.
boost::json::array collect_errors(const ast::Module* module, std::string_view source);

}  // namespace zk
