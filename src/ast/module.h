#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ast/forward.h"
#include "errors/error.h"
#include "lexer/token.h"
#include "util/array.h"
#include "util/open_table.h"

namespace zk::ast {

struct Node;
struct Package;

// Systems mode (".zs") or managed mode (".z").
enum class ModuleKind : uint8_t { ZS, ZM, __COUNT };

enum class PackageKind : uint8_t { BUILTIN, STDLIB, DEFAULT };

// The record of one source file.
struct Module {
    ModuleKind kind = ModuleKind::ZS;
    Node* root = nullptr;
    Package* package = nullptr;
    std::string path;
    std::string id_path;
    std::string name;
    std::string filename;
    array<Node*> exports;
    // At most `kMaxErrors` diagnostics are kept (the collecting handler
    // drops the rest). No two of them are equal in message, offset and
    // range: every collector adds through `add_error`.
    static constexpr size_t kMaxErrors = 11;
    // For the lists that keep every diagnostic (modules that no answer shows,
    // and the parse of a document that is only formatted).
    static constexpr size_t kAllErrors = SIZE_MAX;
    array<Error> errors;
    // The positions of the kept diagnostics by the hash of their message,
    // offset and range, so that a fault found again and again
    // costs one lookup however long the list is. It describes the list as it
    // was at `errors_indexed` entries; a list changed behind it (an error put
    // in directly, the list cleared) is indexed anew at the next add.
    position_index error_index;
    size_t errors_indexed = 0;
    Scope* scope = nullptr;
    Scope* import_scope = nullptr;
    std::optional<std::string> source;
    array<Module*> imports;
    array<Token*> tokens;
    array<Comment> comments;
    bool broken = false;
    bool resolving = false;
    bool resolved = false;

    // `path` joined with `filename` as file-system paths are joined.
    std::string full_path() const;
    // The full path relative to the working directory when it lies below it.
    std::string display_path() const;
    // The module's identity across the compilation: package id, ".", module id.
    std::string global_id() const;
    // Keeps `error` unless an equal one (same message, offset and range) is
    // kept already: then the notes of `error` that the kept one lacks are
    // appended to it, and nothing else changes. A new diagnostic is dropped
    // once `limit` are kept; one equal to a kept one still gives its notes.
    void add_error(Error error, size_t limit = kMaxErrors);
    // Language flag bits (LANG_FLAG_MANAGED 1, LANG_FLAG_SAFE 2) of the mode.
    uint32_t get_lang_flags() const;

    // The mode of a file extension (".zs" or ".z"). Any other extension
    // throws std::runtime_error "unknown module extension: {}" so that the
    // caller can turn it into a diagnostic; nothing is printed or ended here.
    static ModuleKind kind_from_extension(const std::string& extension);
};

// A set of modules; owns them.
struct Package {
    array<std::unique_ptr<Module>> modules;
    Node* entry_fn = nullptr;
    std::string src_path;
    std::string id_path;
    PackageKind kind = PackageKind::BUILTIN;
    std::string name;
    PackageConfig* config = nullptr;

    // A new empty module appended to `modules`; its `package` is left unset.
    Module* add_module();
};

}  // namespace zk::ast
