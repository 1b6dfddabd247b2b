/*
 * Turns one macro list of names and texts into string constants in zk::errors. ZK_MESSAGES applies
 * whatever macro it is given to each entry in turn; the end of the header passes one that defines
 * a constant, and those constants are what callers use. The list is a single macro spread over
 * many source lines, so each line of it but the last needs its trailing backslash. Comments inside
 * it must take the block form, because a line comment would swallow all the entries joined on
 * after it.
 */
#pragma once

// Every message and note template of the engine's diagnostics, in one list:
// X(NAME, text). Call sites report through the name (`errors::NAME`) and never
// spell message text inline, so a text is changed in one place and two checks
// cannot word one fault differently by accident.
//
// Templates pass through the formatter, so a literal brace is written doubled;
// a template handed on as it is (a note without arguments) holds no brace.
// This header includes nothing, so that every folder may report through it.

#define ZK_MESSAGES(X)                                                                                                 \
    /* Lexer. */                                                                                                       \
    X(UNEXPECTED_CHARACTER, "unexpected character '{}'")                                                               \
    X(UNEXPECTED_NON_ASCII, "unexpected non-ASCII character outside of string or character literal")                   \
    X(EOF_IN_COMMENT, "eof in comment")                                                                                \
    X(MALFORMED_HEX, "malformed hex constant")                                                                         \
    X(MALFORMED_EXPONENT, "malformed floating point constant exponent")                                                \
    X(INVALID_LITERAL_OPERATOR, "invalid numeric literal operator '{}'")                                               \
    X(INVALID_OCTAL_DIGIT, "invalid digit '{}' in octal constant")                                                     \
    X(INVALID_BINARY_DIGIT, "invalid digit '{}' in binary constant")                                                   \
    X(INT_TOO_LARGE, "integer constant {} is too large")                                                               \
    X(FLOAT_TOO_LARGE, "floating point constant {} is too large")                                                      \
    X(EOF_IN_STRING, "eof in string")                                                                                  \
    X(NEWLINE_IN_STRING, "newline in string")                                                                          \
    X(UNKNOWN_ESCAPE, "unknown escape sequence: {}")                                                                   \
    X(UNKNOWN_CHAR_ESCAPE, "unknown escape sequence: \\{}")                                                            \
    X(NON_OCTAL_ESCAPE, "non-octal character in escape sequence: '{}'")                                                \
    X(OCTAL_ESCAPE_TOO_LARGE, "octal escape value > 255: {}")                                                          \
    X(NON_HEX_ESCAPE, "non-hex character in escape sequence: '{}'")                                                    \
    X(INVALID_ESCAPE_CODE_POINT, "invalid Unicode code point in escape sequence: {:#x}")                               \
    X(EMPTY_CHAR_LITERAL, "empty character literal")                                                                   \
    X(MISSING_CLOSING_QUOTE, "missing closing '")                                                                      \
    X(INVALID_UTF8_START, "invalid UTF-8 start byte: {:#x}")                                                           \
    X(INVALID_UTF8_CONTINUATION, "invalid UTF-8 continuation byte")                                                    \
    X(INVALID_CODE_POINT, "invalid Unicode codepoint: {:#x}")                                                          \
    X(OVERLONG_UTF8, "overlong UTF-8 encoding for codepoint: {:#x}")                                                   \
                                                                                                                       \
    /* Parser. */                                                                                                      \
    X(EXPECTED_GOT, "expected {}, got '{}'")                                                                           \
    X(UNEXPECTED, "unexpected '{}'")                                                                                   \
    X(UNEXPECTED_EOF, "unexpected end-of-file")                                                                        \
    X(REDECLARED, "'{}' redeclared")                                                                                   \
    X(RESERVED_NAME, "identifiers starting with '__' are reserved")                                                    \
    X(NESTED_TOO_DEEPLY, "expression nested too deeply")                                                               \
                                                                                                                       \
    /* Declarations, containers, imports and exports. */                                                               \
    X(REQUIRED_AFTER_OPTIONAL, "required parameter cannot follow optional parameter")                                  \
    X(UNEXPECTED_IN_STRUCT, "unexpected token in struct declaration: '{}'")                                            \
    X(UNEXPECTED_IN_ENUM, "unexpected token in enum declaration: '{}'")                                                \
    X(EXPECTED_COMMA_AFTER_TUPLE_TYPE, "expected ',' after tuple enum member type, got '{}'")                          \
    X(EXPECTED_COMMA_AFTER_ENUM_MEMBER, "expected ',' after enum member, got '{}'")                                    \
    X(EXPECTED_STRUCT, "expected 'struct', got '{}'")                                                                  \
    X(INVALID_IMPORT_STAR, "invalid import syntax: expected 'as' or 'from' after '*'")                                 \
    X(EXPECTED_IMPORT_FORM, "expected identifier, '*', '{{', or module path in import declaration")                    \
    X(EXPECTED_EXPORT_AFTER_IDEN, "expected '*' or 'from' after identifier in export declaration")                     \
    X(EXPECTED_EXPORT_FORM, "expected '*' or '{{' in export declaration")                                              \
                                                                                                                       \
    /* Type expressions and expressions. */                                                                            \
    X(EXPECTED_TYPE_IDENTIFIER, "expected type identifier, got '{}'")                                                  \
    X(ARRAY_LENGTH_TOO_LARGE, "array length {} does not fit in 32 bits")                                               \
    X(EXPECTED_LIFETIME_PARAM, "expected lifetime parameter, got '{}'")                                                \
    X(RESERVED_THIS_LIFETIME, "'this is a reserved lifetime and cannot be declared")                                   \
    X(ONE_SPREAD_ONLY, "only one spread expression allowed")                                                           \
    X(USE_BYTE_NOT_CHAR, "use 'byte' instead of 'char'; for a unicode character, use 'rune'")                          \
    X(EXPECTED_TYPE_AFTER_DOT_PAREN, "expected 'type' after '.('")                                                     \
    X(GLOBAL_VARIABLE, "global variables are not supported; use 'let' or 'const' for module-level declarations")       \
    X(MISSING_VAR_TYPE, "missing type declaration for variable '{}'")                                                  \
    X(EXPECTED_DESTRUCTURE_PATTERN, "expected destructure pattern")                                                    \
    X(EXPECTED_IF_OR_BLOCK, "expecting if statement or block")                                                         \
    X(IF_VALUE, "if used as an expression must have an else and every branch must produce a value")                    \
    X(SWITCH_VALUE, "switch used as an expression must have every case produce a value")                               \
    X(SWITCH_PATTERN_CLAUSES, "switch destructure patterns cannot be combined with multiple clauses")                  \
                                                                                                                       \
    /* Generic instantiation. */                                                                                       \
    X(GENERIC_DEPTH_EXCEEDED,                                                                                          \
      "generic type '{}' exceeds maximum nesting depth ({}); this likely indicates infinite type expansion")           \
    X(GENERIC_NESTS_TOO_DEEPLY, "generic instantiation of '{}' nests too deeply")                                      \
    X(TOO_MANY_GENERIC_INSTANCES, "generic instantiation of '{}' makes too many instances")                            \
    X(MISSING_TYPE_ARGUMENTS, "type arguments are required for generic type '{}'")                                     \
    X(UNKNOWN_TYPE_PARAMETER, "unknown type parameter '{}'")                                                           \
                                                                                                                       \
    /* Interfaces, traits and struct members. */                                                                       \
    X(INTERFACE_METHOD_NOT_IMPLEMENTED, "interface method '{}' has not been implemented")                              \
    X(INTERFACE_MEMBER_MISMATCH, "member '{}' does not match definition from interface of {}")                         \
    X(MOVE_REF_FIELD, "'&move' references cannot be used as struct fields; use Box<T> instead")                        \
    X(INVALID_ATTRIBUTE_TERM, "invalid attribute term '{}'")                                                           \
    X(INVALID_EMBED, "invalid embed, can only embed an interface or struct")                                           \
    X(CANNOT_EMBED, "cannot embed '{}' into '{}'")                                                                     \
    X(NOT_AN_INTERFACE_IN_IMPLEMENT_LIST, "cannot use non-interface type '{}' in struct implement list")               \
                                                                                                                       \
    /* Struct declarations: unions, constructors, copies and destructors. */                                           \
    X(UNION_NOT_ALLOWED, "'union' types are not allowed in safe mode")                                                 \
    X(FIELD_NOT_INITIALIZED, "field '{}' of type '{}' has not been initialized")                                       \
    X(FIELD_NOT_INITIALIZED_IN_COPY, "field '{}' of type '{}' has not been initialized in copy()")                     \
    X(DESTRUCTOR_WITHOUT_COPY,                                                                                         \
      "struct '{}' defines 'func delete()' but does not implement 'ops.Copy'; types with custom destructors must "     \
      "define copy semantics")                                                                                         \
                                                                                                                       \
    /* Member access. */                                                                                               \
    X(MEMBER_NOT_FOUND, "member '{}' not found for type {}")                                                           \
    X(OPTIONAL_CHAIN_NEEDS_OPTIONAL, "optional chaining (?.) requires optional type, got {}")                          \
    X(TRAIT_METHOD_AS_VALUE, "trait method '{}' on generic type {} must be called, not used as a value")               \
    X(RAW_POINTER_MEMBER_OUTSIDE_UNSAFE, "raw pointer member access requires unsafe block")                            \
    X(NOT_CALLABLE_VIA_DOT, "'{}' cannot be called via dot syntax")                                                    \
    X(IMMUTABLE_REFERENCE, "immutable reference {} cannot be modified")                                                \
    X(MUTATING_METHOD_ON_IMMUTABLE, "cannot access mutating method '{}' on immutable reference {}")                    \
    X(MUTATING_METHOD_ON_IMMUTABLE_QUOTED, "cannot access mutating method '{}' on immutable reference '{}'")           \
    X(PROTECTED_NOT_WRITABLE, "protected member '{}' is not writable in this scope")                                   \
    X(PRIVATE_NOT_ACCESSIBLE, "private member '{}' is not accessible from this scope")                                 \
                                                                                                                       \
    /* Conversions. */                                                                                                 \
    X(CANNOT_CONVERT, "cannot convert from {} to {}")                                                                  \
    X(NEEDS_EXPLICIT_CAST, "conversion from {} to {} requires an explicit cast")                                       \
    X(NEGATIVE_TO_UNSIGNED, "cannot convert negative literal to unsigned type {}")                                     \
    X(LITERAL_DOES_NOT_FIT, "literal {} does not fit in {}")                                                           \
                                                                                                                       \
    /* Functions and parameters. */                                                                                    \
    X(STATIC_CONSTRUCTOR, "static 'new' is not allowed; use 'func new' for constructors")                              \
    X(ONLY_WITH_BODY, "'{}' is only applicable for functions with a body")                                             \
    X(MUT_ON_NON_METHOD, "'mut' can only be applied to instance methods that mutate 'this'")                           \
    X(UNKNOWN_LIFETIME, "unknown lifetime '{}'")                                                                       \
    X(ASYNC_NEEDS_PROMISE, "async function must return Promise<T>")                                                    \
    X(VARIADIC_NOT_LAST, "cannot use ... with non-final parameter '{}'")                                               \
    X(MISSING_PARAM_TYPE, "missing type annotation for parameter '{}'")                                                \
                                                                                                                       \
    /* Variables. */                                                                                                   \
    X(INTERFACE_BY_VALUE, "interface type '{}' cannot be used directly; use '&{}' instead")                            \
    X(FIELD_NEEDS_TYPE, "struct field '{}' must have an explicit type")                                                \
    X(VAR_TYPE_UNRESOLVED, "failed to resolve variable type")                                                          \
    X(VOID_VARIABLE, "cannot declare variable of type {}")                                                             \
    X(VAR_NEEDS_INITIALIZER, "variable '{}' must be initialized at declaration")                                       \
    X(CONST_NOT_CONSTANT, "const '{}' cannot be evaluated at compile time; use 'let' for runtime-initialized values")  \
                                                                                                                       \
    /* Names. */                                                                                                       \
    X(THIS_OUTSIDE_METHOD, "'this' keyword can only be used in a method scope")                                        \
    X(THIS_IN_STATIC_METHOD, "'this' cannot be used in static methods; use 'This' for the type instead")               \
    X(UNDECLARED_IDENTIFIER, "undeclared identifier '{}'")                                                             \
    X(USED_BEFORE_INITIALIZED, "variable '{}' used before initialized")                                                \
    X(USED_AFTER, "'{}' used after {}")                                                                                \
                                                                                                                       \
    /* Blocks and control flow. */                                                                                     \
    X(UNSAFE_IN_MANAGED_MODE, "'unsafe' blocks are not allowed in managed mode")                                       \
    X(RETURN_FROM_NEVER, "cannot return from a function with return type 'never'")                                     \
    X(IF_LET_NOT_OPTIONAL, "if let/var requires an optional expression, got '{}'")                                     \
    X(IF_LET_NOT_ENUM, "if let enum pattern requires an enum expression, got '{}'")                                    \
    X(IF_LET_NOT_VARIANT, "if let enum pattern requires an enum variant clause")                                       \
    X(IF_LET_FOREIGN_VARIANT, "enum variant '{}' does not belong to '{}'")                                             \
    X(IF_LET_NEEDS_DESTRUCTURE, "if let enum pattern currently requires destructuring syntax")                         \
    X(IF_BRANCH_VALUES, "if expression branches must both produce values or both be void, got '{}' and '{}'")          \
    X(FOR_EXPR_NOT_ITERABLE, "for expression must be an iterable, got {}")                                             \
    X(CANNOT_INDEX, "cannot perform index operation on type {}")                                                       \
    X(STMT_NOT_WITHIN_LOOP, "{} statement not within a loop")                                                          \
                                                                                                                       \
    /* Calls. */                                                                                                       \
    X(CALL_NON_FUNCTION, "cannot call non-function value")                                                             \
    X(UNSAFE_CALL_IN_SAFE_MODE, "call to unsafe function '{}' is not allowed in safe mode")                            \
    X(ARGUMENT_COUNT, "wrong number of arguments for function call, expected {}, got {}")                              \
    X(ARGUMENT_COUNT_RANGE, "wrong number of arguments: expected {} to {}, got {}")                                    \
    X(ARGUMENT_COUNT_AT_LEAST, "wrong number of arguments: expected at least {}, got {}")                              \
    X(TYPE_ARGUMENT_COUNT, "Wrong number of type parameters: expected {}, got {}")                                     \
    X(CANNOT_COPY, "type '{}' cannot be copied (implements ops.NoCopy)")                                               \
    X(GENERIC_NEEDS_TYPE_ARGUMENTS, "Generic function call requires explicit type parameters")                         \
    X(TYPE_INFERENCE_FAILED, "Failed to infer type parameters for generic function call")                              \
    X(TYPE_PARAMETER_NOT_INFERRED, "Could not infer type parameter")                                                   \
    X(TRAIT_BOUND_NOT_MET, "Type '{}' does not satisfy trait bound '{}'")                                              \
    X(PACK_EXPANSION_NOT_SEQUENCE, "pack expansion can only be used on variadic parameters (Array<T> or &[T])")        \
    X(REFLECT_VALUE_MUT_NEEDS_MUT_REF, "reflect.value_mut expects a mutable reference")                                \
                                                                                                                       \
    /* Operators, casts, indexing and slicing. */                                                                      \
    X(ASSIGN_TO_CONST, "assignment to const value '{}'")                                                               \
    X(ASSIGN_TO_IMMUTABLE, "assignment to immutable value '{}'")                                                       \
    X(ASSIGN_TO_NON_PLACE, "cannot assign to this expression: it does not name a variable, field or element")          \
    X(POINTER_COMPARISON_UNSAFE, "pointer comparison requires unsafe block")                                           \
    X(REFERENCE_COMPARED_TO_NULL, "references cannot be compared to null")                                             \
    X(OPTIONALS_COMPARED,                                                                                              \
      "cannot compare optional values directly \u2014 only null checks are allowed (e.g. x == null)")                  \
    X(POINTER_ARITHMETIC_UNSAFE, "pointer arithmetic requires unsafe block")                                           \
    X(POINTER_SUBTRACTION_TYPES, "pointer subtraction requires same element type, got {} and {}")                      \
    X(COALESCE_NOT_OPTIONAL, "left operand of ?? must be optional, got {}")                                            \
    X(INVALID_OPERATOR, "invalid operator '{}' on type {}")                                                            \
    X(POINTER_CAST_UNSAFE, "pointer cast requires unsafe block")                                                       \
    X(IMMUTABLE_SPAN_WRITE, "cannot write to immutable span {}; use &mut [{}] for a mutable span")                     \
    X(CANNOT_SUBSCRIPT, "cannot perform array subscript on type {}")                                                   \
    X(POINTER_INDEX_UNSAFE, "raw pointer indexing requires unsafe block")                                              \
    X(CANNOT_SLICE, "cannot slice type {}")                                                                            \
    X(NO_SLICE_IMPL, "type {} does not implement ops.Slice")                                                           \
    X(UNADDRESSABLE, "cannot take reference of unaddressable value")                                                   \
    X(MOVE_FROM_ALIAS, "cannot move from non-owning alias '{}'")                                                       \
    X(RAW_DEREF_UNSAFE, "raw pointer dereference requires unsafe block")                                               \
    X(DELETE_IN_MANAGED_MODE, "'delete' is not allowed in managed mode")                                               \
    X(DELETE_RAW_POINTER_UNSAFE, "'delete' on raw pointer requires unsafe block")                                      \
    X(DELETE_UNSAFE, "'delete' requires unsafe block")                                                                 \
                                                                                                                       \
    /* Enums and switches. */                                                                                          \
    X(ENUM_DISCRIMINATOR_NOT_INTEGER, "enum discriminator must be integer type")                                       \
    X(ENUM_BASE_MISSING, "__ZkEnumBase not found in runtime")                                                          \
    X(INVALID_SWITCH_TYPE, "switch type {} must be an enum or integer")                                                \
    X(SWITCH_PATTERN_NEEDS_ONE_CLAUSE, "switch destructuring requires exactly one clause")                             \
    X(SWITCH_PATTERN_NEEDS_ENUM, "switch destructuring requires an enum switch expression")                            \
    X(SWITCH_PATTERN_NEEDS_VARIANT, "switch destructuring requires an enum variant clause")                            \
    X(SWITCH_PATTERN_NEEDS_PLACE, "switch destructuring requires an identifier or field access")                       \
    X(SWITCH_EXPR_MUST_HAVE_ELSE, "non-exhaustive switch expression must have an else clause")                         \
    X(TYPE_SWITCH_NEEDS_INTERFACE, "type switch requires an interface reference")                                      \
    X(TYPE_DOES_NOT_IMPLEMENT, "type '{}' does not implement interface '{}'")                                          \
                                                                                                                       \
    /* Destructuring, errors and async. */                                                                             \
    X(TUPLE_DESTRUCTURE_NOT_TUPLE, "cannot tuple-destructure non-tuple type '{}'")                                     \
    X(AS_TUPLE_NOT_TUPLE, "as_tuple() must return a Tuple type")                                                       \
    X(TUPLE_DESTRUCTURE_TOO_MANY, "too many bindings in tuple destructure: expected at most {}, got {}")               \
    X(ARRAY_DESTRUCTURE_NOT_INDEXABLE, "cannot destructure non-indexable type '{}'")                                   \
    X(ARRAY_DESTRUCTURE_NO_REST, "cannot use rest array destructure on type '{}'")                                     \
    X(STRUCT_DESTRUCTURE_NOT_STRUCT, "cannot destructure non-struct type '{}'")                                        \
    X(THROW_NOT_REFERENCE, "throw expression must be a reference type")                                                \
    X(THROW_NOT_ERROR, "throw expression type '{}' must implement the Error interface")                                \
    X(TRY_NOT_CALL, "try must be used with a function call expression")                                                \
    X(CATCH_NOT_ERROR, "catch type '{}' must implement the Error interface")                                           \
    X(AWAIT_OUTSIDE_ASYNC, "await can only be used inside async functions")                                            \
    X(AWAIT_NOT_PROMISE, "await requires a Promise type, got {}")                                                      \
                                                                                                                       \
    /* Module loading. */                                                                                              \
    X(IMPORTS_TOO_DEEP, "imports nested too deeply")                                                                   \
    X(MODULE_NOT_REGULAR_FILE, "module '{}' is not a regular file")                                                    \
    X(MODULE_TOO_LARGE, "module '{}' is larger than 64 MB")                                                            \
    X(MODULE_UNREADABLE, "module '{}' cannot be read: {}")                                                             \
    X(MODULE_ALREADY_EXISTS, "module {} already exists")                                                               \
    X(MODULE_INSIDE_PACKAGE, "cannot import module '{}' directly from package '{}'; import the package instead")       \
    X(MODULE_NOT_FOUND, "module '{}' not found")                                                                       \
    X(MODULE_WITHOUT_INDEX, "module '{}' has no index file (_index.zs or _index.z)")                                   \
    X(SYMBOL_NOT_FOUND, "symbol '{}' not found in module '{}'")                                                        \
                                                                                                                       \
    /* Conditional compilation. */                                                                                     \
    X(CONDITIONAL_ATTRIBUTE_NOT_ON_BLOCK, "conditional compilation attributes are only supported on blocks")           \
    X(INVALID_CONDITIONAL_ATTRIBUTE, "invalid conditional compilation attribute")                                      \
                                                                                                                       \
    /* Type expressions. */                                                                                            \
    X(WRONG_TYPE_ARGUMENT_COUNT, "wrong number of type arguments for {}, expected {}, got {}")                         \
    X(NOT_GENERIC_TYPE, "cannot instantiate non-generic type '{}' with type arguments")                                \
    X(SPREAD_NON_TUPLE_TYPE_ARGUMENT, "cannot spread non-tuple type '{}' in type arguments")                           \
                                                                                                                       \
    /* Construction and type information. */                                                                           \
    X(CANNOT_DEFAULT_CONSTRUCT, "cannot default-construct '{}': type parameter requires 'Construct' bound")            \
    X(CANNOT_INFER_CONSTRUCT, "cannot infer type for construct expression")                                            \
    X(TOO_MANY_ITEMS, "too many items for [{}]{}: got {}, max {}")                                                     \
    X(NO_KV_INIT, "type '{}' does not support key-value initialization (missing KvInit implementation)")               \
    X(SPREAD_FIELD_TYPE, "field '{}' has type {} in {} but {} in {}")                                                  \
    X(CANNOT_SPREAD_NON_STRUCT, "cannot spread non-struct type '{}'")                                                  \
    X(MISSING_FIELD, "missing field '{}' in construction of '{}'")                                                     \
    X(REFLECT_TYPE_NOT_LOADED, "failed to load std/reflect.Type")                                                      \
    X(REFLECT_TYPE_NOT_STRUCT, "std/reflect.Type is not a struct type")                                                \
    X(REFLECT_TYPE_NO_CONSTRUCTOR, "std/reflect.Type.new(raw: *void) not found")                                       \
                                                                                                                       \
    /* C header import. */                                                                                             \
    X(C_HEADER_BAD_NAME, "C header name '{}' contains a quote, an angle bracket, a line break or a NUL character")     \
    X(C_HEADER_NOT_REGULAR_FILE, "C header '{}' is not a regular file")                                                \
    X(C_HEADER_TOO_LARGE, "C header '{}' is larger than 8 MB")                                                         \
    X(C_HEADER_UNREADABLE, "C header '{}' cannot be read: {}")                                                         \
    X(C_HEADER_TOO_COMPLEX,                                                                                            \
      "C header '{}' is not read: an expression holds more than {} operators once its macros are expanded")            \
    X(C_TYPE_TOO_DEEP, "C declaration '{}' is not read: its type nests more than {} levels")                           \
    X(C_MACRO_OUT_OF_RANGE, "value of C macro '{}' is out of range for {}")                                            \
    X(C_HEADER_PARSE_FAILED, "Failed to parse header: {}")                                                             \
    X(C_HEADER_PARSE_ERRORS, "Parse errors in header:\n")                                                              \
                                                                                                                       \
    /* Lifetimes and the use of borrows. */                                                                            \
    X(DOES_NOT_LIVE_LONG_ENOUGH, "'{}' does not live long enough")                                                     \
    X(BORROW_USED_AFTER_EXCLUSIVE_ACCESS, "borrow used after exclusive access call on '{}'")                           \
    X(MOVED_HERE_NOTE, "moved here")                                                                                   \
    X(DELETED_HERE_NOTE, "deleted here")                                                                               \
    X(REFERENCED_HERE_NOTE, "referenced here")                                                                         \
    X(BORROW_REFERENCED_HERE_NOTE, "borrow referenced here")                                                           \
    X(INVALIDATED_HERE_NOTE, "invalidated here: {}")                                                                   \
                                                                                                                       \
    /* Exclusive access. */                                                                                            \
    X(EXCLUSIVE_ACCESS_CONFLICT,                                                                                       \
      "cannot call this function: it requires exclusive access to '{}', but the same call also passes a borrow "       \
      "from it")                                                                                                       \
    X(EXCLUSIVE_ACCESS_CALL_NOTE, "this call also requires exclusive access to the same array here")                   \
    X(EXCLUSIVE_ACCESS_BORROW_NOTE, "this borrow from the same array is also passed here")                             \
                                                                                                                       \
    /* What asks for exclusive access, told in a note. */                                                              \
    X(EXCLUSIVE_ACCESS_SOME_CALL, "this mut call")                                                                     \
    X(EXCLUSIVE_ACCESS_UNNAMED_CALL, "this mut call requires exclusive access")                                        \
    X(EXCLUSIVE_ACCESS_MUT_METHOD, "call to mut method '{}' requires exclusive access")                                \
    X(EXCLUSIVE_ACCESS_MUT_FUNCTION, "call to mut function '{}' requires exclusive access")                            \
    X(EXCLUSIVE_ACCESS_CAPTURING_LAMBDA,                                                                               \
      "call to lambda '{}' requires exclusive access because it captures a borrowed value")                            \
    X(EXCLUSIVE_ACCESS_DECLARED_MUT, "function '{}' is declared mut here")                                             \
    X(EXCLUSIVE_ACCESS_ORIGIN, "exclusive access originates from {}")                                                  \
                                                                                                                       \
    /* Tuple-enum construction and the other checks of the later revision. */                                          \
    X(TUPLE_ENUM_NEEDS_TUPLE_VARIANT, "tuple enum construction requires a tuple enum variant")                         \
    X(TUPLE_ENUM_POSITIONAL_ONLY, "tuple enum construction only accepts positional values")                            \
    X(TUPLE_ENUM_BASE_FIELD,                                                                                           \
      "tuple enum variant cannot be constructed with call syntax because base field '{}' has no default value")        \
    X(TUPLE_ENUM_NEEDS_CALL_SYNTAX, "tuple enum variants must be constructed with call syntax")                        \
    X(MOVE_OUT_OF_NONOWNING, "cannot move out of a non-owning reference")                                              \
                                                                                                                       \
    /* Documents and requests. */                                                                                      \
    X(UNKNOWN_MODULE_EXTENSION, "unknown module extension: {}")                                                        \
    X(UNKNOWN_DOCUMENT_EXTENSION, "unknown module extension: '{}' (expected .zs or .z)")                               \
    X(FILE_STATUS_UNKNOWN, "unable to query file status")                                                              \
    X(FILE_NOT_REGULAR, "file '{}' is not a regular file")                                                             \
    X(FILE_TOO_LARGE, "file '{}' is larger than 64 MB")                                                                \
    X(FILE_CANNOT_OPEN, "unable to open file '{}'")                                                                    \
    X(NO_ROOT_CONFIGURED, "{} (no Zel root configured: call configure with \"zelRoot\", or set ZEL_ROOT or ZEL_HOME)") \
    X(SOURCE_HAS_NUL, "source contains a NUL character")                                                               \
    X(INTERNAL_ERROR, "internal error")                                                                                \
    X(REQUEST_TOO_DEEP, "invalid request: JSON nested deeper than {} levels")                                          \
    X(REQUEST_NOT_JSON, "invalid request: not valid JSON at offset {}")                                                \
    X(REQUEST_NOT_OBJECT, "invalid request: not a JSON object")                                                        \
    X(REQUEST_FILE_NOT_STRING, "invalid request: \"file\" must be a string")                                           \
    X(REQUEST_FILE_HAS_NUL, "invalid request: \"file\" contains a NUL character")                                      \
    X(REQUEST_FILE_TOO_LONG, "invalid request: \"file\" is longer than the system's path limit of {} bytes")           \
    X(REQUEST_SOURCE_NOT_STRING, "invalid request: \"source\" must be a string")                                       \
    X(REQUEST_OFFSET_NOT_INT, "invalid request: \"offset\" is not an int64")                                           \
    X(REQUEST_OPERATION_NOT_STRING, "invalid request: \"operation\" is not a string")

namespace zk::errors {

// The list puts no separator between its entries, so the semicolon has to come from here. The
// entry EOF_IN_STRING, for instance, becomes a complete definition of a constant of that name
// holding "eof in string". An entry written as two adjacent literals still arrives as one text
// argument, because commas inside quotes do not split macro arguments, and the compiler then joins
// the pieces. The inline keyword lets many source files include the header while sharing one
// definition of each constant.
#define ZK_MESSAGE_CONSTANT(name, text) inline constexpr const char* name = text;
// Expands the list into one definition per entry, so a name listed twice stops compilation here as
// a redefinition. The helper macro is dropped right afterwards, but ZK_MESSAGES stays defined, and
// an includer can expand it again with a macro of its own. The constants hold the raw templates:
// EXPECTED_IMPORT_FORM still contains a doubled brace, which only the formatter reduces to one.
// Slots fill from left to right, so MODULE_ALREADY_EXISTS formatted with the id app/main gives
// "module app/main already exists".
ZK_MESSAGES(ZK_MESSAGE_CONSTANT)
#undef ZK_MESSAGE_CONSTANT

}  // namespace zk::errors
