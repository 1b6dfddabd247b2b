// The add-on's surface towards the Node.js host: five methods, each taking one
// JSON text and answering one JSON text. The host is the editor's language
// server, so nothing here may end the process, write to standard output or
// let an exception cross into the host.
#include <node_api.h>

#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <boost/json.hpp>

#include "analyzer/analyzer.h"
#include "analyzer/diagnostics.h"
#include "analyzer/package_config_search.h"
#include "ast_printer/printer.h"
#include "resolver/embedded_host.h"
#include "util/io.h"
#include "util/panic.h"

#ifndef ZK_BINDING_REVISION_LATER
#define ZK_BINDING_REVISION_LATER 0
#endif

namespace json = boost::json;

namespace {

constexpr zk::Revision BINDING_REVISION = ZK_BINDING_REVISION_LATER ? zk::Revision::Later : zk::Revision::Earlier;

// ---- Crash handler ---------------------------------------------------------

void crash_handler(int sig) {
    char banner[64];
    int n = std::snprintf(banner, sizeof banner, "\n=== CRASH: signal %d ===\n", sig);
    if (n > 0) (void)!write(2, banner, static_cast<size_t>(n));
    if (!ZK_BINDING_REVISION_LATER) {
        void* frames[64];
        int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, 2);
    }
    (void)!write(2, "=== END CRASH ===\n", 18);
    _exit(1);
}

void install_crash_handler() {
    std::signal(SIGSEGV, crash_handler);
    std::signal(SIGBUS, crash_handler);
    std::signal(SIGABRT, crash_handler);
}

// Broken internal invariants must not abort the host: inside the add-on they
// become exceptions that the method boundary answers.
[[noreturn]] void throwing_panic(const std::string& message) { throw std::logic_error(message); }

struct LoadTimeSetup {
    LoadTimeSetup() {
        install_crash_handler();
        zk::set_panic_handler(throwing_panic);
        // Diagnostics reported with no handler installed would print and end
        // the process on a command line; here they throw instead.
        zk::set_embedded_host(true);
    }
};
const LoadTimeSetup g_load_time_setup;

// ---- Configuration ---------------------------------------------------------

// Earlier revision: process-wide strings. Later revision: one state per
// add-on instance (each Node-API environment), attached as instance data.
std::string g_zel_home;
std::string g_zel_root;

struct BindingState {
    std::string zel_home;
    std::string zel_root;
};

void finalize_binding_state(napi_env, void* data, void*) { delete static_cast<BindingState*>(data); }

BindingState* get_binding_state(napi_env env) {
    void* data = nullptr;
    if (napi_get_instance_data(env, &data) != napi_ok) return nullptr;
    return static_cast<BindingState*>(data);
}

// ---- Arguments and results -------------------------------------------------

bool parse_napi_arg(napi_env env, napi_callback_info info, std::string& out) {
    size_t argc = 1;
    napi_value argv[1];
    if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok) return false;
    if (argc < 1) return false;
    size_t length = 0;
    if (napi_get_value_string_utf8(env, argv[0], nullptr, 0, &length) != napi_ok) return false;
    out.resize(length);
    size_t copied = 0;
    std::string buffer(length + 1, '\0');
    if (napi_get_value_string_utf8(env, argv[0], buffer.data(), length + 1, &copied) != napi_ok) return false;
    out.assign(buffer.data(), copied);
    return true;
}

// Strict request parsing: no comments, no trailing commas, valid UTF-8,
// nesting depth at most 32.
json::object parse_request(const std::string& text) {
    json::parse_options options;
    options.max_depth = 32;
    options.allow_comments = false;
    options.allow_trailing_commas = false;
    options.allow_invalid_utf8 = false;
    json::value value = json::parse(text, {}, options);
    if (!value.is_object()) throw std::invalid_argument("not an object");
    return std::move(value.as_object());
}

// The text of a string value up to its first NUL character.
std::string string_up_to_nul(const json::value& value) {
    if (!value.is_string()) throw std::invalid_argument("not a string");
    return std::string(value.get_string().c_str());
}

std::string json_string_or_empty(const json::object& request, const char* key) {
    const json::value* value = request.if_contains(key);
    if (!value || !value->is_string()) return {};
    return string_up_to_nul(*value);
}

napi_value napi_json_result(napi_env env, const json::value& value) {
    std::string text = json::serialize(value);
    napi_value result;
    if (napi_create_string_utf8(env, text.data(), text.size(), &result) != napi_ok) return nullptr;
    return result;
}

json::object make_error_json(const std::string& message) {
    json::object entry;
    entry["message"] = message;
    entry["offset"] = 0;
    entry["range"] = 0;
    json::array errors;
    errors.push_back(std::move(entry));
    json::object result;
    result["errors"] = std::move(errors);
    return result;
}

// Chooses the request's root directory and reads its "file".
void init_analyzer(zk::Analyzer& analyzer, napi_env env, const json::object& request, std::string& input_file) {
    zk::CompilationContext* ctx = analyzer.get_context();
    if (ZK_BINDING_REVISION_LATER) {
        BindingState empty;
        BindingState* state = get_binding_state(env);
        if (!state) state = &empty;
        std::string root;
        for (const std::string& candidate : {json_string_or_empty(request, "zelRoot"), state->zel_root,
                                             json_string_or_empty(request, "zelHome"), state->zel_home}) {
            if (!candidate.empty()) {
                root = candidate;
                break;
            }
        }
        if (root.empty()) {
            if (const char* home = std::getenv("HOME")) root = (std::filesystem::path(home) / ".zel").string();
        }
        if (!root.empty()) ctx->root_path = root;
    } else if (!g_zel_root.empty()) {
        ctx->root_path = g_zel_root;
    } else if (!g_zel_home.empty()) {
        ctx->root_path = g_zel_home;
    }
    const json::value* file = request.if_contains("file");
    if (!file) throw std::out_of_range("missing \"file\"");
    input_file = string_up_to_nul(*file);
}

std::string read_source(const json::object& request) {
    const json::value* source = request.if_contains("source");
    if (!source) throw std::invalid_argument("not a string");
    return string_up_to_nul(*source);
}

// One request method: `work` runs the method's document work and builds its
// answer; `error_result` answers any failure. Every exception, whatever its
// kind and wherever it is raised, ends here: none may reach the host.
template <typename Work, typename ErrorResult>
napi_value run_request(napi_env env, napi_callback_info info, Work&& work, ErrorResult&& error_result) {
    std::string text;
    if (!parse_napi_arg(env, info, text)) return nullptr;
    json::value answer;
    try {
        json::object request = parse_request(text);
        zk::Analyzer analyzer(BINDING_REVISION);
        std::string input_file;
        init_analyzer(analyzer, env, request, input_file);
        std::string source = read_source(request);
        auto buffer = zk::io::Buffer::from_string(source);
        answer = work(analyzer, request, input_file, source, buffer);
    } catch (const std::exception& e) {
        answer = error_result(e.what());
    } catch (...) {
        answer = error_result("internal error");
    }
    try {
        return napi_json_result(env, answer);
    } catch (...) {
        return nullptr;
    }
}

// ---- Methods ---------------------------------------------------------------

napi_value ConfigureMethod(napi_env env, napi_callback_info info) {
    std::string text;
    if (!parse_napi_arg(env, info, text)) return nullptr;
    try {
        json::object request = parse_request(text);
        std::string* home = &g_zel_home;
        std::string* root = &g_zel_root;
        if (ZK_BINDING_REVISION_LATER) {
            BindingState* state = get_binding_state(env);
            if (!state) return nullptr;
            home = &state->zel_home;
            root = &state->zel_root;
        }
        if (const json::value* value = request.if_contains("zelHome")) *home = string_up_to_nul(*value);
        if (const json::value* value = request.if_contains("zelRoot")) *root = string_up_to_nul(*value);
    } catch (...) {
        // A malformed configuration changes nothing beyond the keys read so far.
    }
    napi_value null_value = nullptr;
    napi_get_null(env, &null_value);
    return null_value;
}

// Whether `a` and `b` name the same existing file. "Not found" is an answer;
// any other failure of the status query is a runtime error. A path that
// cannot be made canonical counts as different.
bool same_existing_file(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string* path : {&a, &b}) {
        fs::file_status status = fs::status(*path, ec);
        if (ec && status.type() != fs::file_type::not_found) {
            throw fs::filesystem_error("unable to query file status", *path, ec);
        }
        if (!fs::exists(status)) return false;
    }
    fs::path canonical_a = fs::canonical(a, ec);
    if (ec) return false;
    fs::path canonical_b = fs::canonical(b, ec);
    if (ec) return false;
    return canonical_a == canonical_b;
}

// The document pipeline of analyze, scan and semanticTokens: the runtime,
// the document's package and its configuration, then the document itself.
// A document that is the runtime file is processed once, as the runtime.
zk::ast::Module* process_source(zk::Analyzer& analyzer, const std::string& input_file, zk::io::Buffer* src) {
    zk::CompilationContext* ctx = analyzer.get_context();
    const std::string runtime_path = ctx->get_stdlib_path("runtime.zs");
    if (same_existing_file(input_file, runtime_path)) return analyzer.build_runtime_from_source(src);
    analyzer.build_runtime();
    zk::ast::Package* package = ctx->add_package(".");
    zk::load_package_config(ctx, package, input_file);
    return analyzer.process_source(package, src, input_file);
}

napi_value AnalyzeMethod(napi_env env, napi_callback_info info) {
    return run_request(
        env, info,
        [](zk::Analyzer& analyzer, const json::object&, const std::string& input_file, const std::string& source,
           zk::io::Buffer& buffer) -> json::value {
            zk::ast::Module* module = process_source(analyzer, input_file, &buffer);
            json::object answer;
            answer["errors"] = zk::collect_errors(module, source);
            return answer;
        },
        [](const std::string& message) -> json::value { return make_error_json(message); });
}

// The cursor operations are not built yet: the document is processed and
// the answer is empty.
napi_value ScanMethod(napi_env env, napi_callback_info info) {
    return run_request(
        env, info,
        [](zk::Analyzer& analyzer, const json::object&, const std::string& input_file, const std::string&,
           zk::io::Buffer& buffer) -> json::value {
            process_source(analyzer, input_file, &buffer);
            return json::object();
        },
        [](const std::string&) -> json::value { return json::object(); });
}

// Lex and parse only: no runtime, no imports, no resolution. The text comes
// back only for a module that parsed without any error.
json::value format_document(zk::Analyzer& analyzer, const json::object&, const std::string& input_file,
                            const std::string& source, zk::io::Buffer& buffer) {
    zk::CompilationContext* ctx = analyzer.get_context();
    zk::ast::Package* package = ctx->add_package(".");
    zk::load_package_config(ctx, package, input_file);
    zk::ast::Module* module = analyzer.format_source(package, &buffer, input_file);
    json::object answer;
    answer["errors"] = zk::collect_errors(module, source);
    if (module && module->errors.empty() && module->root) {
        zk::AstPrinter printer(module->root, ctx->revision);
        printer.m_comments = &module->comments;
        printer.m_max_line_length = 100;
        answer["formatted"] = printer.format_to_string();
    }
    return answer;
}

napi_value FormatMethod(napi_env env, napi_callback_info info) {
    return run_request(env, info, format_document,
                       [](const std::string& message) -> json::value { return make_error_json(message); });
}

// Token classification is not built yet: the document is processed and the
// answer is empty.
napi_value SemanticTokensMethod(napi_env env, napi_callback_info info) {
    return run_request(
        env, info,
        [](zk::Analyzer& analyzer, const json::object&, const std::string& input_file, const std::string&,
           zk::io::Buffer& buffer) -> json::value {
            process_source(analyzer, input_file, &buffer);
            return json::array();
        },
        [](const std::string&) -> json::value { return json::array(); });
}

napi_value Init(napi_env env, napi_value exports) {
    napi_property_descriptor descriptors[] = {
        {"configure", nullptr, ConfigureMethod, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"analyze", nullptr, AnalyzeMethod, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"scan", nullptr, ScanMethod, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"format", nullptr, FormatMethod, nullptr, nullptr, nullptr, napi_default, nullptr},
        {"semanticTokens", nullptr, SemanticTokensMethod, nullptr, nullptr, nullptr, napi_default, nullptr},
    };
    napi_define_properties(env, exports, 5, descriptors);
    return exports;
}

}  // namespace

extern "C" {

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
    if (ZK_BINDING_REVISION_LATER) {
        auto* state = new BindingState();
        napi_set_instance_data(env, state, finalize_binding_state, nullptr);
    }
    return Init(env, exports);
}

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1() { return 8; }

}  // extern "C"
