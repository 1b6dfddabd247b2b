#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "ast/module.h"
#include "ast/node.h"
#include "ast/node_pool.h"
#include "context/context.h"
#include "context/file_status.h"
#include "resolver/resolve_context.h"
#include "lexer/token.h"
#include "sema/lifetime.h"
#include "sema/members.h"
#include "sema/pool.h"
#include "sema/scope.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/chunked_array.h"
#include "util/map.h"
#include "util/revision.h"

namespace zk {

class Resolver;

enum ProcessingFlags : uint32_t {
    FLAG_PRINT_AST = 1,
    FLAG_EXIT_ON_ERROR = 2,
    FLAG_SAVE_TOKENS = 4,
};

// A package configuration is owned here but built by the configuration
// loader, which alone knows the record: it appends the configuration together
// with the function that frees it.
using PackageConfigOwner = std::unique_ptr<PackageConfig, void (*)(PackageConfig*)>;

// The one implementation of Context. It owns every record that one analysis
// request creates, in pools that never move a record, and the registries that
// tie modules and packages together. Everything it made is freed when it is
// destroyed, and not before.
class CompilationContext final : public Context {
public:
    explicit CompilationContext(Revision revision = Revision::Earlier);
    CompilationContext(const CompilationContext&) = delete;
    CompilationContext& operator=(const CompilationContext&) = delete;
    ~CompilationContext() = default;

    ast::Node* create_node(ast::NodeType type) override;
    ast::DeclSpec* create_decl_spec() override;
    ZelType* create_type(TypeKind kind) override;
    Scope* create_scope(Scope* parent) override;
    Token* create_token() override;
    // Takes over the tokens a lexer produced: they stay where the lexer put
    // them and live as long as this context. The returned list is the
    // context's own.
    chunked_array<Token>& adopt_tokens(chunked_array<Token>&& lexed);
    ZelStructMember* create_struct_member() override;
    InterfaceImpl* create_interface_impl() override;
    ZelEnumVariant* create_enum_member() override;
    WhereCondition* create_where_condition() override;
    ZelLifetime* create_lifetime(std::string name, LifetimeKind kind, ast::Node* owner, ZelType* origin) override;

    // A new module of `package` for the source file `path`. Only ".zs" and
    // ".z" are module extensions: any other one throws std::runtime_error
    // "unknown module extension: {}" before anything is created. `import` is
    // accepted and ignored.
    ast::Module* module_from_path(ast::Package* package, const std::string& path, bool import) override;
    // A new module of `package` for the file `path`, lexed from `src`,
    // parsed and resolved; its diagnostics (at most 11) land in its own
    // `errors`. The resolver's error handler is the same afterwards.
    ast::Module* process_source(ast::Package* package, io::Buffer* src, const std::string& path) override;
    // Lexes and parses `src` into `module`: its comments, its scope pair,
    // its tree and its tokens. Every diagnostic goes to `on_error` (without
    // one, the first ends the run; see fail_without_handler). A lexer error
    // leaves the module without tokens or tree and returns false.
    bool lex_and_parse(ast::Module* module, io::Buffer* src, bool format_mode, const ErrorHandler& on_error);
    // The module an import path names, seen from the directory `base_path` of
    // the importing module. Absent when nothing is found; registers the
    // package of an existing package directory below the root's "src". Any
    // entry of a module file's name is taken, whatever its type, as is one
    // whose status cannot be learned (a link loop, a name too long, a
    // directory that cannot be searched): reading it tells why it cannot be
    // used. Never throws for what is on disk.
    std::optional<ModulePathInfo> find_module_path(const std::string& path, const std::string& base_path) override;
    // root_path/"src"/"stdlib"/path, joined as file-system paths.
    std::string get_stdlib_path(std::string path) override;
    ast::Package* get_or_create_package(const std::string& id_path) override;

    // A new package (kind DEFAULT) that becomes the one mapped under
    // `id_path`; an earlier package of that id stays owned but unmapped.
    ast::Package* add_package(std::string id_path);
    // Creates the standard-library package "std" and the runtime package (empty
    // id path) and returns the path of the runtime source file.
    std::string init_rt_stdlib();
    // Enters the eight known tags, those of the build target true.
    void init_platform_tags();
    // The package id and the module path of an import path: "a/b/c/d" gives
    // ("a/b", "c.d"), "std/io/file" gives ("std", "io/file").
    static std::pair<std::string, std::string> parse_import_path(const std::string& path);
    // The module at a concrete path: the directory with its index file, else
    // the file with its extension replaced by each module extension in turn
    // (candidates taken as find_module_path says).
    std::optional<ModulePathInfo> find_module_at_path(const std::string& path, const std::string& package_path);

    map<std::string, bool>& get_platform_tags() override { return platform_tags; }

    ast::Module* find_loaded_module(const std::string& path) override;
    ast::Module* find_registered_module(const std::string& name) override;
    uint32_t module_load_depth() const override { return m_module_load_depth; }
    ast::Module* load_module(const std::string& package_id_path, io::Buffer* src, const std::string& path) override;
    ast::Module* import_c_header(const std::string& header, const array<std::string>& patterns,
                                 const array<std::string>& include_directories, const std::string& base_directory,
                                 array<std::string>* faults) override;

    // The key of `source_modules` for a module file: the absolute form of the
    // path with "." segments dropped, so that "./a" seen from a module's
    // directory and the module's own path agree. ".." segments and symbolic
    // links are kept as written: a file reached through them is a second entry.
    static std::string source_module_key(const std::string& path);

    // The language revision of the request; first, so that every later field
    // can be built for it.
    Revision revision;

    // Owning storage, released last (in reverse order) when the context goes.
    Pool<Token> tokens;
    array<chunked_array<Token>> lexed_tokens;  // taken over from lexers, see adopt_tokens
    ast::NodePool ast_nodes;
    Pool<ZelType> types;
    TypeRecordPools type_records;  // the out-of-line kind records of `types`
    Pool<Scope> scopes;
    Pool<ast::DeclSpec> decl_specs;
    Pool<ZelStructMember> struct_members;
    Pool<ZelEnumVariant> enum_members;
    Pool<InterfaceImpl> interface_impls;
    Pool<WhereCondition> where_conditions;
    Pool<ZelLifetime> lifetimes;
    array<PackageConfigOwner> package_configs;

    uint32_t flags = 0;  // ProcessingFlags bits
    array<std::string> file_extensions;  // in search order, without the dot
    std::string root_path;  // root directory of the installation; empty when unknown
    Pool<ast::Package> packages;  // in creation order; each owns its modules
    map<std::string, ast::Package*> package_map;  // the newest package of each id path
    map<std::string, bool> platform_tags;
    ResolveContext resolve_ctx;  // shared by every resolver of this context

    map<std::string, ast::Module*> module_map;  // native and C-header modules by name
    // Every module made from a file path, by `source_module_key`; entered as
    // soon as the module exists, before it is resolved, so that imports that
    // lead back to a module still being resolved find it instead of
    // processing its file again.
    map<std::string, ast::Module*> source_modules;
    // How many module files are being loaded one inside the other right now:
    // loading an import processes and resolves the imported file before the
    // importer goes on, so each level costs stack (see Resolver::load_module_file).
    uint32_t m_module_load_depth = 0;
    map<std::string, map<std::string, bool>> header_extracted_symbols;
    PathCache path_cache;  // file-system answers of this request

    ast::Package* stdlib_package = nullptr;
    ast::Package* rt_package = nullptr;
    ast::Module* rt_module = nullptr;
    ast::Module* intrinsics_module = nullptr;

    // A resolver over this context's shared resolver state.
    Resolver create_resolver();
};

}  // namespace zk
