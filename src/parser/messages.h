/*
 * Holds the fixed wording of parse errors as compile-time C strings, so changing a text here
 * changes it for each user of the constant. Each `{}` is filled in order by the caller's
 * arguments, which makes the number and order of placeholders part of a constant's contract; a
 * text without any takes no arguments.
 */
#pragma once

// Message templates of the parser's diagnostics. They pass through the
// formatter, so a literal brace is written doubled.
namespace zk::parser_messages {

// The first placeholder is bare so that the argument can be a phrase or bring its own quotes: "an
// identifier" and "x" give: expected an identifier, got 'x'.
inline constexpr const char* EXPECTED_GOT = "expected {}, got '{}'";
inline constexpr const char* UNEXPECTED = "unexpected '{}'";
inline constexpr const char* UNEXPECTED_EOF = "unexpected end-of-file";
inline constexpr const char* REDECLARED = "'{}' redeclared";
// The offending name is not part of the text, so only the reported position tells which identifier
// is meant.
inline constexpr const char* RESERVED_NAME = "identifiers starting with '__' are reserved";
inline constexpr const char* NESTED_TOO_DEEPLY = "expression nested too deeply";

// Declarations, containers, imports and exports.
inline constexpr const char* REQUIRED_AFTER_OPTIONAL = "required parameter cannot follow optional parameter";
inline constexpr const char* UNEXPECTED_IN_STRUCT = "unexpected token in struct declaration: '{}'";
inline constexpr const char* UNEXPECTED_IN_ENUM = "unexpected token in enum declaration: '{}'";
inline constexpr const char* EXPECTED_COMMA_AFTER_TUPLE_TYPE = "expected ',' after tuple enum member type, got '{}'";
inline constexpr const char* EXPECTED_COMMA_AFTER_ENUM_MEMBER = "expected ',' after enum member, got '{}'";
inline constexpr const char* EXPECTED_STRUCT = "expected 'struct', got '{}'";
inline constexpr const char* INVALID_IMPORT_STAR = "invalid import syntax: expected 'as' or 'from' after '*'";
// The doubled brace prints as one, so the user reads '{' here; a single one would be taken as the
// start of a placeholder.
inline constexpr const char* EXPECTED_IMPORT_FORM =
    "expected identifier, '*', '{{', or module path in import declaration";
inline constexpr const char* EXPECTED_EXPORT_AFTER_IDEN =
    "expected '*' or 'from' after identifier in export declaration";
inline constexpr const char* EXPECTED_EXPORT_FORM = "expected '*' or '{{' in export declaration";

// Type expressions and expressions.
inline constexpr const char* EXPECTED_TYPE_IDENTIFIER = "expected type identifier, got '{}'";
inline constexpr const char* ARRAY_LENGTH_TOO_LARGE = "array length {} does not fit in 32 bits";
inline constexpr const char* EXPECTED_LIFETIME_PARAM = "expected lifetime parameter, got '{}'";
// The lone quote before `this` belongs to the lifetime's spelling and is not an unclosed
// quotation.
inline constexpr const char* RESERVED_THIS_LIFETIME = "'this is a reserved lifetime and cannot be declared";
inline constexpr const char* ONE_SPREAD_ONLY = "only one spread expression allowed";
inline constexpr const char* USE_BYTE_NOT_CHAR = "use 'byte' instead of 'char'; for a unicode character, use 'rune'";
// Parentheses have no special meaning to the formatter, so this one is written once.
inline constexpr const char* EXPECTED_TYPE_AFTER_DOT_PAREN = "expected 'type' after '.('";
inline constexpr const char* GLOBAL_VARIABLE =
    "global variables are not supported; use 'let' or 'const' for module-level declarations";
inline constexpr const char* MISSING_VAR_TYPE = "missing type declaration for variable '{}'";
inline constexpr const char* EXPECTED_DESTRUCTURE_PATTERN = "expected destructure pattern";
inline constexpr const char* EXPECTED_IF_OR_BLOCK = "expecting if statement or block";
// The leading "if" names the construct, as "switch" does in the next message; it does not open a
// condition.
inline constexpr const char* IF_VALUE =
    "if used as an expression must have an else and every branch must produce a value";
inline constexpr const char* SWITCH_VALUE = "switch used as an expression must have every case produce a value";
inline constexpr const char* SWITCH_PATTERN_CLAUSES =
    "switch destructure patterns cannot be combined with multiple clauses";

}  // namespace zk::parser_messages
