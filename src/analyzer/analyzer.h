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
    // A new resolver over the context's shared resolver state.
    Resolver get_resolver() { return m_ctx.create_resolver(); }

    // The context's source processing: a new module of `package` for
    // `file_name`, with its diagnostics on the module.
    ast::Module* process_source(ast::Package* package, io::Buffer* src, const std::string& file_name);

    // The runtime every request starts from: primitive types, then the
    // intrinsics module and the runtime module of the standard library, read
    // from disk under the root path. A file that cannot be opened throws
    // std::runtime_error "unable to open file '{}'"; the intrinsics file is
    // opened first.
    void build_runtime();
    // The same with `src` as the runtime module's text (the document is the
    // runtime file itself); returns the runtime module.
    ast::Module* build_runtime_from_source(io::Buffer* src);

    // The format road: lexes and parses the document in format mode, without
    // runtime, imports or resolution. Every parse error goes to the module
    // (no limit); a lexical error is the module's only error (range 1) and
    // leaves it without a tree. Null when no module is made for the path.
    ast::Module* format_source(ast::Package* package, io::Buffer* src, const std::string& file_name);

private:
    CompilationContext m_ctx;

public:
    bool debug_mode = false;
};

}  // namespace zk
