#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analyzer/cursor_scan.h"
#include "ast/module.h"
#include "context/compilation_context.h"
#include "resolver/resolver.h"
#include "util/io.h"
#include "util/revision.h"

namespace zk {

class CImportCache;

// A document read by the format road: its module (null when none was made)
// and, for a module that parsed without any error, its canonical text.
struct FormattedDocument {
    ast::Module* module = nullptr;
    std::optional<std::string> formatted;
};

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
    // Where the records of native modules are kept between requests; none
    // (the default) parses every header on every request. Not owned.
    void set_c_import_cache(CImportCache* cache) { m_c_import_cache = cache; }
    // A new resolver over the context's shared resolver state.
    Resolver get_resolver() { return m_ctx.create_resolver(); }

    // A new package of the context, registered under `id_path`.
    ast::Package* add_package(const std::string& id_path) { return m_ctx.add_package(id_path); }

    // The context's source processing: a new module of `package` for
    // `file_name`, with its diagnostics on the module.
    ast::Module* process_source(ast::Package* package, io::Buffer* src, const std::string& file_name);
    // The same with the text read from `file_name` (std::runtime_error
    // "unable to open file '{}'" when it cannot be read).
    ast::Module* process_file(ast::Package* package, const std::string& file_name);

    // Resolves `module` (once; a resolved module is left as it is). With
    // `collect_only` its diagnostics are appended to the module, without any
    // limit; otherwise no handler is installed while it is resolved. The
    // context's handler is the caller's again afterwards.
    ast::Module* resolve_module(ast::Module* module, bool collect_only);

    // The runtime, then `file_name` as a module of `package`.
    ast::Module* analyze_package_file(ast::Package* package, const std::string& file_name);
    // The runtime, then `entry_file_name` as a module of a new package ".".
    ast::Module* analyze_file(const std::string& entry_file_name);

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
    // The format road over the text read from `file_name`.
    ast::Module* format_file(ast::Package* package, const std::string& file_name);

    // The document road of analyze, scan and semanticTokens: the runtime, the
    // document's package "." with its "package.jsonc", then the document
    // itself. A document that is the runtime file is processed once, as the
    // runtime, and the runtime module is returned. A standard library that
    // cannot be read while no root is set says so in its error; a document
    // whose extension is not a module extension throws std::runtime_error
    // naming the known ones.
    ast::Module* process_document(const std::string& input_file, io::Buffer* src);
    // The format road of a document: its package "." with its
    // "package.jsonc", then `format_source`; the text is printed (100
    // columns) only when the module has a tree and no error at all.
    FormattedDocument format_document(const std::string& input_file, io::Buffer* src);

    // The native modules the configuration of `package` names, each built
    // from its C headers, resolved with its diagnostics collected on itself,
    // and registered in the context's module map under its name, in name
    // order. A header that cannot be used is a diagnostic of its module.
    // Nothing of the configuration is linked or run.
    void import_native_modules(ast::Package* package);
    // The cursor scan of a processed module at `pos` (only its byte offset
    // is read): what lies under the cursor and the declaration it names.
    ScanResult scan(ast::Module* module, Pos pos);
    // Scans one top-level declaration into `result`; true when one of its
    // function bodies holds a statement at the cursor. A body the parser
    // never closed (half-typed code) runs on up to `limit`, the offset where
    // the next declaration begins.
    bool scan(ast::Node* node, Pos pos, ScanResult* result, int64_t limit = INT64_MAX);

private:
    CompilationContext m_ctx;
    CImportCache* m_c_import_cache = nullptr;

public:
    bool debug_mode = false;
};

}  // namespace zk
