// Completion items for one cursor: construct fields, members after a dot,
// names in scope and the standard library's types.
//
// The standard library is read from disk on every request: its directory is
// listed without following into anything but regular files, and each module
// is loaded through the resolver's module loading, which reads only regular
// files and remembers every module for the rest of the request.
#include "analyzer/completion.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

#include "analyzer/symbol_info.h"
#include "context/compilation_context.h"
#include "context/file_status.h"
#include "resolver/imports.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"
#include "util/pattern.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace fs = std::filesystem;

namespace {

using NameSet = std::unordered_set<std::string>;

// An item's "label", "kind" and, for a typed declaration, "detail".
boost::json::object item(const std::string& label, const char* kind, ZelType* type, Resolver& resolver) {
    boost::json::object entry;
    entry["label"] = label;
    entry["kind"] = kind;
    if (type) entry["detail"] = resolver.format_type(type, true);
    return entry;
}

// Static members carry no method index (they have no place in a vtable); a
// static method is known by its declaration instead.
bool is_method_member(const ZelStructMember* member, bool is_static) {
    if (member->is_method()) return true;
    return is_static && member->node && member->node->type == NodeType::FnDef;
}

// ---- Construct fields ----------------------------------------------------------

// The field-name tokens of a construct being typed that the parser could
// not build: each name followed by a colon at the braces' own level, from
// the opening brace to the cursor.
array<const Token*> typed_field_names(const ast::Module* module, const Token* open, int64_t c) {
    array<const Token*> names;
    const array<Token*>& tokens = module->tokens;
    auto at = std::lower_bound(tokens.begin(), tokens.end(), open->pos.offset,
                               [](const Token* t, int64_t off) { return t && t->pos.offset < off; });
    int depth = 0;
    for (++at; at != tokens.end() && (*at)->pos.offset < c; ++at) {
        const TokenType type = (*at)->type;
        if (type == TokenType::LPAREN || type == TokenType::LBRACK || type == TokenType::LBRACE) ++depth;
        if (type == TokenType::RPAREN || type == TokenType::RBRACK || type == TokenType::RBRACE) --depth;
        if (depth == 0 && type == TokenType::IDEN && at + 1 != tokens.end() && (*(at + 1))->type == TokenType::COLON) {
            names.add(*at);
        }
    }
    return names;
}

boost::json::array complete_construct(const ScanResult& result, Resolver& resolver, ScopeResolver& scopes,
                                      std::string_view text) {
    boost::json::array items;
    Node* construct = result.construct_expr;
    ZelType* type = constructed_type(result);
    if (!type) return items;
    ZelTypeStruct* record = resolver.resolve_struct_type(type);
    if (!record) return items;

    // Right after a field initialiser's colon, a field named like a visible
    // variable can take that variable as its value.
    const int64_t p = result.pos.offset;
    const bool colon = p >= 1 && p <= static_cast<int64_t>(text.size()) && text[static_cast<size_t>(p - 1)] == ':';

    array<const Token*> fields;
    if (construct) {
        for (const Node* init : construct->data.construct_expr->field_inits) {
            if (init && init->type == NodeType::FieldInitExpr && init->data.field_init_expr->field) {
                fields.add(init->data.field_init_expr->field);
            }
        }
    } else if (result.module && result.construct_open) {
        fields = typed_field_names(result.module, result.construct_open, p);
    }
    // The fields initialised already; after a colon, the field whose colon
    // it is (the last one named before the cursor) is the one being typed.
    NameSet initialised;
    const Token* typed = nullptr;
    for (const Token* field : fields) {
        if (colon && field->pos.offset < p && (!typed || field->pos.offset > typed->pos.offset)) typed = field;
    }
    for (const Token* field : fields) {
        if (field != typed) initialised.insert(field->str);
    }

    NameSet visible;
    if (colon && result.scope) {
        for (const Node* decl : scopes.get_all_symbols(result.scope)) {
            if (decl) visible.insert(symbol_name(decl));
        }
    }

    for (const ZelStructMember* member : record->members) {
        if (!member || !member->node || member->is_method()) continue;
        std::string name = member->get_name();
        // An enum value's storage is set by the construct itself.
        if (name.empty() || initialised.count(name) || Resolver::is_enum_storage_field(type, name)) continue;
        if (colon && !visible.count(name)) continue;
        boost::json::object entry = item(name, "Field", member->resolved_type, resolver);
        entry["insertText"] = colon ? name : name + ": ";
        items.push_back(std::move(entry));
    }
    return items;
}

// ---- Members after a dot ---------------------------------------------------------

// The members of a value or type of `type`, offered after its dot.
boost::json::array complete_dot(ZelType* type, Resolver& resolver) {
    boost::json::array items;
    if (!type) return items;

    const bool type_name = type->kind == TypeKind::TypeSymbol;
    if (type_name) {
        ZelType* underlying = type->data.type_symbol.underlying_type;
        if (underlying && underlying->kind == TypeKind::Enum && underlying->data.enum_) {
            for (const ZelEnumVariant* variant : underlying->data.enum_->variants) {
                if (!variant) continue;
                boost::json::object entry;
                entry["label"] = variant->name;
                entry["kind"] = "Enum";
                items.push_back(std::move(entry));
            }
            return items;
        }
    }

    ZelTypeStruct* record = resolver.resolve_struct_type(type);
    if (!record) return items;
    // Through a type name, what the type itself holds; through a value, what
    // the value holds, except its constructor and destructor.
    for (const ZelStructMember* member : type_name ? record->static_members : record->members) {
        // A member made without a declaration has no name to offer, nor
        // does one the parser made where a name failed (`.x;` read as a
        // member of a struct whose method lost its closing brace).
        if (!member || !member->node) continue;
        std::string name = member->get_name();
        if (name.empty() || (!type_name && (name == "new" || name == "delete"))) continue;
        items.push_back(item(name, is_method_member(member, type_name) ? "Method" : "Field", member->resolved_type, resolver));
    }
    return items;
}

// ---- The standard library ----------------------------------------------------------

// The module of a standard-library file, or null when it cannot be had.
ast::Module* load_stdlib_module(Resolver& resolver, const std::string& path) {
    ast::Module* module = resolver.load_module_file(path, "std", nullptr);
    return module && !module->broken ? module : nullptr;
}

bool is_directory(const std::string& path) { return fs::is_directory(query_status(path)); }

void collect_auto_import_completions(CompilationContext& context, ast::Module* module, Resolver& resolver,
                                     const NameSet& in_scope, boost::json::array& items, int64_t& counter) {
    const std::string directory = context.get_stdlib_path("std");
    if (!is_directory(directory)) return;

    // Paths compared in one form, so that a root given relative to the
    // working directory still recognises the modules the document imports.
    NameSet imported;
    if (module) {
        for (const ast::Module* dependency : module->imports) {
            if (dependency) imported.insert(CompilationContext::source_module_key(dependency->full_path()));
        }
    }

    std::error_code ec;
    fs::directory_iterator entries(directory, ec);
    // A listing that fails part-way ends it: what was listed is offered.
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
        const fs::directory_entry& entry = *entries;
        std::error_code status_error;
        // Follows a symbolic link: a link to a module file counts as one.
        const fs::file_status status = entry.status(status_error);
        if (status_error || !fs::is_regular_file(status)) continue;
        const fs::path& path = entry.path();
        const std::string extension = path.extension().string();
        if (extension != ".zs" && extension != ".z") continue;
        const std::string absolute = CompilationContext::source_module_key(path.string());
        if (imported.count(absolute)) continue;

        ast::Module* loaded = load_stdlib_module(resolver, absolute);
        if (!loaded) continue;
        const std::string import_path = "std/" + path.stem().string();
        for (Node* decl : loaded->exports) {
            if (!decl || decl->name.empty() || !is_type_export(decl) || in_scope.count(decl->name)) continue;
            boost::json::object entry = item(decl->name, get_symbol_kind(decl), decl->resolved_type, resolver);
            entry["autoImport"] = import_path;
            entry["autoImportStyle"] = "symbol";
            entry["data"] = ++counter;
            items.push_back(std::move(entry));
        }
    }
}

// The exports of the standard-library module `name`, offered after `name.`
// for a name that gave no members.
boost::json::array complete_auto_import_dot(CompilationContext& context, Resolver& resolver,
                                            const std::string& name) {
    boost::json::array items;
    const std::string path = (fs::path(context.get_stdlib_path("std")) / (name + ".zs")).string();
    if (!path_exists(path)) return items;
    ast::Module* loaded = load_stdlib_module(resolver, CompilationContext::source_module_key(path));
    if (!loaded) return items;
    const std::string import_path = "std/" + name;
    for (Node* decl : loaded->exports) {
        if (!decl || decl->name.empty()) continue;
        boost::json::object entry = item(decl->name, get_symbol_kind(decl), decl->resolved_type, resolver);
        entry["autoImport"] = import_path;
        entry["autoImportStyle"] = "module";
        items.push_back(std::move(entry));
    }
    return items;
}

}  // namespace

bool is_type_export(const Node* node) {
    return node && (node->type == NodeType::Primitive || node->type == NodeType::StructDecl ||
                    node->type == NodeType::EnumDecl);
}

boost::json::array build_completions(const ScanResult& result, Resolver& resolver, ScopeResolver& scopes,
                                     CompilationContext& context, ast::Module* module, std::string_view text) {
    if (result.construct_expr || result.construct_type) return complete_construct(result, resolver, scopes, text);
    if (!result.scope) return {};

    if (result.is_dot && result.dot_type) return complete_dot(result.dot_type, resolver);
    if (result.is_dot && result.dot_expr) {
        const Node* operand = dot_operand(result.dot_expr);
        boost::json::array items =
            complete_dot(chained(operand ? operand->resolved_type : nullptr, result.dot_expr->token), resolver);
        if (!items.empty()) return items;
        if (operand && operand->token && operand->token->type == TokenType::IDEN) {
            return complete_auto_import_dot(context, resolver, operand->token->str);
        }
        return items;
    }

    boost::json::array items;
    NameSet in_scope;
    int64_t counter = 0;
    auto add = [&](const std::string& name, const Node* decl) {
        in_scope.insert(name);
        boost::json::object entry = item(name, get_symbol_kind(decl), decl->resolved_type, resolver);
        entry["data"] = ++counter;
        items.push_back(std::move(entry));
    };
    for (Node* decl : scopes.get_all_symbols(result.scope)) {
        if (!decl) continue;
        if (decl->type != NodeType::ImportSymbol) {
            add(symbol_name(decl), decl);
            continue;
        }
        // An import item is known by the name it binds (`Square as Tile` by
        // `Tile`); a pattern (`area_*`) binds each export it matches.
        const ast::ImportSymbol* data = decl->data.import_symbol;
        if (!data->name) continue;
        const std::string written = symbol_text(data);
        if (written.find('*') == std::string::npos) {
            add(data->output_name(), decl);
            continue;
        }
        const ast::Module* from = data->import ? data->import->data.import_decl->resolved_module : nullptr;
        if (!from) continue;
        for (const Node* exported : from->exports) {
            if (exported && !exported->name.empty() && matches_pattern(exported->name, written)) {
                add(exported->name, exported);
            }
        }
    }
    collect_auto_import_completions(context, module, resolver, in_scope, items, counter);
    return items;
}

}  // namespace zk
