#pragma once

namespace zk {

// Process-wide switch for hosts that must never end the process or write to
// standard output (the add-on). A diagnostic with no handler installed
// normally prints itself and exits the process, which is right only for a
// command-line host; with this switch on it throws std::runtime_error
// instead, so a missing handler surfaces as an error of the request.
void set_embedded_host(bool embedded);
bool is_embedded_host();

}  // namespace zk
