#pragma once

#include <string_view>

#include "errors/error.h"

namespace zk {

// Process-wide switch for hosts that must never end the process or write to
// standard output (the add-on). A diagnostic with no handler installed
// normally prints itself and exits the process, which is right only for a
// command-line host; with this switch on it throws std::runtime_error
// instead, so a missing handler surfaces as an error of the request.
void set_embedded_host(bool embedded);
bool is_embedded_host();

// The one way out for a diagnostic that has no handler: "path:line:column:
// error: message" and a line per note. An embedded host gets the text as a
// std::runtime_error; a command-line host gets it on standard output and the
// process ends, by `panic(panic_reason)` when a reason is given (a debug run
// wants the abort), otherwise with exit status 1.
[[noreturn]] void fail_without_handler(std::string_view path, const Error& error,
                                       const char* panic_reason = nullptr);

}  // namespace zk
