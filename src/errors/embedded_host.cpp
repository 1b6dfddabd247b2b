#include "errors/embedded_host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "util/panic.h"

namespace zk {

namespace {
std::atomic<bool> g_embedded_host{false};
}  // namespace

void set_embedded_host(bool embedded) { g_embedded_host.store(embedded); }
bool is_embedded_host() { return g_embedded_host.load(); }

void fail_without_handler(std::string_view path, const Error& error, const char* panic_reason) {
    std::string text = fmt::format("{}:{}:{}: error: {}", path, error.pos.line_number(), error.pos.col_number(),
                                   error.message);
    for (const Note& note : error.notes) {
        text += fmt::format("\n{}:{}:{}: note: {}", path, note.pos.line_number(), note.pos.col_number(),
                            note.message);
    }
    // An embedded host has no standard output of its own to write to and
    // must outlive the request, so the diagnostic becomes an error of the
    // request instead.
    if (is_embedded_host()) throw std::runtime_error(text);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (panic_reason) panic("{}", panic_reason);
    std::exit(1);
}

}  // namespace zk
