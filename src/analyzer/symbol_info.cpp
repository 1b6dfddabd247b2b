// Hover text and definition locations of the declaration under a cursor.
#include "analyzer/symbol_info.h"

#include <filesystem>
#include <system_error>

#include <fmt/core.h>

#include "resolver/resolver.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace {

std::string type_text(ZelType* type, Resolver& resolver) {
    return type ? resolver.format_type(type, true) : std::string("unknown");
}

// The type must be tested first, since the identifier record in data belongs only to Identifier
// nodes. The node must not be null.
bool is_this_identifier(const Node* node) {
    return node->type == NodeType::Identifier && node->data.identifier->kind == ast::IdentifierKind::This;
}

// Both numbers count from 0. Callers turn token columns, which count from 1, into characters;
// token lines are passed on as they are.
boost::json::object position(int64_t character, int64_t line) {
    boost::json::object at;
    at["character"] = character;
    at["line"] = line;
    return at;
}

}  // namespace

// Follows a single step and passes null through, so callers can hand over an unchecked pointer and
// test the result.
Node* imported_declaration(Node* node) {
    if (node && node->type == NodeType::ImportSymbol && node->data.import_symbol->resolved_decl) {
        return node->data.import_symbol->resolved_decl;
    }
    return node;
}

// The cast selects the overload above, which only reads the node; without it this function would
// call itself forever.
const Node* imported_declaration(const Node* node) { return imported_declaration(const_cast<Node*>(node)); }

// The result refers to a string held by the node or its alias, so it must not outlive them. The
// node must not be null, but the name may be empty.
const std::string& symbol_name(const Node* node) {
    if (node->type == NodeType::ImportDecl && node->name.empty() && node->data.import_decl->alias) {
        return node->data.import_decl->alias->str;
    }
    return node->name;
}

const char* get_symbol_kind(const Node* node) {
    // An import symbol would otherwise fall to the default case and read as an interface whatever
    // it names.
    node = imported_declaration(node);
    if (!node) return "interface";
    switch (node->type) {
        case NodeType::FnDef: return node->data.fn_def->fn_kind == ast::FnKind::Method ? "method" : "function";
        case NodeType::VarDecl: return node->data.var_decl->kind == ast::VarKind::Constant ? "constant" : "variable";
        case NodeType::StructDecl: return "struct";
        default: return "interface";
    }
}

// Types come from the resolved function type and names from the written prototype, paired by
// index. A parameter without a matching name shows its type alone, so two unnamed int parameters
// give "func(int, int)".
std::string format_fn_signature(Node* fn, Resolver& resolver) {
    ZelType* type = fn->resolved_type;
    if (!type) return "unknown";
    if (type->kind != TypeKind::Fn) return resolver.format_type(type, true);
    const ZelTypeFn* signature = type->data.fn;
    const Node* proto = fn->type == NodeType::FnDef ? fn->data.fn_def->fn_proto : nullptr;
    const array<Node*>* params =
        proto && proto->type == NodeType::FnProto ? &proto->data.fn_proto->params : nullptr;
    std::string text = "func(";
    const size_t count = signature->params.size();
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        if (signature->is_variadic && last) text += "...";
        const Node* param = params && i < params->size() ? (*params)[i] : nullptr;
        if (param && !param->name.empty()) {
            text += param->name;
            text += ": ";
        }
        ZelType* param_type = signature->params[i];
        if (signature->is_variadic && last) {
            // A variadic parameter reads as its element type.
            if (ZelType* elem = signature->get_variadic_elem_type()) param_type = elem;
        }
        text += type_text(param_type, resolver);
        if (!last) text += ", ";
    }
    text += ")";
    // Nothing is appended for a missing or void return type, so the text then ends at the
    // parenthesis.
    if (signature->return_type && signature->return_type->kind != TypeKind::Void) {
        text += " ";
        text += resolver.format_type(signature->return_type, true);
    }
    return text;
}

// The declaration must not be null. Because the import is followed first, name, kind and type all
// come from the declaration it resolved to.
std::string get_symbol_info(Node* decl, Resolver& resolver) {
    decl = imported_declaration(decl);
    if (is_this_identifier(decl)) return fmt::format("(variable) this: {}", type_text(decl->resolved_type, resolver));
    // One branch is a temporary, so the conditional yields a new string in either case, and
    // binding it to the reference keeps it alive to the end of the function.
    const std::string& name = symbol_name(decl).empty() ? std::string("<anonymous>") : symbol_name(decl);
    const std::string type =
        decl->type == NodeType::FnDef ? format_fn_signature(decl, resolver) : type_text(decl->resolved_type, resolver);
    return fmt::format("({}) {}: {}", get_symbol_kind(decl), name, type);
}

std::string file_uri(std::string_view path) {
    std::string absolute(path);
    std::error_code ec;
    // With the error code the call reports failure there instead of throwing a filesystem error,
    // and the path is then encoded as it was given.
    std::filesystem::path made = std::filesystem::absolute(std::filesystem::path(absolute), ec);
    if (!ec) absolute = made.string();
    std::string uri = "file://";
    if (absolute.empty() || absolute.front() != '/') uri += '/';
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : absolute) {
        // A plain char may be negative for bytes from 0x80 up, and its shifted value would then
        // index outside kHex. As unsigned, 0xC3 splits into 12 and 3 and gives "%C3".
        const auto byte = static_cast<unsigned char>(ch);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

boost::json::object build_definition(const ScanResult& result) {
    const Node* decl = result.decl;
    if (!decl) return {};
    // `this` is declared nowhere in the text: there is no place to go to.
    if (is_this_identifier(decl)) return {};
    // The start token, when set, marks where the whole declaration begins; the node's own token
    // stands in for it.
    const Token* first = decl->start_token ? decl->start_token : decl->token;
    if (!first || !decl->module) return {};
    boost::json::object range;
    range["start"] = position(first->pos.col - 1, first->pos.line);
    // The range ends just past the first character of the last token (a
    // closing brace); without a last token, at the start of the next line.
    range["end"] = decl->end_token ? position(decl->end_token->pos.col, decl->end_token->pos.line)
                                   : position(0, first->pos.line + 1);
    boost::json::object definition;
    definition["targetUri"] = file_uri(decl->module->full_path());
    // Both keys hold the same range. The copy has to come before the move, which empties the
    // object.
    definition["targetSelectionRange"] = range;
    definition["targetRange"] = std::move(range);
    return definition;
}

}  // namespace zk
