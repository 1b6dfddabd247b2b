#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sema/lifetime.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"

namespace zk {

namespace ast {
struct Node;
struct DeclSpec;
struct Module;
struct Package;
enum class NodeType : uint8_t;
}  // namespace ast
namespace io {
class Buffer;
}
struct Scope;
struct Token;
struct ZelStructMember;
struct ZelEnumVariant;
struct InterfaceImpl;
struct WhereCondition;

// Where a module lookup found a module.
struct ModulePathInfo {
    std::string path;  // the directory of a directory module, or the file of a file module
    bool is_directory = false;
    std::string entry_path;  // the file to read; empty for a directory without index file
    std::string package_id_path;
};

// Whether an import path is relative to the importing module: it is when it
// starts with '.' ("./x", "../x", ".x").
bool is_relative_path(const std::string& path);

// What the front end, the resolver and the C importer see of the compilation
// context: the factories of every record and the module and package lookups.
// Nothing is ever destroyed through this interface, hence no virtual
// destructor.
class Context {
public:
    virtual ast::Node* create_node(ast::NodeType type) = 0;
    virtual ast::DeclSpec* create_decl_spec() = 0;
    virtual ZelType* create_type(TypeKind kind) = 0;
    virtual Scope* create_scope(Scope* parent) = 0;
    virtual Token* create_token() = 0;
    virtual ZelStructMember* create_struct_member() = 0;
    virtual InterfaceImpl* create_interface_impl() = 0;
    virtual ZelEnumVariant* create_enum_member() = 0;
    virtual WhereCondition* create_where_condition() = 0;
    virtual ZelLifetime* create_lifetime(std::string name, LifetimeKind kind, ast::Node* owner, ZelType* origin) = 0;
    virtual ast::Module* module_from_path(ast::Package* package, const std::string& path, bool import) = 0;
    virtual ast::Module* process_source(ast::Package* package, io::Buffer* src, const std::string& path) = 0;
    virtual std::optional<ModulePathInfo> find_module_path(const std::string& path, const std::string& base_path) = 0;
    virtual std::string get_stdlib_path(std::string path) = 0;
    virtual ast::Package* get_or_create_package(const std::string& id_path) = 0;
    virtual map<std::string, bool>& get_platform_tags() = 0;

    // Module loading as the resolver's imports need it.
    // The module already made from the file `path`, or null.
    virtual ast::Module* find_loaded_module(const std::string& path) = 0;
    // The native or C-header module registered under `name`, or null.
    virtual ast::Module* find_registered_module(const std::string& name) = 0;
    // How many module loads are nested right now (each holds its importer's
    // resolution on the stack).
    virtual uint32_t module_load_depth() const = 0;
    // Processes `src` as the module of the file `path` in the package
    // `package_id_path`, one load level deeper, and registers it under its
    // path unless a module of that path is registered already.
    virtual ast::Module* load_module(const std::string& package_id_path, io::Buffer* src,
                                     const std::string& path) = 0;
    // The module of the C header `header` with the declarations matching
    // `patterns`; null when it cannot be read, with the reasons in `faults`.
    virtual ast::Module* import_c_header(const std::string& header, const array<std::string>& patterns,
                                         const array<std::string>& include_directories,
                                         const std::string& base_directory, array<std::string>* faults) = 0;

protected:
    Context() = default;
    ~Context() = default;
};

}  // namespace zk
