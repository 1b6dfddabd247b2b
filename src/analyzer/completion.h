#pragma once

#include <string_view>

#include <boost/json.hpp>

#include "analyzer/cursor_scan.h"
#include "ast/module.h"
#include "ast/node.h"

namespace zk {

class Resolver;
class ScopeResolver;
class CompilationContext;

// The completion items for a scanned cursor of `module`, whose source text is
// `text`. By what lies under the cursor: the fields a construct expression
// still lacks; the members (or enum variants) of what stands before a
// member-access dot, else the exports of the standard-library module named
// there; otherwise every name visible at the cursor, then the type
// declarations of standard-library modules the document does not import yet.
// Whatever cannot be found (a type, a struct, the standard library on disk)
// gives fewer items, never an error.
boost::json::array build_completions(const ScanResult& result, Resolver& resolver, ScopeResolver& scopes,
                                     CompilationContext& context, ast::Module* module, std::string_view text);

// Whether an export of a standard-library module is offered without a dot:
// primitive types, structs and enums only.
bool is_type_export(const ast::Node* node);

}  // namespace zk
