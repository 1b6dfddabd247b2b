#pragma once

#include <cstdint>

namespace zk {

// What a struct-like type record stands for.
enum class ContainerKind : uint8_t { Struct, Enum, Union, Interface, __COUNT };

// How far the resolution of a struct or enum declaration has got; each call
// on the declaration advances it by one phase.
enum class ResolveStatus : uint8_t { None, MemberTypesKnown, EmbedsResolved, BodiesResolved, Done, __COUNT };

enum class Visibility : uint8_t { Public, Private, Protected, __COUNT };

}  // namespace zk
