/*
 * Requests pass through thin forwarders here into the one context the analyzer owns, so modules,
 * packages and error handlers are shared by every call on it. The file variants read the text into
 * a local buffer and join the source variants. Runtime construction comes before a document is
 * processed, because it fills that same context with the builtins.
 */
#include "analyzer/analyzer.h"

#include <utility>

#include "util/scope_guard.h"

namespace zk {

ast::Module* Analyzer::process_source(ast::Package* package, io::Buffer* src, const std::string& file_name) {
    return m_ctx.process_source(package, src, file_name);
}

ast::Module* Analyzer::process_file(ast::Package* package, const std::string& file_name) {
    io::Buffer src = io::Buffer::from_file(file_name);
    return process_source(package, &src, file_name);
}

ast::Module* Analyzer::format_file(ast::Package* package, const std::string& file_name) {
    io::Buffer src = io::Buffer::from_file(file_name);
    return format_source(package, &src, file_name);
}

ast::Module* Analyzer::resolve_module(ast::Module* module, bool collect_only) {
    ErrorHandler handler;
    // Without `collect_only` the handler stays empty, and the exchange below still installs it, so
    // the caller's handler is not reached during resolution.
    if (collect_only && module) handler = [module](Error error) { module->add_error(std::move(error), ast::Module::kAllErrors); };
    // The context's previous handler comes back however resolution ends.
    ErrorHandler& slot = m_ctx.resolve_ctx.error_handler;
    ErrorHandler saved = std::exchange(slot, std::move(handler));
    // Runs on a throw as well as on return; `slot` refers to the context's own field, so the
    // restored handler is visible to later calls.
    ScopeExit restore([&] { slot = std::move(saved); });
    Resolver resolver = get_resolver();
    resolver.resolve(module);
    return module;
}

ast::Module* Analyzer::analyze_package_file(ast::Package* package, const std::string& file_name) {
    build_runtime();
    return process_file(package, file_name);
}

// The argument is evaluated first, so package "." is registered before the runtime is built.
ast::Module* Analyzer::analyze_file(const std::string& entry_file_name) {
    return analyze_package_file(add_package("."), entry_file_name);
}

namespace {

// Start-up shared by both roads: primitives, the packages of the standard
// library, the intrinsics module with its declarations, then the runtime
// module (its text from `runtime_src`, or from disk when null) with its
// exports as builtins.
ast::Module* build_runtime_with(CompilationContext& ctx, io::Buffer* runtime_src) {
    Resolver resolver = ctx.create_resolver();
    resolver.context_init_primitives();
    const std::string runtime_path = ctx.init_rt_stdlib();

    const std::string intrinsics_path = ctx.get_stdlib_path("intrinsics.zs");
    io::Buffer intrinsics_src = io::Buffer::from_file(intrinsics_path);
    ctx.intrinsics_module = ctx.process_source(ctx.rt_package, &intrinsics_src, intrinsics_path);
    // Must precede the runtime's processing, so that the intrinsic declarations are already
    // registered when its source goes through.
    resolver.register_intrinsic_decls(ctx.intrinsics_module);

    if (runtime_src) {
        // Supplied text still goes under the on-disk runtime path, which becomes the module's file
        // name.
        ctx.rt_module = ctx.process_source(ctx.rt_package, runtime_src, runtime_path);
    } else {
        io::Buffer file_src = io::Buffer::from_file(runtime_path);
        ctx.rt_module = ctx.process_source(ctx.rt_package, &file_src, runtime_path);
    }
    resolver.context_init_builtins(ctx.rt_module);
    return ctx.rt_module;
}

}  // namespace

void Analyzer::build_runtime() { build_runtime_with(m_ctx, nullptr); }

ast::Module* Analyzer::build_runtime_from_source(io::Buffer* src) { return build_runtime_with(m_ctx, src); }

}  // namespace zk
