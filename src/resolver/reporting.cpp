/*
 * Builds one Error and gives it to a single receiver, the installed handler or else the fallback.
 */
#include "errors/embedded_host.h"
#include "resolver/resolver.h"

namespace zk {

void Resolver::report(ast::Node* node, std::string message, array<Note> notes) {
    Error error;
    error.message = std::move(message);
    // A null node or missing token still gets reported; position and range then keep Error's
    // defaults.
    if (node && node->token) {
        error.pos = node->token->pos;
        error.range = static_cast<int64_t>(utf8_length(node->token->to_string()));
    }
    error.notes = std::move(notes);

    if (m_ctx->error_handler) {
        m_ctx->error_handler(std::move(error));
        return;
    }
    fail_without_handler(m_module ? m_module->display_path() : std::string(), error);
}

}  // namespace zk
