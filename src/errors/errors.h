#pragma once

// Message templates of diagnostics, in one place: call sites name a template
// and never spell message text inline. Templates pass through the formatter,
// so a literal brace is written doubled.
namespace zk::errors {

// Generic instantiation.
inline constexpr const char* GENERIC_DEPTH_EXCEEDED =
    "generic type '{}' exceeds maximum nesting depth ({}); this likely indicates infinite type expansion";
inline constexpr const char* MISSING_TYPE_ARGUMENTS = "type arguments are required for generic type '{}'";
inline constexpr const char* UNKNOWN_TYPE_PARAMETER = "unknown type parameter '{}'";

// Interfaces, traits and struct members.
inline constexpr const char* INTERFACE_METHOD_NOT_IMPLEMENTED = "interface method '{}' has not been implemented";
inline constexpr const char* INTERFACE_MEMBER_MISMATCH = "member '{}' does not match definition from interface of {}";
inline constexpr const char* MOVE_REF_FIELD = "'&move' references cannot be used as struct fields; use Box<T> instead";
inline constexpr const char* INVALID_ATTRIBUTE_TERM = "invalid attribute term '{}'";
inline constexpr const char* INVALID_EMBED = "invalid embed, can only embed an interface or struct";
inline constexpr const char* CANNOT_EMBED = "cannot embed '{}' into '{}'";

// Module loading.
inline constexpr const char* IMPORTS_TOO_DEEP = "imports nested too deeply";
inline constexpr const char* MODULE_NOT_REGULAR_FILE = "module '{}' is not a regular file";
inline constexpr const char* MODULE_TOO_LARGE = "module '{}' is larger than 64 MB";
inline constexpr const char* MODULE_UNREADABLE = "module '{}' cannot be read: {}";

}  // namespace zk::errors
