#pragma once

#include <cstdint>
#include <string>

#include "util/array.h"

namespace zk {

namespace ast {
struct Node;
}
struct ZelType;

enum class LifetimeKind : uint8_t {
    Param,   // a declared lifetime parameter
    This,    // "this" of a struct with pointer-like fields; its origin is the struct type
    Return,
    Static,  // the one lifetime named "static"
};

// A lifetime object. Made only by the compilation context's create_lifetime.
struct ZelLifetime {
    // The later revision numbers lifetimes (1-based creation count) and uses
    // the number in type keys; the earlier revision leaves it 0.
    uint32_t id = 0;
    std::string name;
    LifetimeKind kind = LifetimeKind::Param;
    ast::Node* owner = nullptr;
    ZelType* origin = nullptr;
    array<ZelLifetime*> outlives;

    ZelLifetime(std::string name_, LifetimeKind kind_, ast::Node* owner_, ZelType* origin_)
        : name(std::move(name_)), kind(kind_), owner(owner_), origin(origin_) {}
};

}  // namespace zk
