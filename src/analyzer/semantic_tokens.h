#pragma once

#include <cstdint>

#include "ast/module.h"
#include "util/cached_text.h"

namespace zk {

// The legend of the semantic-token answer. The editor side announces the same
// numbering, so the values never change; types 9 to 12 are part of the
// legend but no token is given them.
enum SemanticTokenType : int64_t {
    ST_Namespace = 0,
    ST_Type = 1,
    ST_Function = 2,
    ST_Method = 3,
    ST_Variable = 4,
    ST_Parameter = 5,
    ST_Property = 6,
    ST_EnumMember = 7,
    ST_Keyword = 8,
    ST_Number = 9,
    ST_String = 10,
    ST_Operator = 11,
    ST_Decorator = 12,
    ST_Modifier = 13,
};

// Modifier bits; a token's modifiers are their sum.
enum SemanticTokenModifier : int64_t {
    SM_Declaration = 1,
    SM_Readonly = 2,
    SM_Static = 4,
    SM_Async = 8,
};

// The colouring of a module as the JSON text of one flat array: five integers
// per classified token of its token list, in source order (line from 0,
// column from 0 in code points, length, token type, modifier bits). Keywords
// are classified by their kind, identifiers by the node they produced or
// name; every other token, and an identifier with no such node, is left out.
// Without a module, or for a module without tokens (a lexical error), the
// array is empty. The text is written straight into memory that the thread
// keeps for its next request: a long document has hundreds of thousands of
// integers, too many to build as JSON values one by one.
CachedText semantic_tokens(const ast::Module* module);

}  // namespace zk
