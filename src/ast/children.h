#pragma once

// The child nodes of every node kind, listed once. A walker that only needs
// to reach the nodes below a node goes through `visit_children` and keeps
// explicit cases only for the kinds it treats differently.
//
// Every kind in `ZK_NODE_TYPES` must have a `ChildList` specialisation
// below: the dispatch is generated from that list, so a new kind without
// one does not compile.
//
// Children come in source order. Parameter lists that the parser keeps in
// separate arrays but that are written interleaved (type and lifetime
// parameters, the members, imports and exports of an extern block) are
// merged by the position of their first token. Back links (a declaration a
// name stands for, a variant's enum, the function of a prototype) are not
// children, nor are the declaration attributes and the variables and calls
// the resolver adds beside a node; a node the resolver put in place of a
// written one is, with its own role, just before the node it replaces.

#include <cstddef>
#include <cstdint>

#include "ast/node.h"

namespace zk::ast {

enum class ChildRole : uint8_t {
    Written,   // an expression, statement, declaration or pattern as written
    Type,      // a type as written (a function's prototype included)
    Resolved,  // what resolution put in place of a written node
};

namespace children_detail {

template <typename Visit>
bool one(Visit& visit, Node* child, ChildRole role = ChildRole::Written) {
    return child && visit(child, role);
}

template <typename Visit>
bool each(Visit& visit, const array<Node*>& children, ChildRole role = ChildRole::Written) {
    for (Node* child : children) {
        if (one(visit, child, role)) return true;
    }
    return false;
}

inline int64_t first_offset(const Node* node) {
    const Token* token = node->start_token ? node->start_token : node->token;
    return token ? token->pos.offset : -1;
}

// The nodes of a few lists, each in source order, merged into one.
template <typename Visit, typename... Lists>
bool each_merged(Visit& visit, ChildRole role, const Lists&... lists) {
    constexpr size_t count = sizeof...(Lists);
    const array<Node*>* all[count] = {&lists...};
    size_t at[count] = {};
    for (;;) {
        Node* next = nullptr;
        size_t from = 0;
        for (size_t i = 0; i < count; ++i) {
            const array<Node*>& list = *all[i];
            while (at[i] < list.size() && !list[at[i]]) ++at[i];
            if (at[i] == list.size()) continue;
            Node* candidate = list[at[i]];
            if (!next || first_offset(candidate) < first_offset(next)) {
                next = candidate;
                from = i;
            }
        }
        if (!next) return false;
        ++at[from];
        if (visit(next, role)) return true;
    }
}

// What a kind's list is handed: its record, or the node itself for a kind
// without one.
template <NodeType K>
struct KindRecord {
    static const Node* of(const Node* node) { return node; }
};
#define ZK_KIND_RECORD(kind, record, member)                               \
    template <>                                                            \
    struct KindRecord<NodeType::kind> {                                    \
        static record* of(const Node* node) { return node->data.member; }  \
    };
ZK_NODE_RECORDS(ZK_KIND_RECORD)
#undef ZK_KIND_RECORD

constexpr ChildRole W = ChildRole::Written;
constexpr ChildRole T = ChildRole::Type;
constexpr ChildRole R = ChildRole::Resolved;

// Defined for every kind and for nothing else.
template <NodeType K>
struct ChildList;

// The kinds without child nodes.
#define ZK_LEAF_KIND(kind)                                                 \
    template <>                                                            \
    struct ChildList<NodeType::kind> {                                     \
        template <typename Record, typename Visit>                         \
        static bool visit(Record, Visit&) { return false; }                \
    };
ZK_LEAF_KIND(Error)
ZK_LEAF_KIND(LiteralExpr)
ZK_LEAF_KIND(Primitive)
ZK_LEAF_KIND(Identifier)
ZK_LEAF_KIND(EmptyStmt)
ZK_LEAF_KIND(BranchStmt)
ZK_LEAF_KIND(LifetimeParam)
ZK_LEAF_KIND(InferredType)
ZK_LEAF_KIND(SizeofExpr)
ZK_LEAF_KIND(BindIdentifier)
ZK_LEAF_KIND(ImportSymbol)
ZK_LEAF_KIND(UnitExpr)
#undef ZK_LEAF_KIND

// `ZK_CHILDREN(Kind, Record) { ... }` opens the list of one kind; the body
// reads the record as `d` and reports each child through `one` / `each`.
#define ZK_CHILDREN(kind, record)                            \
    template <>                                              \
    struct ChildList<NodeType::kind> {                       \
        template <typename Visit>                            \
        static bool visit(record d, Visit& v);               \
    };                                                       \
    template <typename Visit>                                \
    bool ChildList<NodeType::kind>::visit(record d, Visit& v)

ZK_CHILDREN(Root, const Root*) { return each(v, d->top_level_decls); }
ZK_CHILDREN(FnProto, const FnProto*) {
    return each_merged(v, T, d->lifetime_params, d->type_params) || each(v, d->params) || one(v, d->return_type, T);
}
ZK_CHILDREN(FnDef, const FnDef*) { return one(v, d->fn_proto, T) || one(v, d->body); }
ZK_CHILDREN(ParamDecl, const ParamDecl*) {
    return one(v, d->type, T) || one(v, d->resolved_default_value, R) || one(v, d->default_value);
}
ZK_CHILDREN(Block, const Block*) { return each(v, d->statements) || one(v, d->return_expr); }
ZK_CHILDREN(ReturnStmt, const ReturnStmt*) { return one(v, d->expr); }
ZK_CHILDREN(VarDecl, const VarDecl*) { return one(v, d->type, T) || one(v, d->expr); }
ZK_CHILDREN(BinOpExpr, const BinOpExpr*) { return one(v, d->op1) || one(v, d->op2); }
ZK_CHILDREN(UnaryOpExpr, const UnaryOpExpr*) { return one(v, d->op1); }
// The binding of `if let Variant{...} = x` begins at `let`, before the
// clause; the clause is read as a pattern, like a case's clauses.
ZK_CHILDREN(IfExpr, const IfExpr*) {
    return one(v, d->binding_decl) || one(v, d->binding_clause) || one(v, d->condition) || one(v, d->then_block) ||
           one(v, d->else_node);
}
ZK_CHILDREN(FnCallExpr, const FnCallExpr*) {
    return one(v, d->fn_ref_expr) || each(v, d->type_args, T) || each(v, d->args);
}
ZK_CHILDREN(ConstructExpr, const ConstructExpr*) {
    return one(v, d->type, T) || each(v, d->items) || each(v, d->field_inits) || one(v, d->spread_expr);
}
ZK_CHILDREN(ParenExpr, const Node*) { return one(v, d->data.child_expr); }
ZK_CHILDREN(StructDecl, const StructDecl*) {
    return each_merged(v, T, d->lifetime_params, d->type_params) || each(v, d->members);
}
ZK_CHILDREN(DotExpr, const DotExpr*) { return one(v, d->resolved_expr, R) || one(v, d->expr); }
ZK_CHILDREN(TypeInfoExpr, const TypeInfoExpr*) { return one(v, d->expr); }
ZK_CHILDREN(SubtypeExpr, const SubtypeExpr*) {
    return one(v, d->type, T) || each_merged(v, T, d->args, d->lifetime_args);
}
ZK_CHILDREN(IndexExpr, const IndexExpr*) { return one(v, d->expr) || one(v, d->subscript); }
ZK_CHILDREN(SliceExpr, const SliceExpr*) { return one(v, d->expr) || one(v, d->start) || one(v, d->end); }
ZK_CHILDREN(RangeExpr, const RangeExpr*) { return one(v, d->start) || one(v, d->end); }
ZK_CHILDREN(TypedefDecl, const TypedefDecl*) { return each(v, d->type_params, T) || one(v, d->type, T); }
ZK_CHILDREN(TypeSigil, const TypeSigil*) { return one(v, d->type, T) || one(v, d->etype, T); }
// A tuple variant's types are those of the fields of the payload struct the
// parser makes of them: they are reached through it.
ZK_CHILDREN(EnumVariant, const EnumVariant*) { return one(v, d->struct_body) || one(v, d->value); }
ZK_CHILDREN(CastExpr, const CastExpr*) { return one(v, d->expr) || one(v, d->dest_type, T); }
ZK_CHILDREN(ForStmt, const ForStmt*) {
    return one(v, d->init) || one(v, d->condition) || one(v, d->post) || one(v, d->bind) ||
           one(v, d->index_bind) || one(v, d->expr) || one(v, d->body);
}
ZK_CHILDREN(WhileStmt, const WhileStmt*) { return one(v, d->condition) || one(v, d->body); }
ZK_CHILDREN(TypeParam, const TypeParam*) { return each(v, d->type_bounds, T) || one(v, d->default_type, T); }
ZK_CHILDREN(PrefixExpr, const PrefixExpr*) { return one(v, d->expr); }
ZK_CHILDREN(ExternDecl, const ExternDecl*) { return each_merged(v, W, d->members, d->imports, d->exports); }
ZK_CHILDREN(TryExpr, const TryExpr*) {
    return one(v, d->resolved_expr, R) || one(v, d->expr) || one(v, d->catch_expr) || one(v, d->catch_err_var) ||
           one(v, d->catch_block);
}
ZK_CHILDREN(AwaitExpr, const AwaitExpr*) { return one(v, d->expr); }
ZK_CHILDREN(ImportDecl, const ImportDecl*) { return each(v, d->symbols); }
ZK_CHILDREN(DeclAttribute, const DeclAttribute*) { return one(v, d->term); }
ZK_CHILDREN(SwitchExpr, const SwitchExpr*) { return one(v, d->expr) || each(v, d->cases); }
ZK_CHILDREN(CaseExpr, const CaseExpr*) {
    return each(v, d->clauses) || one(v, d->destructure_pattern) || one(v, d->body);
}
ZK_CHILDREN(ExportDecl, const ExportDecl*) { return each(v, d->symbols); }
ZK_CHILDREN(FieldInitExpr, const FieldInitExpr*) { return one(v, d->key_expr) || one(v, d->value); }
ZK_CHILDREN(EnumDecl, const EnumDecl*) {
    return each(v, d->type_params, T) || one(v, d->discriminator_type, T) || each(v, d->variants) ||
           one(v, d->base_struct);
}
ZK_CHILDREN(GeneratedFn, const GeneratedFn*) { return one(v, d->fn_proto, T); }
ZK_CHILDREN(ThrowStmt, const ThrowStmt*) { return one(v, d->expr); }
ZK_CHILDREN(ImplementBlock, const ImplementBlockData*) {
    if (each(v, d->interface_types, T)) return true;
    for (const WhereClause& clause : d->where_clauses) {
        if (one(v, clause.bound_type, T)) return true;
    }
    return each(v, d->members);
}
ZK_CHILDREN(PackExpansion, const PackExpansion*) { return one(v, d->expr); }
ZK_CHILDREN(DestructureDecl, const DestructureDecl*) {
    return each(v, d->fields) || one(v, d->resolved_expr, R) || one(v, d->expr);
}
ZK_CHILDREN(DestructureField, const DestructureField*) { return one(v, d->nested); }
ZK_CHILDREN(TupleExpr, const TupleExpr*) { return each(v, d->items); }
#undef ZK_CHILDREN

}  // namespace children_detail

// Calls `visit(child, role)` for each child of `node` in source order, the
// node that resolution put in place of `node` itself first, until a call
// answers true; answers whether one did. Nothing is allocated: the lists are
// read in place.
template <typename Visit>
bool visit_children(const Node* node, Visit&& visit) {
    using namespace children_detail;
    if (one(visit, node->resolved_node, ChildRole::Resolved)) return true;
    switch (node->type) {
#define ZK_CHILD_CASE(kind)                                               \
    case NodeType::kind: {                                                \
        auto* record = KindRecord<NodeType::kind>::of(node);              \
        return record && ChildList<NodeType::kind>::visit(record, visit); \
    }
        ZK_NODE_TYPES(ZK_CHILD_CASE)
#undef ZK_CHILD_CASE
        case NodeType::__COUNT: break;
    }
    return false;
}

// Calls `visit(child, role)` for every child of `node`, as `visit_children`.
template <typename Visit>
void for_each_child(const Node* node, Visit&& visit) {
    visit_children(node, [&](Node* child, ChildRole role) {
        visit(child, role);
        return false;
    });
}

}  // namespace zk::ast
