#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

#include "resolver/embedded_host.h"
#include "resolver/resolver.h"

namespace zk {

namespace {
std::atomic<bool> g_embedded_host{false};
}  // namespace

void set_embedded_host(bool embedded) { g_embedded_host.store(embedded); }
bool is_embedded_host() { return g_embedded_host.load(); }

void Resolver::report(ast::Node* node, std::string message, array<Note> notes) {
    Error error;
    error.message = std::move(message);
    if (node && node->token) {
        error.pos = node->token->pos;
        error.range = static_cast<int64_t>(utf8_length(node->token->to_string()));
    }
    error.notes = std::move(notes);

    if (m_ctx->error_handler) {
        m_ctx->error_handler(std::move(error));
        return;
    }

    std::string path = m_module ? m_module->display_path() : std::string();
    std::string text = fmt::format("{}:{}:{}: error: {}\n", path, error.pos.line_number(),
                                   error.pos.col_number(), error.message);
    for (const Note& note : error.notes) {
        text += fmt::format("{}:{}:{}: note: {}\n", path, note.pos.line_number(), note.pos.col_number(),
                            note.message);
    }
    // An embedded host has no standard output of its own to write to and
    // must outlive the request, so the diagnostic becomes an error of the
    // request instead.
    if (is_embedded_host()) throw std::runtime_error(text.substr(0, text.size() - 1));
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    std::exit(1);
}

}  // namespace zk
