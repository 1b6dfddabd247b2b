#pragma once

#include <string>

#include "sema/type.h"
#include "util/map.h"

namespace zk {

namespace ast {
struct Node;
}
class Resolver;

// One recorded concrete instance of a generic.
struct TypeEnvEntry {
    std::string name;
    map<ZelType*, ZelType*> subs;  // each type parameter's placeholder to its argument
    ast::Node* node = nullptr;        // the generic's declaration
    ZelType* generic_type = nullptr;  // the generic struct, enum or function type
    ZelType* subtype = nullptr;       // the Subtype instance; null for functions
    bool from_method_sig = false;
};

// The record of every generic instance made in one compilation context,
// shared by all resolvers of that context. Its operations that make and
// resolve instances belong to generic instantiation and are added there;
// the type text reads the tables (qualified names, the dump).
class GenericResolver {
public:
    map<std::string, TypeEnvEntry> fn_envs;      // by instance id
    map<std::string, TypeEnvEntry> struct_envs;  // by the instance's global id

    // Prints every recorded instance to standard output.
    void dump(Resolver* resolver) const;
    // Resolves every recorded struct instance that still lacks its final
    // type, sweeping again while a sweep resolves one (the module passes
    // call it before and after the bodies).
    void resolve_pending(Resolver* resolver);
};

}  // namespace zk
