// The add-on's surface towards the Node.js host: five methods, each taking one
// JSON text and answering one JSON text. The host is the editor's language
// server, so nothing here may end the process, write to standard output or
// let an exception cross into the host.
#include <node_api.h>

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/json.hpp>
#include <fmt/core.h>

#include "analyzer/analyzer.h"
#include "analyzer/diagnostics.h"
#include "analyzer/semantic_tokens.h"
#include "c_importer/c_import_cache.h"
#include "analyzer/scan_method.h"
#include "errors/embedded_host.h"
#include "errors/messages.h"
#include "util/block_cache.h"
#include "util/io.h"
#include "util/panic.h"

#ifndef ZK_BINDING_REVISION_LATER
#define ZK_BINDING_REVISION_LATER 0
#endif

namespace json = boost::json;

namespace {

constexpr zk::Revision BINDING_REVISION = ZK_BINDING_REVISION_LATER ? zk::Revision::Later : zk::Revision::Earlier;

// ---- Crash handler ---------------------------------------------------------

// Runs inside a signal handler: only async-signal-safe calls (write,
// backtrace, backtrace_symbols_fd, _exit), no formatting library.
void write_stderr(const char* text, size_t length) { (void)!write(2, text, length); }

void crash_handler(int sig) {
    static constexpr char kPrefix[] = "\n=== CRASH: signal ";
    static constexpr char kSuffix[] = " ===\n";
    char banner[sizeof kPrefix + 16 + sizeof kSuffix];
    size_t length = sizeof kPrefix - 1;
    std::memcpy(banner, kPrefix, length);
    char digits[16];
    size_t count = 0;
    unsigned value = sig < 0 ? 0u : static_cast<unsigned>(sig);
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < sizeof digits);
    while (count > 0) banner[length++] = digits[--count];
    std::memcpy(banner + length, kSuffix, sizeof kSuffix - 1);
    length += sizeof kSuffix - 1;
    write_stderr(banner, length);
    if (!ZK_BINDING_REVISION_LATER) {
        void* frames[64];
        int frame_count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, frame_count, 2);
    }
    static constexpr char kEnd[] = "=== END CRASH ===\n";
    write_stderr(kEnd, sizeof kEnd - 1);
    _exit(1);
}

// The stack the handler runs on, so that a stack overflow is reported rather
// than ending the process silently. An alternate stack belongs to one
// thread: at load time only the thread that loads the add-on can be given
// one, so a crash on another thread is reported only while its own stack has
// room. A thread the host already gave an alternate stack keeps it.
alignas(64) char g_alternate_stack[64 * 1024];

void install_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
    stack_t stack{};
    stack.ss_sp = g_alternate_stack;
    stack.ss_size = sizeof g_alternate_stack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
}

// The host's own handlers come first: Node.js, for one, turns an
// out-of-bounds WebAssembly access into an exception through its SIGSEGV
// handler. The report is installed only for signals still at their default.
void install_crash_handler() {
    // The first backtrace loads the unwinder library, which must not happen
    // inside a handler.
    void* frames[1];
    (void)backtrace(frames, 1);
    install_alternate_stack();
    for (int sig : {SIGSEGV, SIGBUS, SIGABRT}) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = crash_handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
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

struct Configuration {
    std::string zel_home;
    std::string zel_root;
};

// Earlier revision: one configuration for the whole process, which any
// thread of the host (worker threads too) may configure or read at any time.
// Requests work on a copy taken under the lock, so a request sees one whole
// configuration, never one being written. The record is never destroyed: a
// worker may still be reading it while the process exits.
std::mutex g_configuration_mutex;
Configuration& process_configuration() {
    static Configuration* configuration = new Configuration();
    return *configuration;
}

Configuration configuration_snapshot() {
    std::lock_guard<std::mutex> lock(g_configuration_mutex);
    return process_configuration();
}

// The records of native modules kept between requests. Earlier revision:
// one cache for the whole process, shared by every thread (it locks itself)
// and never destroyed, like the configuration.
zk::CImportCache& process_c_imports() {
    static zk::CImportCache* cache = new zk::CImportCache();
    return *cache;
}

// Later revision: one configuration and one cache per add-on instance (each
// Node-API environment, which one thread runs), attached as instance data.
struct BindingState {
    Configuration configuration;
    zk::CImportCache c_imports;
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
    std::string buffer(length + 1, '\0');
    size_t copied = 0;
    if (napi_get_value_string_utf8(env, argv[0], buffer.data(), length + 1, &copied) != napi_ok) return false;
    buffer.resize(copied);
    out = std::move(buffer);
    return true;
}

// A request the methods cannot work on; its message goes to the editor.
struct InvalidRequest : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

constexpr size_t MAX_REQUEST_DEPTH = 32;

// Strict request parsing: no comments, no trailing commas, valid UTF-8,
// nesting depth at most 32.
json::object parse_request(const std::string& text) {
    json::parse_options options;
    options.max_depth = MAX_REQUEST_DEPTH;
    options.allow_comments = false;
    options.allow_trailing_commas = false;
    options.allow_invalid_utf8 = false;
    json::parser parser({}, options);
    json::error_code ec;
    const size_t consumed = parser.write(text.data(), text.size(), ec);
    if (ec == json::error::too_deep) {
        throw InvalidRequest(fmt::format(zk::errors::REQUEST_TOO_DEEP, MAX_REQUEST_DEPTH));
    }
    if (ec) throw InvalidRequest(fmt::format(zk::errors::REQUEST_NOT_JSON, consumed));
    json::value value = parser.release();
    if (!value.is_object()) throw InvalidRequest(zk::errors::REQUEST_NOT_OBJECT);
    return std::move(value.as_object());
}

// The string under `key`, whole (a NUL inside is kept); null when the key is
// absent or holds another kind of value.
const json::string* string_value(const json::object& request, const char* key) {
    const json::value* value = request.if_contains(key);
    return value && value->is_string() ? &value->get_string() : nullptr;
}

bool contains_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A configuration string: a value that is not a string or holds a NUL byte
// (which no directory name can) is not one.
std::optional<std::string> configuration_string(const json::object& request, const char* key) {
    const json::string* value = string_value(request, key);
    if (!value || contains_nul(*value)) return std::nullopt;
    return std::string(*value);
}

// The document's path: a string without NUL bytes within the system's path
// length. A longer path could name no file, and the engine's path handling
// would spend time and memory in proportion to it.
std::string read_file_key(const json::object& request) {
    const json::string* file = string_value(request, "file");
    if (!file) throw InvalidRequest(zk::errors::REQUEST_FILE_NOT_STRING);
    if (contains_nul(*file)) throw InvalidRequest(zk::errors::REQUEST_FILE_HAS_NUL);
    if (file->size() >= PATH_MAX) {
        throw InvalidRequest(fmt::format(zk::errors::REQUEST_FILE_TOO_LONG, PATH_MAX - 1));
    }
    return std::string(*file);
}

std::string read_source_key(const json::object& request) {
    const json::string* source = string_value(request, "source");
    if (!source) throw InvalidRequest(zk::errors::REQUEST_SOURCE_NOT_STRING);
    return std::string(*source);
}

json::object make_error_json(const std::string& message, int64_t offset = 0, int64_t range = 0) {
    json::object entry;
    entry["message"] = message;
    entry["offset"] = offset;
    entry["range"] = range;
    json::array errors;
    errors.push_back(std::move(entry));
    json::object result;
    result["errors"] = std::move(errors);
    return result;
}

// A NUL byte has no place in a Zel text, and the lexer takes one for the end
// of the input. An answer computed up to it would not cover the rest of the
// document (a formatted text would delete the rest), so such a document is
// answered with one error at the NUL instead.
std::optional<json::object> nul_character_error(const std::string& source) {
    const size_t at = source.find('\0');
    if (at == std::string::npos) return std::nullopt;
    return make_error_json(zk::errors::SOURCE_HAS_NUL, zk::utf16_offset(source, static_cast<int64_t>(at)), 1);
}

// Chooses the request's root directory.
void init_analyzer(zk::Analyzer& analyzer, napi_env env, const json::object& request) {
    zk::CompilationContext* ctx = analyzer.get_context();
    if (ZK_BINDING_REVISION_LATER) {
        Configuration empty;
        BindingState* binding = get_binding_state(env);
        Configuration* state = binding ? &binding->configuration : &empty;
        if (binding) analyzer.set_c_import_cache(&binding->c_imports);
        std::string root;
        for (const std::string& candidate :
             {configuration_string(request, "zelRoot").value_or(std::string()), state->zel_root,
              configuration_string(request, "zelHome").value_or(std::string()), state->zel_home}) {
            if (!candidate.empty()) {
                root = candidate;
                break;
            }
        }
        if (root.empty()) {
            if (const char* home = std::getenv("HOME")) root = (std::filesystem::path(home) / ".zel").string();
        }
        if (!root.empty()) ctx->root_path = root;
        return;
    }
    analyzer.set_c_import_cache(&process_c_imports());
    const Configuration configuration = configuration_snapshot();
    if (!configuration.zel_root.empty()) {
        ctx->root_path = configuration.zel_root;
    } else if (!configuration.zel_home.empty()) {
        ctx->root_path = configuration.zel_home;
    }
}

napi_value js_string(napi_env env, std::string_view text) {
    napi_value result = nullptr;
    if (napi_create_string_utf8(env, text.data(), text.size(), &result) != napi_ok) return nullptr;
    return result;
}

// What a request method answers, besides its own work.
struct MethodAnswers {
    // The answer to any failure, with the failure's message.
    json::value (*error_result)(const std::string& message);
    // The answer when not even the error result can be built or serialised
    // (memory ran out): fixed text, nothing allocated but the host's string.
    std::string_view fallback;
};

json::value errors_result(const std::string& message) { return make_error_json(message); }
json::value empty_object_result(const std::string&) { return json::object(); }
json::value empty_array_result(const std::string&) { return json::array(); }

constexpr MethodAnswers ERRORS_ANSWERS{errors_result,
                                       R"({"errors":[{"message":"internal error","offset":0,"range":0}]})"};
constexpr MethodAnswers SCAN_ANSWERS{empty_object_result, "{}"};
constexpr MethodAnswers TOKENS_ANSWERS{empty_array_result, "[]"};

// One request method. `work` (analyzer, file, source), or (analyzer,
// request, file, source) for a method with keys of its own, runs the method's
// document work and builds its answer: a JSON value, or its JSON text. Every
// exception, whatever its kind and wherever it is raised (reading the
// argument, reading the request, building or serialising any answer), ends
// here: none may reach the host.
template <typename Work>
napi_value run_request(napi_env env, napi_callback_info info, const MethodAnswers& answers, Work&& work) {
    try {
        std::string text;
        if (!parse_napi_arg(env, info, text)) return nullptr;
        json::value answer;
        try {
            json::object request = parse_request(text);
            zk::Analyzer analyzer(BINDING_REVISION);
            init_analyzer(analyzer, env, request);
            const std::string input_file = read_file_key(request);
            const std::string source = read_source_key(request);
            auto result = [&] {
                if constexpr (std::is_invocable_v<Work, zk::Analyzer&, const json::object&, const std::string&,
                                                  const std::string&>) {
                    return work(analyzer, request, input_file, source);
                } else {
                    return work(analyzer, input_file, source);
                }
            }();
            if constexpr (std::is_same_v<decltype(result), zk::CachedText>) {
                // Already JSON text, and only ASCII: taken as Latin-1, it is
                // copied without being decoded. A text longer than the host's
                // strings can be is answered with the error result.
                napi_value value = nullptr;
                const std::string_view view = result.view();
                if (napi_create_string_latin1(env, view.data(), view.size(), &value) == napi_ok) return value;
                return js_string(env, answers.fallback);
            } else {
                answer = std::move(result);
            }
        } catch (const std::exception& e) {
            answer = answers.error_result(e.what());
        } catch (...) {
            answer = answers.error_result(zk::errors::INTERNAL_ERROR);
        }
        return js_string(env, json::serialize(answer));
    } catch (...) {
    }
    return js_string(env, answers.fallback);
}

// ---- Methods ---------------------------------------------------------------

// Keys are read in order, "zelHome" then "zelRoot"; a value that is not a
// configuration string ends the reading, and only the keys read before it
// are applied. Malformed requests change nothing.
napi_value ConfigureMethod(napi_env env, napi_callback_info info) {
    napi_value null_value = nullptr;
    napi_get_null(env, &null_value);
    try {
        std::string text;
        if (!parse_napi_arg(env, info, text)) return nullptr;
        json::object request = parse_request(text);
        std::optional<std::string> values[2];
        const char* keys[2] = {"zelHome", "zelRoot"};
        for (int i = 0; i < 2; ++i) {
            if (!request.contains(keys[i])) continue;
            values[i] = configuration_string(request, keys[i]);
            if (!values[i]) break;
        }
        auto apply = [&](Configuration& configuration) {
            if (values[0]) configuration.zel_home = std::move(*values[0]);
            if (values[1]) configuration.zel_root = std::move(*values[1]);
        };
        if (ZK_BINDING_REVISION_LATER) {
            BindingState* state = get_binding_state(env);
            if (!state) return null_value;
            apply(state->configuration);
        } else {
            std::lock_guard<std::mutex> lock(g_configuration_mutex);
            apply(process_configuration());
        }
    } catch (...) {
        // Nothing was applied: the values are applied only once all are read.
    }
    return null_value;
}

json::value analyze_document(zk::Analyzer& analyzer, const std::string& input_file, const std::string& source) {
    if (std::optional<json::object> nul = nul_character_error(source)) return std::move(*nul);
    auto buffer = zk::io::Buffer::from_string(source);
    zk::ast::Module* module = analyzer.process_document(input_file, &buffer);
    json::object answer;
    answer["errors"] = zk::collect_errors(module, source);
    return answer;
}

napi_value AnalyzeMethod(napi_env env, napi_callback_info info) {
    return run_request(env, info, ERRORS_ANSWERS, analyze_document);
}

// One question about one cursor. A request whose "offset" is not a signed
// 64-bit integer, or whose "operation" is not a string, is not answered: it
// gets the error result {}. So does a source holding a NUL byte. An
// operation not answered is answered {} without processing the document. A
// cursor off the text (before it, past it, inside a surrogate pair) is moved
// onto the nearest boundary: the editor's text may be a keystroke ahead.
json::value scan_document(zk::Analyzer& analyzer, const json::object& request, const std::string& input_file,
                          const std::string& source) {
    const json::value* offset = request.if_contains("offset");
    if (!offset || !offset->is_int64()) throw InvalidRequest(zk::errors::REQUEST_OFFSET_NOT_INT);
    const json::string* operation = string_value(request, "operation");
    if (!operation) throw InvalidRequest(zk::errors::REQUEST_OPERATION_NOT_STRING);
    if (contains_nul(source) || !zk::is_scan_operation(*operation)) return json::object();
    const int64_t byte_offset = zk::utf16_to_byte_offset(source, offset->get_int64());
    auto buffer = zk::io::Buffer::from_string(source);
    zk::ast::Module* module = analyzer.process_document(input_file, &buffer);
    return zk::answer_scan(analyzer, module, byte_offset, *operation, source);
}

napi_value ScanMethod(napi_env env, napi_callback_info info) {
    return run_request(env, info, SCAN_ANSWERS, scan_document);
}

// Lex and parse only: no runtime, no imports, no resolution. The text comes
// back only for a module that parsed without any error.
json::value format_document(zk::Analyzer& analyzer, const std::string& input_file, const std::string& source) {
    if (std::optional<json::object> nul = nul_character_error(source)) return std::move(*nul);
    auto buffer = zk::io::Buffer::from_string(source);
    zk::FormattedDocument document = analyzer.format_document(input_file, &buffer);
    json::object answer;
    answer["errors"] = zk::collect_errors(document.module, source);
    if (document.formatted) answer["formatted"] = std::move(*document.formatted);
    return answer;
}

napi_value FormatMethod(napi_env env, napi_callback_info info) {
    return run_request(env, info, ERRORS_ANSWERS, format_document);
}

// A source holding a NUL byte gets the error result, as analyze and format
// answer it with an error: colouring only up to the NUL would leave the rest
// of the document without any.
zk::CachedText semantic_tokens_document(zk::Analyzer& analyzer, const std::string& input_file,
                                        const std::string& source) {
    if (contains_nul(source)) return zk::semantic_tokens(nullptr);
    auto buffer = zk::io::Buffer::from_string(source);
    zk::ast::Module* module = analyzer.process_document(input_file, &buffer);
    return zk::semantic_tokens(module);
}

napi_value SemanticTokensMethod(napi_env env, napi_callback_info info) {
    return run_request(env, info, TOKENS_ANSWERS, semantic_tokens_document);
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
    zk::block_cache::keep_freed_heap();
    if (ZK_BINDING_REVISION_LATER) {
        // Failing to allocate the state leaves the methods without one: they
        // then answer as if nothing was configured.
        auto* state = new (std::nothrow) BindingState();
        if (state && napi_set_instance_data(env, state, finalize_binding_state, nullptr) != napi_ok) delete state;
    }
    return Init(env, exports);
}

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1() { return 8; }

}  // extern "C"
