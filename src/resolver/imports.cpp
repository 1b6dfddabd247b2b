// Module loading and the import / export cases, plus the small evaluations
// that read syntax without checking it: the dotted text of attribute terms,
// compile-time constants and the sigil / system type mappings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "context/compilation_context.h"
#include "errors/messages.h"
#include "resolver/imports.h"
#include "resolver/resolver.h"
#include "util/io.h"
#include "util/panic.h"
#include "util/pattern.h"

namespace zk {

namespace {

ast::Module* scope_module(ResolveScope& scope, ast::Module* fallback) {
    return scope.module ? scope.module : fallback;
}

void add_import_once(ast::Module* importer, ast::Module* module) {
    if (!importer) return;
    for (ast::Module* known : importer->imports) {
        if (known == module) return;
    }
    importer->imports.add(module);
}

bool has_wildcard(std::string_view name) { return name.find('*') != std::string_view::npos; }

}  // namespace

std::string symbol_text(const ast::ImportSymbol* symbol) {
    std::string name = symbol->name->get_name();
    if (name.empty()) name = symbol->name->str;
    return name;
}

// ---- Module loading ----------------------------------------------------------------

ast::Module* Resolver::load_module_file(const std::string& entry_path, const std::string& package_id_path,
                                        ast::Module* importer, ast::Node* import) {
    Context* cc = m_ctx->allocator;
    if (ast::Module* known = cc->find_loaded_module(entry_path)) return known;

    // Each level of loading holds the importer's resolution on the stack
    // while the imported file is processed and resolved.
    if (cc->module_load_depth() >= kMaxModuleLoadDepth) {
        if (import) error(import, errors::IMPORTS_TOO_DEEP);
        return nullptr;
    }
    std::string text;
    int error_number = 0;
    const io::ReadStatus read = io::read_regular_file(entry_path, text, &error_number);
    if (read != io::ReadStatus::ok) {
        if (!import) return nullptr;
        const ast::ImportDecl* decl = import->data.import_decl;
        const std::string written = decl->path ? decl->path->str : std::string();
        switch (read) {
            case io::ReadStatus::not_regular:
                error(import, errors::MODULE_NOT_REGULAR_FILE, written);
                break;
            case io::ReadStatus::too_large:
                error(import, errors::MODULE_TOO_LARGE, written);
                break;
            case io::ReadStatus::ok:
            case io::ReadStatus::cannot_open:
                error(import, errors::MODULE_UNREADABLE, written, std::generic_category().message(error_number));
                break;
        }
        return nullptr;
    }

    // The runtime imports before its own declarations are builtins; the
    // exports it has so far must be visible to what it imports.
    if (importer && importer->package && importer->package->kind == ast::PackageKind::BUILTIN) {
        context_init_builtins(importer);
    }
    io::Buffer buffer = io::Buffer::from_string(std::move(text));
    return cc->load_module(package_id_path, &buffer, entry_path);
}

ast::Module* Resolver::load_module(const std::string& path, ResolveScope& scope) {
    ast::Module* importer = scope.module;
    const std::string base = importer ? importer->path : std::string();
    std::optional<ModulePathInfo> info = m_ctx->allocator->find_module_path(path, base);
    if (!info || info->entry_path.empty()) return nullptr;
    return load_module_file(info->entry_path, info->package_id_path, importer);
}

ast::Module* Resolver::load_and_import_module(const std::string& path, ResolveScope& scope) {
    ast::Module* module = load_module(path, scope);
    if (module) add_import_once(scope.module, module);
    return module;
}

ast::Node* Resolver::get_reflect_type_decl(ResolveScope& scope) {
    ast::Module* module = load_and_import_module("std/reflect", scope);
    if (!module || !module->scope || !module->root) return nullptr;
    for (ast::Node* decl : module->root->data.root->top_level_decls) {
        if (decl->type != ast::NodeType::StructDecl || decl->name != "Type") continue;
        const ast::DeclSpec* spec = decl->data.struct_decl->decl_spec;
        if (spec && spec->is_exported()) return decl;
    }
    return nullptr;
}

// ---- Import and export cases -------------------------------------------------------

ZelType* Resolver::case_import_decl(ast::Node* node, ResolveScope& scope, uint32_t) {
    Context* cc = m_ctx->allocator;
    ast::ImportDecl* decl = node->data.import_decl;
    ast::Module* current = scope_module(scope, m_module);
    // Without a path written as a string the parser has reported the
    // declaration; the token in its place (the keyword, the end of input)
    // names no module to look for.
    if (!decl->path || decl->path->type != TokenType::STRING) return create_type(TypeKind::Unknown);
    const std::string path = decl->path->str;

    // A declaration that cannot be imported is reported once: its type is
    // then unknown, which every later use of its names takes silently.
    ast::Module* module = nullptr;
    if (current) {
        module = cc->find_registered_module(current->id_path + "." + path);
    }
    if (!module) module = cc->find_registered_module(path);
    if (!module) {
        auto [package_id, module_part] = CompilationContext::parse_import_path(path);
        if (package_id != "std" && !module_part.empty() && !is_relative_path(path)) {
            error(node, errors::MODULE_INSIDE_PACKAGE, path, package_id);
            return create_type(TypeKind::Unknown);
        }
        std::optional<ModulePathInfo> info = cc->find_module_path(path, current ? current->path : std::string());
        if (!info) {
            error(node, errors::MODULE_NOT_FOUND, path);
            return create_type(TypeKind::Unknown);
        }
        if (info->entry_path.empty()) {
            error(node, errors::MODULE_WITHOUT_INDEX, path);
            return create_type(TypeKind::Unknown);
        }
        module = load_module_file(info->entry_path, info->package_id_path, current, node);
        if (!module) return create_type(TypeKind::Unknown);
    }

    decl->resolved_module = module;
    ZelType* module_type = create_type(TypeKind::Module);
    module_type->name = "Module:" + module->full_path();
    Scope* names = m_ctx->allocator->create_scope(nullptr);
    module_type->data.module.scope = names;
    // The type is the node's before its symbols are looked at, so a symbol
    // that leads back to this declaration finds it done.
    node->resolved_type = module_type;

    const bool is_export = node->type == ast::NodeType::ExportDecl;
    if (!is_export) {
        if (current) current->imports.add(module);
        if (decl->alias) {
            for (ast::Node* exported : module->exports) names->put(exported->name, exported);
        } else if (decl->match_all) {
            if (current && current->import_scope) {
                for (ast::Node* exported : module->exports) current->import_scope->put(exported->name, exported);
            }
        } else {
            for (ast::Node* symbol : decl->symbols) {
                resolve(symbol, scope, 0);
                ast::ImportSymbol* data = symbol->data.import_symbol;
                if (!data->resolved_decl) continue;
                const std::string name = symbol_text(data);
                if (!has_wildcard(name)) {
                    names->put(data->output_name(), data->resolved_decl);
                    continue;
                }
                for (ast::Node* exported : module->exports) {
                    if (matches_pattern(exported->name, name)) names->put(exported->name, exported);
                }
            }
        }
        return module_type;
    }

    // A re-export: the module is not an import of the current one.
    auto re_export = [&](const std::string& name, ast::Node* target) {
        if (!current) return;
        current->exports.add(target);
        if (current->import_scope) current->import_scope->put(name, target);
    };
    if (decl->match_all) {
        for (ast::Node* exported : module->exports) re_export(exported->name, exported);
    } else if (decl->alias) {
        for (ast::Node* exported : module->exports) names->put(exported->name, exported);
        if (current) current->exports.add(node);
    } else {
        for (ast::Node* symbol : decl->symbols) {
            resolve(symbol, scope, 0);
            ast::ImportSymbol* data = symbol->data.import_symbol;
            if (!data->resolved_decl) continue;
            const std::string name = symbol_text(data);
            if (!has_wildcard(name)) {
                re_export(data->output_name(), data->resolved_decl);
                continue;
            }
            for (ast::Node* exported : module->exports) {
                if (matches_pattern(exported->name, name)) re_export(exported->name, exported);
            }
        }
    }
    return module_type;
}

ZelType* Resolver::case_import_symbol(ast::Node* node, ResolveScope&, uint32_t) {
    ast::ImportSymbol* data = node->data.import_symbol;
    ast::Node* import = data->import;
    ast::Module* module = import ? import->data.import_decl->resolved_module : nullptr;
    // The declaration's own case has reported a module that was not found.
    if (!module || !data->name) return nullptr;

    const std::string name = symbol_text(data);
    ast::Node* found = nullptr;
    if (has_wildcard(name)) {
        for (ast::Node* exported : module->exports) {
            if (matches_pattern(exported->name, name)) {
                found = exported;
                break;
            }
        }
    } else {
        for (ast::Node* exported : module->exports) {
            if (exported->name == name) {
                found = exported;
                break;
            }
        }
        if (!found && module->import_scope) found = module->import_scope->find_one(name, false);
    }
    if (!found) {
        // The module is named by its path: the directory that holds its file,
        // or "<virtual:name>" for a module built from C headers.
        error(node, errors::SYMBOL_NOT_FOUND, name, module->path);
        return create_type(TypeKind::Unknown);
    }
    data->resolved_decl = found;
    return found->resolved_type;
}

// ---- Attribute terms ---------------------------------------------------------------

std::string Resolver::resolve_term_string(ast::Node* term) {
    // Member chains are walked in a loop: a chain is as long as the user
    // types it, and the text is built once from the innermost name outward.
    array<const ast::DotExpr*> chain;
    ast::Node* base = term;
    while (base && base->type == ast::NodeType::DotExpr) {
        const ast::DotExpr* dot = base->data.dot_expr;
        chain.add(dot);
        base = dot->resolved_expr ? dot->resolved_expr : dot->expr;
    }
    std::string text;
    if (base && base->type == ast::NodeType::Identifier) {
        text = !base->name.empty() || !base->token ? base->name : base->token->get_name();
    }
    // Any other innermost node has no text of its own: a chain on it starts
    // with the dot.
    for (size_t i = chain.size(); i-- > 0;) {
        text += '.';
        if (chain[i]->field) text += chain[i]->field->get_name();
    }
    return text;
}

// ---- Compile-time constants --------------------------------------------------------
// Folding runs on values users write, so it must not have undefined
// behaviour: integer arithmetic goes through uint64_t (two's-complement
// wrap-around) and a shift amount is taken modulo 64, negative ones too.
// Only integer operands fold; a double or a string operand of an operator
// gives no value, except that unary minus negates a double.

std::optional<ast::ConstValue> Resolver::resolve_constant_value(ast::Node* expr) {
    using ast::NodeType;
    if (!expr) return std::nullopt;
    switch (expr->type) {
        case NodeType::LiteralExpr: {
            const Token* token = expr->token;
            if (!token) return std::nullopt;
            switch (token->type) {
                case TokenType::KW_UNDEFINED:
                case TokenType::KW_ZEROINIT:
                case TokenType::NULLP:
                    return ast::ConstValue{int64_t{0}};
                case TokenType::BOOL:
                    return ast::ConstValue{int64_t{token->val.b ? 1 : 0}};
                case TokenType::INT:
                case TokenType::CHAR:
                    return ast::ConstValue{token->val.i};
                case TokenType::FLOAT:
                    return ast::ConstValue{token->val.d};
                case TokenType::STRING:
                case TokenType::C_STRING:
                    return ast::ConstValue{token->str};
                default:
                    return std::nullopt;
            }
        }
        case NodeType::VarDecl: {
            const ast::VarDecl* var = expr->data.var_decl;
            if (var->kind != ast::VarKind::Constant) return std::nullopt;
            return var->resolved_value;
        }
        case NodeType::Identifier:
            return resolve_constant_value(expr->data.identifier->decl);
        case NodeType::ParenExpr:
            return resolve_constant_value(expr->data.child_expr);
        case NodeType::DotExpr:
            return resolve_constant_value(expr->data.dot_expr->resolved_decl);
        case NodeType::EnumVariant:
            return ast::ConstValue{expr->data.enum_variant->resolved_value};
        case NodeType::BinOpExpr: {
            const ast::BinOpExpr* bin = expr->data.bin_op_expr;
            std::optional<ast::ConstValue> left = resolve_constant_value(bin->op1);
            if (!left) return std::nullopt;
            std::optional<ast::ConstValue> right = resolve_constant_value(bin->op2);
            if (!right) return std::nullopt;
            const int64_t* l = std::get_if<int64_t>(&*left);
            const int64_t* r = std::get_if<int64_t>(&*right);
            if (!l || !r) return std::nullopt;
            const uint64_t ul = static_cast<uint64_t>(*l);
            const uint64_t ur = static_cast<uint64_t>(*r);
            switch (bin->op_type) {
                case TokenType::SUB:
                    return ast::ConstValue{static_cast<int64_t>(ul - ur)};
                case TokenType::ADD:
                    return ast::ConstValue{static_cast<int64_t>(ul + ur)};
                case TokenType::LSHIFT:
                    return ast::ConstValue{static_cast<int64_t>(ul << (ur & 63u))};
                default:
                    return std::nullopt;
            }
        }
        case NodeType::UnaryOpExpr: {
            const ast::UnaryOpExpr* unary = expr->data.unary_op_expr;
            if (unary->op_type != TokenType::SUB && unary->op_type != TokenType::ADD) return std::nullopt;
            std::optional<ast::ConstValue> value = resolve_constant_value(unary->op1);
            if (!value || unary->op_type == TokenType::ADD) return value;
            if (const int64_t* i = std::get_if<int64_t>(&*value)) {
                return ast::ConstValue{static_cast<int64_t>(uint64_t{0} - static_cast<uint64_t>(*i))};
            }
            if (const double* d = std::get_if<double>(&*value)) return ast::ConstValue{-*d};
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// ---- Kind mappings -----------------------------------------------------------------

TypeKind Resolver::get_sigil_type_kind(ast::SigilKind sigil) {
    switch (sigil) {
        case ast::SigilKind::Pointer: return TypeKind::Pointer;
        case ast::SigilKind::Reference: return TypeKind::Reference;
        case ast::SigilKind::Optional: return TypeKind::Optional;
        case ast::SigilKind::MutRef: return TypeKind::MutRef;
        case ast::SigilKind::Move: return TypeKind::MoveRef;
        default: panic("unreachable");
    }
}

ZelType* Resolver::get_system_type(TypeKind kind) {
    const SystemTypes& types = m_ctx->system_types;
    switch (kind) {
        case TypeKind::Void: return types.void_;
        case TypeKind::Int: return types.int64;
        case TypeKind::Float: return types.float64;
        case TypeKind::Bool: return types.bool_;
        case TypeKind::Byte: return types.byte_;
        case TypeKind::Rune: return types.rune_;
        case TypeKind::String: return types.string;
        case TypeKind::Array: return types.array;
        case TypeKind::Span: return types.span;
        case TypeKind::Optional: return types.optional;
        default: panic("unhandled");
    }
}

}  // namespace zk
