#pragma once

#include <cstdint>
#include <string_view>

#include <boost/json.hpp>

#include "analyzer/analyzer.h"

namespace zk {

// The byte offset in `text` (UTF-8) of a cursor given in UTF-16 code units,
// for an editor whose text may be a keystroke ahead or behind: a cursor
// before the start stands at byte 0, one past the end (or inside a sequence
// the end cuts short) at the end, and one between the two units of a
// surrogate pair just past that pair's character.
int64_t utf16_to_byte_offset(std::string_view text, int64_t units);

// Whether `operation` is a question that `scan` answers today.
bool is_scan_operation(std::string_view operation);

// The answer of a `scan` request about `module`, whose source text is
// `text`, at `byte_offset`: at most one key, {"completions": [...]},
// {"signatureHelp": {...}}, {"info": text} or {"definition": {...}}, and the
// empty object when nothing is found there or the operation is not
// answered. Completion always answers, with an empty list at worst.
boost::json::object answer_scan(Analyzer& analyzer, ast::Module* module, int64_t byte_offset,
                                std::string_view operation, std::string_view text);

}  // namespace zk
