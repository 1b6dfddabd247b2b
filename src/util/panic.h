#pragma once

#include <fmt/core.h>

#include <string>

namespace zk {

// Called for broken internal invariants. The default handler prints the
// message and a newline to standard output and aborts; a host that must
// survive (the add-on) installs a handler that throws instead. A handler
// must not return.
using PanicHandler = void (*)(const std::string& message);
PanicHandler set_panic_handler(PanicHandler handler);

[[noreturn]] void panic_message(const std::string& message);

template <typename... Args>
[[noreturn]] void panic(fmt::format_string<Args...> format, Args&&... args) {
    panic_message(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace zk
