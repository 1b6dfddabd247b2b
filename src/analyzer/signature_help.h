#pragma once

#include <boost/json.hpp>

#include "analyzer/cursor_scan.h"
#include "ast/node.h"

namespace zk {

class Resolver;

// The function a call names: the declaration of an identifier callee, or the
// declaration a member-access callee resolved to; null for any other callee
// (a lambda value, a call result).
ast::Node* get_fn_decl_from_call(const ast::Node* call);

// The signature of the call around the cursor: {"signatures": [{"label",
// "parameters"}], "activeSignature": 0, "activeParameter": n}. The label
// reads `name(a: int, ...rest: string) int`; each parameter's range is the
// [start, end) of its text in the label, in UTF-8 bytes. The empty object
// when there is no call or its callee is not a named function.
boost::json::object build_signature_help(const ScanResult& result, Resolver& resolver);

// The same for the constructor of the struct a construct expression around
// the cursor builds: `Point{x: int, y: int}`, the argument counted among the
// positional values. The empty object when the struct has no constructor.
boost::json::object build_construct_signature_help(const ScanResult& result, Resolver& resolver);

}  // namespace zk
