#pragma once

#include <string>
#include <string_view>

#include <boost/json.hpp>

#include "analyzer/cursor_scan.h"
#include "ast/node.h"

namespace zk {

class Resolver;

// The declaration an imported name stands for: an import symbol's resolved
// declaration; every other node (an import that did not resolve among them)
// is itself.
ast::Node* imported_declaration(ast::Node* node);
const ast::Node* imported_declaration(const ast::Node* node);

// The name a declaration is known by in its scope: a module imported as a
// whole (`import "std/reflect" as reflect`) by its alias.
const std::string& symbol_name(const ast::Node* node);

// The kind word of a declaration as the editor shows it: "method",
// "function", "constant", "variable", "struct", or "interface" for every
// other kind (parameters among them). An imported name has the kind of its
// declaration.
const char* get_symbol_kind(const ast::Node* node);

// The hover text of a declaration: "(kind) name: type". A function's type is
// its signature; a missing name reads "<anonymous>", a missing type
// "unknown".
std::string get_symbol_info(ast::Node* decl, Resolver& resolver);

// A function's signature: "func(a: int, ...rest: string) int", without the
// return type when the function returns nothing.
std::string format_fn_signature(ast::Node* fn, Resolver& resolver);

// The file URI of a path: absolute, every byte outside
// `A-Z a-z 0-9 - . _ ~ /` percent-encoded.
std::string file_uri(std::string_view path);

// Where the scanned declaration is: {"targetUri", "targetSelectionRange",
// "targetRange"}, or the empty object when there is nothing to show.
boost::json::object build_definition(const ScanResult& result);

}  // namespace zk
