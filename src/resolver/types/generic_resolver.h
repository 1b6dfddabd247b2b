#pragma once

#include <string>

#include "resolver/types/generic_index.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"

namespace zk {

namespace ast {
struct Node;
}
class Resolver;

// Instances nested deeper than this are never built: past it a generic
// expands itself without end. The uses of such an instance report it.
constexpr int MAX_SUBTYPE_DEPTH = 99;
// The struct, enum and function instances one request may make; past it no
// further instance is built, so that generics whose instances multiply
// (each making several larger ones) end too.
constexpr uint32_t MAX_INSTANCES = 20000;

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
// shared by all resolvers of that context, with the lookup index of the
// instances and the work still pending. The type text reads the tables
// (qualified names, the dump).
class GenericResolver {
public:
    map<std::string, TypeEnvEntry> fn_envs;      // by instance id
    map<std::string, TypeEnvEntry> struct_envs;  // by the instance's global id

    // Records a function instance under `id` unless one is there already
    // (the first record wins). True when recorded now.
    bool record_fn(const std::string& id, std::string name, ast::Node* node, ZelType* generic_fn,
                   map<ZelType*, ZelType*> subs);
    // Records a struct or enum instance under `id` unless one is there
    // already. A recorded instance without final type is pending work.
    bool record_struct(const std::string& id, std::string name, ZelType* generic, ZelType* subtype,
                       map<ZelType*, ZelType*> subs, bool from_method_sig);

    // Prints every recorded instance to standard output.
    void dump(Resolver* resolver) const;
    // Resolves every recorded struct instance that still lacks its final
    // type (the module passes call it before and after the bodies). Each
    // record is visited once, in recording order, records made meanwhile
    // included: one the pass cannot build now (too deep, over the budget,
    // made inside a shallower instance of its generic) it never builds, and
    // the direct use that builds such an instance builds it there.
    void resolve_pending(Resolver* resolver);

    // ---- State of instantiation, shared by the resolvers of the context ----

    InstanceIndex index;
    // Instances whose final struct is being built, to that struct: a
    // request for one of them while it is built gets the struct in the
    // making instead of building it again.
    map<ZelType*, ZelType*> building;
    // Generic structs whose default instance is being made.
    array<ZelType*> defaulting;
    // Instances made in this request, against MAX_INSTANCES.
    uint32_t instances_made = 0;
    // The uses that have had their diagnostic for runaway instantiation: a
    // use that starts one reports it once, however many instances pass it.
    // Null stands for the request's one diagnostic of too many instances.
    map<const ast::Node*, bool> runaway_reported;

private:
    // Records that may still need resolve_pending, in recording order.
    // Entries of the maps never move, so pointers to them stay valid.
    array<TypeEnvEntry*> m_pending;
};

}  // namespace zk
