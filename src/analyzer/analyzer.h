#pragma once

#include <string>

#include "ast/module.h"
#include "context/compilation_context.h"
#include "util/io.h"
#include "util/revision.h"

namespace zk {

// The facade one request builds on its stack: it owns the compilation context
// of the request, and everything the request creates dies with it.
class Analyzer {
public:
    explicit Analyzer(Revision revision = Revision::Earlier) : m_ctx(revision) {
        m_ctx.flags = FLAG_SAVE_TOKENS;
    }
    Analyzer(const Analyzer&) = delete;
    Analyzer& operator=(const Analyzer&) = delete;

    CompilationContext* get_context() { return &m_ctx; }

private:
    CompilationContext m_ctx;

public:
    bool debug_mode = false;
};

}  // namespace zk
