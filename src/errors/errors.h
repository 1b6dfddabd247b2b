/*
 * Holds the wording of diagnostics as compile-time string constants, grouped by the language
 * feature or input they concern. A caller picks a constant, supplies values for its {} slots and
 * uses the result as the message of an error or a note. The slots carry no index, so values fill
 * them strictly from left to right, and both the number and the order of slots are part of what
 * callers rely on. Many of these names are also defined in errors/messages.h in the same
 * namespace, so one translation unit can include either header but not both.
 */
#pragma once

// Message templates of diagnostics, in one place: call sites name a template
// and never spell message text inline. Templates pass through the formatter,
// so a literal brace is written doubled.
namespace zk::errors {

// Generic instantiation.
inline constexpr const char* GENERIC_DEPTH_EXCEEDED =
    "generic type '{}' exceeds maximum nesting depth ({}); this likely indicates infinite type expansion";
// Has one slot and, unlike GENERIC_DEPTH_EXCEEDED, states no limit. The formatter ignores surplus
// values, so a depth passed as a second one would vanish from the text without any error.
inline constexpr const char* GENERIC_NESTS_TOO_DEEPLY = "generic instantiation of '{}' nests too deeply";
// Concerns the number of instances rather than their nesting: a generic can stay shallow and still
// fan out into very many of them.
inline constexpr const char* TOO_MANY_GENERIC_INSTANCES = "generic instantiation of '{}' makes too many instances";
// For a generic type written with no type arguments at all; a list of the wrong length has its own
// text, WRONG_TYPE_ARGUMENT_COUNT.
inline constexpr const char* MISSING_TYPE_ARGUMENTS = "type arguments are required for generic type '{}'";
inline constexpr const char* UNKNOWN_TYPE_PARAMETER = "unknown type parameter '{}'";

// Interfaces, traits and struct members.
inline constexpr const char* INTERFACE_METHOD_NOT_IMPLEMENTED = "interface method '{}' has not been implemented";
// Takes the member first and the interface second. Only the first slot is quoted by the template,
// so a member name that already carries quotes would show them twice.
inline constexpr const char* INTERFACE_MEMBER_MISMATCH = "member '{}' does not match definition from interface of {}";
// Has no slots. The angle brackets are plain text to the formatter, which treats only braces as
// special.
inline constexpr const char* MOVE_REF_FIELD = "'&move' references cannot be used as struct fields; use Box<T> instead";
inline constexpr const char* INVALID_ATTRIBUTE_TERM = "invalid attribute term '{}'";
inline constexpr const char* INVALID_EMBED = "invalid embed, can only embed an interface or struct";
// The embedded type comes first and the receiving type second, so A and B give "cannot embed 'A'
// into 'B'". Swapped values would still format and would put the blame on the wrong type.
inline constexpr const char* CANNOT_EMBED = "cannot embed '{}' into '{}'";
inline constexpr const char* NOT_AN_INTERFACE_IN_IMPLEMENT_LIST =
    "cannot use non-interface type '{}' in struct implement list";

// Struct declarations: unions, constructors, copies and destructors.
inline constexpr const char* UNION_NOT_ALLOWED = "'union' types are not allowed in safe mode";
// Takes the field name, then its type. FIELD_NOT_INITIALIZED_IN_COPY takes the same two values in
// the same order, so a caller can choose between the two templates and keep one argument list.
inline constexpr const char* FIELD_NOT_INITIALIZED = "field '{}' of type '{}' has not been initialized";
inline constexpr const char* FIELD_NOT_INITIALIZED_IN_COPY = "field '{}' of type '{}' has not been initialized in copy()";
// The compiler joins the two literals into one string, and the space that ends the first keeps
// "must" and "define" apart. The only slot is the struct's name.
inline constexpr const char* DESTRUCTOR_WITHOUT_COPY =
    "struct '{}' defines 'func delete()' but does not implement 'ops.Copy'; types with custom destructors must "
    "define copy semantics";

// Member access.
inline constexpr const char* MEMBER_NOT_FOUND = "member '{}' not found for type {}";
inline constexpr const char* OPTIONAL_CHAIN_NEEDS_OPTIONAL = "optional chaining (?.) requires optional type, got {}";
// The method is quoted by the template and the type is not, so a type printed here needs its own
// quotes if it is to have them.
inline constexpr const char* TRAIT_METHOD_AS_VALUE =
    "trait method '{}' on generic type {} must be called, not used as a value";
inline constexpr const char* RAW_POINTER_MEMBER_OUTSIDE_UNSAFE = "raw pointer member access requires unsafe block";
inline constexpr const char* NOT_CALLABLE_VIA_DOT = "'{}' cannot be called via dot syntax";
inline constexpr const char* IMMUTABLE_REFERENCE = "immutable reference {} cannot be modified";
// Differs from MUTATING_METHOD_ON_IMMUTABLE_QUOTED only around the second slot: for a reference r
// this text ends in "reference r" and the other in "reference 'r'". Merging the two would change
// what users see.
inline constexpr const char* MUTATING_METHOD_ON_IMMUTABLE = "cannot access mutating method '{}' on immutable reference {}";
inline constexpr const char* MUTATING_METHOD_ON_IMMUTABLE_QUOTED =
    "cannot access mutating method '{}' on immutable reference '{}'";
// Speaks of writing only, whereas PRIVATE_NOT_ACCESSIBLE refuses access altogether, so the two are
// not interchangeable even though both take just the member's name.
inline constexpr const char* PROTECTED_NOT_WRITABLE = "protected member '{}' is not writable in this scope";
inline constexpr const char* PRIVATE_NOT_ACCESSIBLE = "private member '{}' is not accessible from this scope";

// Conversions.
inline constexpr const char* CANNOT_CONVERT = "cannot convert from {} to {}";
// Takes the source type, then the target type, as CANNOT_CONVERT does. The choice between them
// matters to the user: this one says that a written cast would be accepted, the other offers no
// way to convert.
inline constexpr const char* NEEDS_EXPLICIT_CAST = "conversion from {} to {} requires an explicit cast";
// Only the target type is filled in; the literal itself does not appear in the text.
inline constexpr const char* NEGATIVE_TO_UNSIGNED = "cannot convert negative literal to unsigned type {}";
// The value comes first and the type second: 300 and byte give "literal 300 does not fit in byte".
inline constexpr const char* LITERAL_DOES_NOT_FIT = "literal {} does not fit in {}";

// Functions and parameters.
inline constexpr const char* STATIC_CONSTRUCTOR = "static 'new' is not allowed; use 'func new' for constructors";
// The slot is for whatever was applied to the function, not for the name of the function.
inline constexpr const char* ONLY_WITH_BODY = "'{}' is only applicable for functions with a body";
inline constexpr const char* MUT_ON_NON_METHOD = "'mut' can only be applied to instance methods that mutate 'this'";
inline constexpr const char* UNKNOWN_LIFETIME = "unknown lifetime '{}'";
inline constexpr const char* ASYNC_NEEDS_PROMISE = "async function must return Promise<T>";
inline constexpr const char* VARIADIC_NOT_LAST = "cannot use ... with non-final parameter '{}'";
inline constexpr const char* MISSING_PARAM_TYPE = "missing type annotation for parameter '{}'";

// Variables.
inline constexpr const char* INTERFACE_BY_VALUE = "interface type '{}' cannot be used directly; use '&{}' instead";
inline constexpr const char* FIELD_NEEDS_TYPE = "struct field '{}' must have an explicit type";
// Has no slot and so does not identify the variable; the position stored with the error is what
// leads the reader to it.
inline constexpr const char* VAR_TYPE_UNRESOLVED = "failed to resolve variable type";
// The type is filled in rather than fixed as "void", so the text shows the type under whatever
// name the caller prints.
inline constexpr const char* VOID_VARIABLE = "cannot declare variable of type {}";
inline constexpr const char* VAR_NEEDS_INITIALIZER = "variable '{}' must be initialized at declaration";
inline constexpr const char* CONST_NOT_CONSTANT =
    "const '{}' cannot be evaluated at compile time; use 'let' for runtime-initialized values";

// Names.
inline constexpr const char* THIS_OUTSIDE_METHOD = "'this' keyword can only be used in a method scope";
// The words 'this' and 'This' differ only in the case of one letter but mean the value and the
// type, so the capital has to survive any rewording.
inline constexpr const char* THIS_IN_STATIC_METHOD =
    "'this' cannot be used in static methods; use 'This' for the type instead";
inline constexpr const char* UNDECLARED_IDENTIFIER = "undeclared identifier '{}'";
inline constexpr const char* USED_BEFORE_INITIALIZED = "variable '{}' used before initialized";
// The second slot completes the sentence and takes an unquoted phrase, not a name: x and move give
// "'x' used after move".
inline constexpr const char* USED_AFTER = "'{}' used after {}";

// Blocks and control flow.
inline constexpr const char* UNSAFE_IN_MANAGED_MODE = "'unsafe' blocks are not allowed in managed mode";
inline constexpr const char* RETURN_FROM_NEVER = "cannot return from a function with return type 'never'";
inline constexpr const char* IF_LET_NOT_OPTIONAL = "if let/var requires an optional expression, got '{}'";
inline constexpr const char* IF_LET_NOT_ENUM = "if let enum pattern requires an enum expression, got '{}'";
inline constexpr const char* IF_LET_NOT_VARIANT = "if let enum pattern requires an enum variant clause";
// The variant comes first and the enum it was matched against second, so Red and Shape give "enum
// variant 'Red' does not belong to 'Shape'".
inline constexpr const char* IF_LET_FOREIGN_VARIANT = "enum variant '{}' does not belong to '{}'";
inline constexpr const char* IF_LET_NEEDS_DESTRUCTURE = "if let enum pattern currently requires destructuring syntax";
// Nothing in the text tells which branch each of the two types came from, so only a fixed order at
// the call site lets a reader match them to the branches.
inline constexpr const char* IF_BRANCH_VALUES =
    "if expression branches must both produce values or both be void, got '{}' and '{}'";
inline constexpr const char* FOR_EXPR_NOT_ITERABLE = "for expression must be an iterable, got {}";
inline constexpr const char* CANNOT_INDEX = "cannot perform index operation on type {}";
// The slot opens the sentence and is unquoted, so one template serves different statements: break
// gives "break statement not within a loop".
inline constexpr const char* STMT_NOT_WITHIN_LOOP = "{} statement not within a loop";

// Calls.
inline constexpr const char* CALL_NON_FUNCTION = "cannot call non-function value";
inline constexpr const char* UNSAFE_CALL_IN_SAFE_MODE = "call to unsafe function '{}' is not allowed in safe mode";
// The expected count comes first and the received one last, here and in the two templates that
// follow. Two parameters and three arguments end the text in "expected 2, got 3".
inline constexpr const char* ARGUMENT_COUNT = "wrong number of arguments for function call, expected {}, got {}";
// Takes three values: the lowest count, the highest count and the count received. With 1, 3 and 5
// the text ends in "expected 1 to 3, got 5".
inline constexpr const char* ARGUMENT_COUNT_RANGE = "wrong number of arguments: expected {} to {}, got {}";
// For a lower bound without an upper one. A minimum of 2 with 1 argument passed ends in "expected
// at least 2, got 1".
inline constexpr const char* ARGUMENT_COUNT_AT_LEAST = "wrong number of arguments: expected at least {}, got {}";
// Takes the two counts alone. WRONG_TYPE_ARGUMENT_COUNT reports a similar mismatch but wants the
// type's name as an additional first value, so switching from one to the other means changing the
// argument list too.
inline constexpr const char* TYPE_ARGUMENT_COUNT = "Wrong number of type parameters: expected {}, got {}";
inline constexpr const char* CANNOT_COPY = "type '{}' cannot be copied (implements ops.NoCopy)";
inline constexpr const char* GENERIC_NEEDS_TYPE_ARGUMENTS = "Generic function call requires explicit type parameters";
// Reports the inference for the call as a whole, while TYPE_PARAMETER_NOT_INFERRED speaks of one
// parameter. Neither has a slot, so the parameter concerned is not named in either text.
inline constexpr const char* TYPE_INFERENCE_FAILED = "Failed to infer type parameters for generic function call";
inline constexpr const char* TYPE_PARAMETER_NOT_INFERRED = "Could not infer type parameter";
// The type comes first and the bound second. Both are quoted alike, so swapped values would read
// just as naturally and be wrong.
inline constexpr const char* TRAIT_BOUND_NOT_MET = "Type '{}' does not satisfy trait bound '{}'";
inline constexpr const char* PACK_EXPANSION_NOT_SEQUENCE =
    "pack expansion can only be used on variadic parameters (Array<T> or &[T])";
inline constexpr const char* REFLECT_VALUE_MUT_NEEDS_MUT_REF = "reflect.value_mut expects a mutable reference";

// Operators, casts, indexing and slicing.
inline constexpr const char* ASSIGN_TO_CONST = "assignment to const value '{}'";
inline constexpr const char* ASSIGN_TO_IMMUTABLE = "assignment to immutable value '{}'";
// Has no slot, since the rejected target need not have a name to print. The text lists what can be
// assigned to instead, so it has to follow any change to the kinds of assignable expression.
inline constexpr const char* ASSIGN_TO_NON_PLACE = "cannot assign to this expression: it does not name a variable, field or element";
inline constexpr const char* POINTER_COMPARISON_UNSAFE = "pointer comparison requires unsafe block";
inline constexpr const char* REFERENCE_COMPARED_TO_NULL = "references cannot be compared to null";
inline constexpr const char* OPTIONALS_COMPARED =
    "cannot compare optional values directly \u2014 only null checks are allowed (e.g. x == null)";
inline constexpr const char* POINTER_ARITHMETIC_UNSAFE = "pointer arithmetic requires unsafe block";
// The message explains something only if the two printed types differ, so names shortened until
// they look equal would make it contradict itself.
inline constexpr const char* POINTER_SUBTRACTION_TYPES = "pointer subtraction requires same element type, got {} and {}";
// The space after the two question marks matters: followed directly by certain characters, such as
// a closing parenthesis, they would form a trigraph, which C++ standards before C++17 replace even
// inside a string literal.
inline constexpr const char* COALESCE_NOT_OPTIONAL = "left operand of ?? must be optional, got {}";
// The operator is quoted and the type is not: + and Foo give "invalid operator '+' on type Foo".
inline constexpr const char* INVALID_OPERATOR = "invalid operator '{}' on type {}";
inline constexpr const char* POINTER_CAST_UNSAFE = "pointer cast requires unsafe block";
// The first slot takes the whole span type, the second the element type alone, because the
// template itself supplies "&mut [" and "]". For a span &[byte] the values are &[byte] and byte,
// and the advice reads "use &mut [byte] for a mutable span".
inline constexpr const char* IMMUTABLE_SPAN_WRITE = "cannot write to immutable span {}; use &mut [{}] for a mutable span";
// Takes the same single value as CANNOT_INDEX but words it differently, so a search for one text
// does not find the places that report the other.
inline constexpr const char* CANNOT_SUBSCRIPT = "cannot perform array subscript on type {}";
inline constexpr const char* POINTER_INDEX_UNSAFE = "raw pointer indexing requires unsafe block";
inline constexpr const char* CANNOT_SLICE = "cannot slice type {}";
// Names the missing ops.Slice and thereby tells the user what to implement; CANNOT_SLICE takes the
// same value but offers no remedy.
inline constexpr const char* NO_SLICE_IMPL = "type {} does not implement ops.Slice";
inline constexpr const char* UNADDRESSABLE = "cannot take reference of unaddressable value";
inline constexpr const char* MOVE_FROM_ALIAS = "cannot move from non-owning alias '{}'";
inline constexpr const char* RAW_DEREF_UNSAFE = "raw pointer dereference requires unsafe block";
// A flat refusal for the mode, whereas the next two texts tell the user that an unsafe block would
// make the delete acceptable.
inline constexpr const char* DELETE_IN_MANAGED_MODE = "'delete' is not allowed in managed mode";
inline constexpr const char* DELETE_RAW_POINTER_UNSAFE = "'delete' on raw pointer requires unsafe block";
// The general form of the demand; DELETE_RAW_POINTER_UNSAFE also gives the raw pointer as the
// cause.
inline constexpr const char* DELETE_UNSAFE = "'delete' requires unsafe block";

// Enums and switches.
inline constexpr const char* ENUM_DISCRIMINATOR_NOT_INTEGER = "enum discriminator must be integer type";
// Points at the runtime and not at the user's source. The type's name is spelled out in the text,
// so renaming that type means changing this line too.
inline constexpr const char* ENUM_BASE_MISSING = "__ZkEnumBase not found in runtime";
inline constexpr const char* INVALID_SWITCH_TYPE = "switch type {} must be an enum or integer";
// This and the next three texts have no slots, so the choice of template alone tells the user
// which requirement of switch destructuring was not met.
inline constexpr const char* SWITCH_PATTERN_NEEDS_ONE_CLAUSE = "switch destructuring requires exactly one clause";
inline constexpr const char* SWITCH_PATTERN_NEEDS_ENUM = "switch destructuring requires an enum switch expression";
inline constexpr const char* SWITCH_PATTERN_NEEDS_VARIANT = "switch destructuring requires an enum variant clause";
inline constexpr const char* SWITCH_PATTERN_NEEDS_PLACE = "switch destructuring requires an identifier or field access";
inline constexpr const char* SWITCH_EXPR_MUST_HAVE_ELSE = "non-exhaustive switch expression must have an else clause";
inline constexpr const char* TYPE_SWITCH_NEEDS_INTERFACE = "type switch requires an interface reference";
// The concrete type comes first and the interface second; reversed, the sentence would still read
// well but accuse the interface.
inline constexpr const char* TYPE_DOES_NOT_IMPLEMENT = "type '{}' does not implement interface '{}'";

// Destructuring, errors and async.
inline constexpr const char* TUPLE_DESTRUCTURE_NOT_TUPLE = "cannot tuple-destructure non-tuple type '{}'";
inline constexpr const char* AS_TUPLE_NOT_TUPLE = "as_tuple() must return a Tuple type";
// The largest allowed number comes first, then the number of bindings written: two elements and
// three names end in "expected at most 2, got 3". The words "at most" tell the user that fewer
// bindings than elements are not what is being rejected.
inline constexpr const char* TUPLE_DESTRUCTURE_TOO_MANY =
    "too many bindings in tuple destructure: expected at most {}, got {}";
inline constexpr const char* ARRAY_DESTRUCTURE_NOT_INDEXABLE = "cannot destructure non-indexable type '{}'";
inline constexpr const char* ARRAY_DESTRUCTURE_NO_REST = "cannot use rest array destructure on type '{}'";
inline constexpr const char* STRUCT_DESTRUCTURE_NOT_STRUCT = "cannot destructure non-struct type '{}'";
inline constexpr const char* THROW_NOT_REFERENCE = "throw expression must be a reference type";
inline constexpr const char* THROW_NOT_ERROR = "throw expression type '{}' must implement the Error interface";
inline constexpr const char* TRY_NOT_CALL = "try must be used with a function call expression";
// The counterpart of THROW_NOT_ERROR on the catching side: both demand the Error interface and
// both take just the type, so a change to that rule touches the two texts together.
inline constexpr const char* CATCH_NOT_ERROR = "catch type '{}' must implement the Error interface";
inline constexpr const char* AWAIT_OUTSIDE_ASYNC = "await can only be used inside async functions";
inline constexpr const char* AWAIT_NOT_PROMISE = "await requires a Promise type, got {}";

// Module loading.
inline constexpr const char* IMPORTS_TOO_DEEP = "imports nested too deeply";
inline constexpr const char* MODULE_NOT_REGULAR_FILE = "module '{}' is not a regular file";
// The limit is part of the text and not a slot, so a change to the size that is enforced has to be
// repeated here or the message will state the old one.
inline constexpr const char* MODULE_TOO_LARGE = "module '{}' is larger than 64 MB";
// The second slot takes the reason for the failure. It ends the message, so a reason with a
// trailing line break would carry that break into the diagnostic.
inline constexpr const char* MODULE_UNREADABLE = "module '{}' cannot be read: {}";

// Type expressions.
inline constexpr const char* WRONG_TYPE_ARGUMENT_COUNT = "wrong number of type arguments for {}, expected {}, got {}";
// The reverse of MISSING_TYPE_ARGUMENTS: here arguments were given to a type that takes none.
inline constexpr const char* NOT_GENERIC_TYPE = "cannot instantiate non-generic type '{}' with type arguments";
inline constexpr const char* SPREAD_NON_TUPLE_TYPE_ARGUMENT = "cannot spread non-tuple type '{}' in type arguments";

// Construction and type information.
inline constexpr const char* CANNOT_DEFAULT_CONSTRUCT =
    "cannot default-construct '{}': type parameter requires 'Construct' bound";
inline constexpr const char* CANNOT_INFER_CONSTRUCT = "cannot infer type for construct expression";
// The first two values are printed without a space between them and together form the array type;
// the count received and the maximum follow. With 3, int, 4 and 3 the text reads "too many items
// for [3]int: got 4, max 3".
inline constexpr const char* TOO_MANY_ITEMS = "too many items for [{}]{}: got {}, max {}";
inline constexpr const char* NO_KV_INIT =
    "type '{}' does not support key-value initialization (missing KvInit implementation)";
// Takes five values, the longest argument list in this header: the field, then a type and its
// owner, twice. With id, int, A, byte and B it reads "field 'id' has type int in A but byte in B".
// A type and an owner that trade places still format without complaint.
inline constexpr const char* SPREAD_FIELD_TYPE = "field '{}' has type {} in {} but {} in {}";
inline constexpr const char* CANNOT_SPREAD_NON_STRUCT = "cannot spread non-struct type '{}'";
inline constexpr const char* MISSING_FIELD = "missing field '{}' in construction of '{}'";
// This text and the two after it concern the standard library's own reflect.Type and not the
// user's program. They tell apart a type that did not load, one that is not a struct and one
// without the expected constructor. The path and the signature are literal text and have to follow
// a rename in the library.
inline constexpr const char* REFLECT_TYPE_NOT_LOADED = "failed to load std/reflect.Type";
inline constexpr const char* REFLECT_TYPE_NOT_STRUCT = "std/reflect.Type is not a struct type";
inline constexpr const char* REFLECT_TYPE_NO_CONSTRUCTOR = "std/reflect.Type.new(raw: *void) not found";

// C header import.
inline constexpr const char* C_HEADER_BAD_NAME =
    "C header name '{}' contains a quote, an angle bracket, a line break or a NUL character";
inline constexpr const char* C_HEADER_NOT_REGULAR_FILE = "C header '{}' is not a regular file";
// States a smaller limit than the 64 MB of MODULE_TOO_LARGE. It too is literal text that has to be
// kept equal to the size enforced.
inline constexpr const char* C_HEADER_TOO_LARGE = "C header '{}' is larger than 8 MB";
inline constexpr const char* C_HEADER_UNREADABLE = "C header '{}' cannot be read: {}";
// The second slot is the operator limit. The count applies after macro expansion, so an expression
// that looks short in the header can still exceed it when its macros expand into long ones.
inline constexpr const char* C_HEADER_TOO_COMPLEX =
    "C header '{}' is not read: an expression holds more than {} operators once its macros are expanded";
// Names the declaration and not its header, and takes the nesting limit, not the depth that was
// reached, as its second value.
inline constexpr const char* C_TYPE_TOO_DEEP = "C declaration '{}' is not read: its type nests more than {} levels";
inline constexpr const char* C_MACRO_OUT_OF_RANGE = "value of C macro '{}' is out of range for {}";

// Lifetimes and the use of borrows.
inline constexpr const char* DOES_NOT_LIVE_LONG_ENOUGH = "'{}' does not live long enough";
// The slot names what the exclusive call was made on, not the borrow that was used afterwards.
inline constexpr const char* BORROW_USED_AFTER_EXCLUSIVE_ACCESS = "borrow used after exclusive access call on '{}'";

// Exclusive access.
inline constexpr const char* EXCLUSIVE_ACCESS_CONFLICT =
    "cannot call this function: it requires exclusive access to '{}', but the same call also passes a borrow from it";
// Text for a note, as is the next one. A note has a position of its own, so the two can mark
// separate places in the source while EXCLUSIVE_ACCESS_CONFLICT names the value. Neither has a
// slot or a brace, so each reads the same whether or not it goes through the formatter.
inline constexpr const char* EXCLUSIVE_ACCESS_CALL_NOTE = "this call also requires exclusive access to the same array here";
inline constexpr const char* EXCLUSIVE_ACCESS_BORROW_NOTE = "this borrow from the same array is also passed here";

// Tuple-enum construction and the other checks of the later revision.
inline constexpr const char* TUPLE_ENUM_NEEDS_TUPLE_VARIANT = "tuple enum construction requires a tuple enum variant";
inline constexpr const char* TUPLE_ENUM_POSITIONAL_ONLY = "tuple enum construction only accepts positional values";
// The slot names the base field whose missing default blocks the call, which points the user to
// the declaration of the enum rather than to the call.
inline constexpr const char* TUPLE_ENUM_BASE_FIELD =
    "tuple enum variant cannot be constructed with call syntax because base field '{}' has no default value";
// The mirror image of TUPLE_ENUM_NEEDS_TUPLE_VARIANT: there the variant is of the wrong kind, here
// the variant is right but the syntax used to build it is not.
inline constexpr const char* TUPLE_ENUM_NEEDS_CALL_SYNTAX = "tuple enum variants must be constructed with call syntax";
// Has no slot, unlike MOVE_FROM_ALIAS, which names the alias, so it also suits an expression that
// has no name to print.
inline constexpr const char* MOVE_OUT_OF_NONOWNING = "cannot move out of a non-owning reference";

}  // namespace zk::errors
