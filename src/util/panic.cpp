/*
 * Keeps one process-wide panic handler, swapped and read atomically.
 */
#include "util/panic.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zk {

namespace {
std::atomic<PanicHandler> g_panic_handler{nullptr};
}

PanicHandler set_panic_handler(PanicHandler handler) { return g_panic_handler.exchange(handler); }

void panic_message(const std::string& message) {
    // A handler that throws leaves here; with none set, or one that returns, the message is
    // printed and the process aborts.
    if (PanicHandler handler = g_panic_handler.load()) handler(message);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    std::abort();
}

}  // namespace zk
