#pragma once

// Records of the type model, the scopes and the package configuration that
// syntax-tree records point to but do not own. The enums are declared opaque
// here so that nodes can hold them by value without pulling in the type model.

#include <cstdint>

namespace zk {

struct ZelType;
struct ZelLifetime;
struct ZelStructMember;
struct ZelEnumVariant;
struct Scope;
struct WhereCondition;
struct PackageConfig;

// `None` is 0 in every one of these.
enum class IntrinsicSymbol : uint8_t;
enum class ContainerKind : uint8_t;
enum class ResolveStatus : uint8_t;
// Public 0, Private 1, Protected 2.
enum class Visibility : uint8_t;

// How the resolver read a member access.
enum class DotKind : uint8_t { Field, EnumVariant, TypeTrait, TupleField };

}  // namespace zk
