#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "ast/flow.h"
#include "ast/forward.h"
#include "include/enum.h"
#include "lexer/token.h"
#include "util/array.h"
#include "util/flat_pointer_map.h"
#include "util/map.h"
#include "util/revision.h"

namespace zk::ast {

struct Module;
struct Node;

// Node kinds, in value order.
#define ZK_NODE_TYPES(X)                                                                          \
    X(Error) X(Root) X(FnProto) X(FnDef) X(ParamDecl) X(Block) X(ReturnStmt) X(VarDecl)            \
    X(BinOpExpr) X(UnaryOpExpr) X(LiteralExpr) X(IfExpr) X(FnCallExpr) X(Primitive) X(Identifier)  \
    X(EmptyStmt) X(ConstructExpr) X(ParenExpr) X(StructDecl) X(DotExpr) X(TypeInfoExpr)            \
    X(SubtypeExpr) X(IndexExpr) X(SliceExpr) X(RangeExpr) X(TypedefDecl) X(TypeSigil)              \
    X(EnumVariant) X(CastExpr) X(ForStmt) X(WhileStmt) X(BranchStmt) X(TypeParam)                  \
    X(LifetimeParam) X(PrefixExpr) X(ExternDecl) X(TryExpr) X(AwaitExpr) X(InferredType)           \
    X(ImportDecl) X(SizeofExpr) X(DeclAttribute) X(BindIdentifier) X(SwitchExpr) X(CaseExpr)       \
    X(ImportSymbol) X(ExportDecl) X(FieldInitExpr) X(EnumDecl) X(GeneratedFn) X(ThrowStmt)         \
    X(ImplementBlock) X(PackExpansion) X(DestructureDecl) X(DestructureField) X(UnitExpr)          \
    X(TupleExpr)

enum class NodeType : uint8_t { ZK_NODE_TYPES(ZK_ENUM_ENUMERATOR) __COUNT };

constexpr int NODE_TYPE_COUNT = static_cast<int>(NodeType::__COUNT);
static_assert(NODE_TYPE_COUNT == 57);

// The kind's name as used in messages; "node" for a value past the kinds.
const char* node_type_display_name(NodeType type);

#define ZK_SIGIL_KINDS(X) X(None) X(Pointer) X(Reference) X(Optional) X(MutRef) X(Move) X(FixedArray) X(Span)

enum class SigilKind : uint8_t { ZK_SIGIL_KINDS(ZK_ENUM_ENUMERATOR) __COUNT };

enum class ConversionType : uint8_t { None, NoOp, ValueCast, OwningCoercion };
enum class FnKind : uint8_t { TopLevel, Method, Constructor, Destructor, Lambda };
enum class CaptureMode : uint8_t { ByRef, ByValue };
enum class VarKind : uint8_t { Mutable, Immutable, Constant };
enum class ResolvedTypeSourceKind : uint8_t { None, Explicit, Contextual, Inferred };
enum class IdentifierKind : uint8_t { Value, TypeName, This, ThisType };
enum class ResolvedDeclSourceKind : uint8_t { None, Lexical, Contextual };
enum class ForLoopKind : uint8_t { Empty, Ternary, Range, Iter, IntRange };

// A string that costs one pointer while it is empty, for node fields that
// few nodes fill (every node pays for the field, only declarations for the
// text). Reads go through `view`.
class CompactString {
public:
    CompactString() = default;
    CompactString(const CompactString& other) { assign(other.view()); }
    CompactString(CompactString&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    CompactString& operator=(const CompactString& other) {
        if (this != &other) assign(other.view());
        return *this;
    }
    CompactString& operator=(CompactString&& other) noexcept {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    CompactString& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    ~CompactString() {
        if (m_rep) release(m_rep);
    }

    bool empty() const { return m_rep == nullptr; }
    size_t size() const { return m_rep ? m_rep->size : 0; }
    std::string_view view() const { return m_rep ? std::string_view(m_rep->text(), m_rep->size) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    friend bool operator==(const CompactString& a, std::string_view b) { return a.view() == b; }

private:
    // The length, then the bytes and a terminating zero, in words from the
    // small-list allocator (a declaration's id is short and short-lived).
    struct Rep {
        size_t size;
        char* text() { return reinterpret_cast<char*>(this + 1); }
    };
    static size_t words_for(size_t size) { return (sizeof(Rep) + size + sizeof(size_t)) / sizeof(size_t); }
    static void release(Rep* rep) {
        array_allocator<size_t>().deallocate(reinterpret_cast<size_t*>(rep), words_for(rep->size));
    }
    void assign(std::string_view text);

    Rep* m_rep = nullptr;
};

// A list that costs one pointer while it is empty, for node fields that few
// nodes fill. Its elements are plain values (pointers, small records).
template <typename T>
class CompactList {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(size_t));

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    CompactList() = default;
    CompactList(std::initializer_list<T> items) { assign(items.begin(), items.size()); }
    CompactList(const CompactList& other) { assign(other.begin(), other.size()); }
    CompactList(CompactList&& other) noexcept : m_rep(std::exchange(other.m_rep, nullptr)) {}
    CompactList& operator=(const CompactList& other) {
        if (this != &other) assign(other.begin(), other.size());
        return *this;
    }
    CompactList& operator=(CompactList&& other) noexcept {
        std::swap(m_rep, other.m_rep);
        return *this;
    }
    ~CompactList() {
        if (m_rep) release(m_rep);
    }

    bool empty() const { return size() == 0; }
    size_t size() const { return m_rep ? m_rep->size : 0; }
    T* begin() { return m_rep ? m_rep->items() : nullptr; }
    T* end() { return begin() + size(); }
    const T* begin() const { return m_rep ? m_rep->items() : nullptr; }
    const T* end() const { return begin() + size(); }
    T& operator[](size_t index) { return begin()[index]; }
    const T& operator[](size_t index) const { return begin()[index]; }

    void add(const T& value) {
        if (!m_rep || m_rep->size == m_rep->capacity) {
            // Copied first: `value` may live in the storage that moves.
            const T copy = value;
            grow(m_rep ? m_rep->capacity * 2 : 4);
            m_rep->items()[m_rep->size++] = copy;
            return;
        }
        m_rep->items()[m_rep->size++] = value;
    }
    void clear() {
        if (m_rep) m_rep->size = 0;
    }

    friend bool operator==(const CompactList& a, const CompactList& b) { return equal(a, b.begin(), b.size()); }
    friend bool operator==(const CompactList& a, const array<T>& b) { return equal(a, b.data(), b.size()); }

private:
    // The size and room, then the elements, in words from the small-list
    // allocator.
    struct Rep {
        size_t size;
        size_t capacity;
        T* items() { return reinterpret_cast<T*>(this + 1); }
    };
    static size_t words_for(size_t capacity) {
        return (sizeof(Rep) + capacity * sizeof(T) + sizeof(size_t) - 1) / sizeof(size_t);
    }
    static Rep* allocate(size_t capacity) {
        auto* rep = reinterpret_cast<Rep*>(array_allocator<size_t>().allocate(words_for(capacity)));
        rep->capacity = capacity;
        return rep;
    }
    static void release(Rep* rep) {
        array_allocator<size_t>().deallocate(reinterpret_cast<size_t*>(rep), words_for(rep->capacity));
    }
    static bool equal(const CompactList& a, const T* items, size_t count) {
        if (a.size() != count) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!(a[i] == items[i])) return false;
        }
        return true;
    }
    void grow(size_t capacity) {
        Rep* rep = allocate(capacity);
        rep->size = size();
        if (rep->size) std::memcpy(static_cast<void*>(rep->items()), begin(), rep->size * sizeof(T));
        if (m_rep) release(m_rep);
        m_rep = rep;
    }
    void assign(const T* items, size_t count) {
        if (count == 0) {
            clear();
            return;
        }
        if (!m_rep || m_rep->capacity < count) {
            Rep* rep = allocate(count);
            if (m_rep) release(m_rep);
            m_rep = rep;
        }
        m_rep->size = count;
        std::memcpy(static_cast<void*>(m_rep->items()), items, count * sizeof(T));
    }

    Rep* m_rep = nullptr;
};

enum DeclFlag : uint32_t {
    DECL_NONE = 0,
    DECL_PRIVATE = 1,
    DECL_EXTERN = 2,
    DECL_IS_ENTRY = 4,
    DECL_PROTECTED = 8,
    DECL_MUTABLE = 16,
    DECL_STATIC = 32,
    DECL_ASYNC = 64,
    DECL_UNSAFE = 128,
    DECL_EXPORTED = 256,
};

struct DeclSpec {
    uint32_t flags = DECL_NONE;
    array<Node*> attributes;

    bool has_flag(DeclFlag flag) const { return (flags & flag) != 0; }
    bool is_exported() const { return has_flag(DECL_EXPORTED); }
    bool is_mutable() const { return has_flag(DECL_MUTABLE); }
    bool is_extern() const { return has_flag(DECL_EXTERN); }
    bool is_static() const { return has_flag(DECL_STATIC); }
    bool is_async() const { return has_flag(DECL_ASYNC); }
    bool is_unsafe() const { return has_flag(DECL_UNSAFE); }
    Visibility get_visibility() const;
};

struct CapturePath {
    Node* function = nullptr;
    int32_t capture_index = 0;

    bool operator==(const CapturePath&) const = default;
};

struct SemanticAnalysis {
    bool escaped = false;
    bool moved = false;
    bool is_enabled = true;
    ConversionType conversion_type = ConversionType::None;
    // Filled for the few identifiers that name a captured variable.
    CompactList<CapturePath> capture_path;

    bool is_capture() const { return !capture_path.empty(); }
};

// ---- Kind records ---------------------------------------------------------

struct Root {
    array<Node*> top_level_decls;
};

struct FnProto {
    struct ProjectionCopySummary {
        int32_t index = 0;
        array<int32_t> param_indices;
        bool from_this = false;
    };

    array<Node*> params;
    Node* return_type = nullptr;
    Node* fn_def_node = nullptr;
    array<Node*> type_params;
    array<Node*> lifetime_params;
    bool is_vararg = false;
    bool is_type_expr = false;
    // The header's parameter list is still being typed (its "(" or ")" is
    // missing): the body may name parameters not written yet, and calls
    // may pass them.
    bool params_still_to_type = false;
    // The header's line ended after its result type, before its "{" or
    // ";" (`func f() Array` above the body): the type may still grow.
    bool return_still_to_type = false;
    array<ZelLifetime*> resolved_param_lifetimes;
    ZelLifetime* resolved_return_lifetime = nullptr;
    array<int32_t> this_copy_edge_param_indices;
    array<int32_t> return_copy_edge_param_indices;
    array<ProjectionCopySummary> return_projection_copy_summaries;
    bool return_copy_edge_from_this = false;
    bool copy_edge_summary_valid = false;
    array<Node*> requires_exclusive_capture_roots;
    array<Node*> requires_exclusive_capture_sources;
    array<Node*> moved_capture_roots;
    array<Node*> moved_capture_sources;
    array<SinkKind> moved_capture_kinds;
};

struct FnCapture {
    Node* decl = nullptr;
    CaptureMode mode = CaptureMode::ByRef;
};

struct FnDef {
    Node* fn_proto = nullptr;
    Node* body = nullptr;
    FnKind fn_kind = FnKind::TopLevel;
    DeclSpec* decl_spec = nullptr;
    array<FnCapture> captures;
    flat_pointer_map<Node*, int32_t> capture_map;  // allocated on the first capture
    array<std::string> value_captures;
    bool is_generated = false;
    bool has_try = false;
    bool has_cleanup = false;
    // Whether a walk of the body may meet a function definition: the
    // parser clears it for a body it built without one, and the resolver
    // sets it again where it puts a generated lambda into the body.
    bool body_may_hold_fns = true;
    array<Node*> variants;
    array<Node*> call_sites;
    FlowState flow;
    uint64_t applied_receiver_copy_effect_call_count = 0;
    int32_t next_decl_order = 0;

    bool is_static() const { return decl_spec && decl_spec->is_static(); }
    bool is_async() const { return decl_spec && decl_spec->is_async(); }
    bool is_instance_method() const {
        return (fn_kind == FnKind::Method && !is_static()) || fn_kind == FnKind::Constructor ||
               fn_kind == FnKind::Destructor;
    }

    // The function's ownership graph, reached through the function.
    void add_terminal(Node* node) { flow.add_terminal(node); }
    void add_ref_edge(Node* from, Node* to, int64_t edge_offset) { flow.add_ref_edge(from, to, edge_offset); }
    void add_sink_edge(Node* from, Node* to, SinkKind kind) { flow.add_sink_edge(from, to, kind); }
    bool is_sunk(Node* node) const { return flow.is_sunk(node); }
    bool is_maybe_sunk(Node* node) const { return flow.is_maybe_sunk(node); }
    Node* sink_target(Node* node) const { return flow.sink_target(node); }
    uint64_t current_edge_offset(Node* node) const { return flow.current_edge_offset(node); }
    void bump_edge_offset(Node* node) { flow.bump_edge_offset(node); }
    void copy_ref_edges(Node* to, Node* from, bool fallback_to_source, int64_t edge_offset) {
        flow.copy_ref_edges(to, from, fallback_to_source, edge_offset);
    }
};

struct ParamDecl {
    Node* type = nullptr;
    bool is_variadic = false;
    // The last parameter of a list left open (`words: &Array` above the
    // body): its type may still be being typed.
    bool end_still_to_type = false;
    Node* default_value = nullptr;
    Node* resolved_default_value = nullptr;
    ZelLifetime* borrow_lifetime = nullptr;

    Node* effective_default_value() const { return resolved_default_value ? resolved_default_value : default_value; }
};

struct Block {
    array<Node*> statements;
    array<Node*> implicit_vars;
    array<Node*> stmt_temp_vars;
    array<Node*> cleanup_vars;
    Scope* scope = nullptr;
    bool is_arrow = false;
    Node* return_expr = nullptr;
    bool has_braces = false;
    bool is_unsafe = false;
};

struct ReturnStmt {
    Node* expr = nullptr;
};

struct ThrowStmt {
    Node* expr = nullptr;
};

struct AwaitExpr {
    Node* expr = nullptr;
};

using ConstValue = std::variant<int64_t, double, std::string>;

struct VarDecl {
    Token* identifier = nullptr;
    Node* type = nullptr;
    Node* expr = nullptr;
    VarKind kind = VarKind::Mutable;
    bool is_field = false;
    bool is_embed = false;
    ZelStructMember* resolved_field = nullptr;
    std::optional<ConstValue> resolved_value;
    DeclSpec* decl_spec = nullptr;
    bool is_generated = false;
    // A declaration whose line ended before its ";" (`count: int` typed
    // above the next field, `var child = this` on the way to
    // `this.items.len() - 1;`): its default or its value may still come.
    bool end_still_to_type = false;
    Node* initialized_at = nullptr;
    Node* initialized_at_copy = nullptr;
    Node* narrowed_from = nullptr;
    int32_t stmt_owner_index = -1;
};

struct BinOpExpr {
    TokenType op_type = TokenType::ERROR;
    Node* op1 = nullptr;
    Node* op2 = nullptr;
    Node* resolved_call = nullptr;
    bool is_initializing = false;
    array<Node*> rhs_narrow_vars;
    // What an assignment writes when that is not `op1`: the optional of an
    // unwrap assigned in the later revision (`x! = v` writes x).
    Node* assign_target = nullptr;
};

struct UnaryOpExpr {
    TokenType op_type = TokenType::END;
    Node* op1 = nullptr;
    bool is_suffix = false;
    Node* resolved_call = nullptr;
};

struct TryExpr {
    Node* expr = nullptr;
    Node* catch_expr = nullptr;
    Node* catch_block = nullptr;
    Node* catch_err_var = nullptr;
    Node* resolved_expr = nullptr;
};

struct FnCallExpr {
    Node* fn_ref_expr = nullptr;
    array<Node*> args;
    array<Node*> type_args;
    bool is_builtin = false;
    // The ")" is missing (the arguments are still being typed): arguments
    // too few are not yet a fault.
    bool args_left_open = false;
    Node* generated_fn = nullptr;
    array<Node*> post_narrow_vars;
    // The prototype whose summaries the call reads, kept from its first
    // lookup: the passes after the bodies read it at every call site, when
    // the callee's declaration is long out of the caches. Forgotten when
    // the call is resolved again.
    FnProto* effect_proto = nullptr;
    bool effect_proto_known = false;
};

struct IfExpr {
    Node* binding_decl = nullptr;
    Node* binding_clause = nullptr;
    Node* condition = nullptr;
    Node* then_block = nullptr;
    Node* else_node = nullptr;
    array<Node*> post_narrow_vars;
    bool is_ternary = false;
    // `if let` ending its line above the body: the name it binds and its
    // value are still to be typed.
    bool binding_still_to_type = false;
};

struct StructDecl {
    array<Node*> members;
    // A method's header is still being typed (its parameter list open) or
    // went, its body left: the interfaces may be implemented by it.
    bool member_being_typed = false;
    // Its type-parameter list is still being typed (`struct Pair<` above
    // the fields): the names its members read and the arguments its uses
    // pass may be parameters to come.
    bool type_params_still_to_type = false;
    ContainerKind kind{};
    array<Node*> type_params;
    array<Node*> lifetime_params;
    DeclSpec* decl_spec = nullptr;
};

struct WhereClause {
    Token* param_name = nullptr;
    Node* bound_type = nullptr;
};

struct ImplementBlockData {
    array<Node*> interface_types;
    array<Node*> members;
    array<WhereClause> where_clauses;
    WhereCondition* resolved_where_cond = nullptr;
};

struct ExternDecl {
    Token* type = nullptr;
    DeclSpec* decl_spec = nullptr;
    array<Node*> members;
    array<Node*> imports;
    array<Node*> exports;
};

struct FieldInitExpr {
    Token* token = nullptr;
    Token* field = nullptr;
    Node* value = nullptr;
    Node* key_expr = nullptr;
    ZelStructMember* resolved_field = nullptr;
    void* compiled_field_address = nullptr;
};

struct DestructureField {
    Token* field_name = nullptr;
    Token* binding_name = nullptr;
    Node* nested = nullptr;
    ZelStructMember* resolved_field = nullptr;
    SigilKind sigil = SigilKind::None;
    bool is_rest = false;
};

struct DestructureDecl {
    array<Node*> fields;
    Node* expr = nullptr;
    Node* resolved_expr = nullptr;
    VarKind kind = VarKind::Mutable;
    array<Node*> generated_vars;
    Node* temp_var = nullptr;
    bool is_array = false;
    bool is_tuple = false;
    ZelStructMember* resolved_index_method = nullptr;
    ZelStructMember* resolved_slice_method = nullptr;
    ZelStructMember* resolved_as_tuple = nullptr;
    ZelType* as_tuple_result_type = nullptr;

    Node* effective_expr() const { return resolved_expr ? resolved_expr : expr; }
};

struct ConstructExpr {
    bool is_new = false;
    bool is_array_literal = false;
    // Set by the later revision's parser for a tuple-enum variant built with
    // call syntax; always false in the earlier revision.
    bool is_tuple_enum_construct = false;
    // A construction whose closer is missing (a tuple-enum variant's ")",
    // a struct's "}"), as `FnCallExpr::args_left_open`: the fields and
    // values not written yet are still being typed.
    bool values_left_open = false;
    array<Node*> items;
    array<Node*> field_inits;
    Node* type = nullptr;
    Node* spread_expr = nullptr;
    bool use_list_init = false;
    bool use_kv_init = false;
    bool use_alloc_init = false;
    ResolvedTypeSourceKind resolved_type_source = ResolvedTypeSourceKind::None;
    bool resolved_type_is_ambiguous = false;
};

struct TupleExpr {
    array<Node*> items;
};

struct TypedefDecl {
    Node* type = nullptr;
    Token* identifier = nullptr;
    array<Node*> type_params;
};

struct DotExpr {
    Node* expr = nullptr;
    Node* resolved_expr = nullptr;
    Token* field = nullptr;
    ZelStructMember* resolved_struct_member = nullptr;
    int64_t resolved_value = 0;
    Node* resolved_decl = nullptr;
    bool should_resolve_variant = false;
    bool resolved_can_shorthand = false;
    bool resolved_shorthand_is_ambiguous = false;
    bool is_optional_chain = false;
    DotKind resolved_dot_kind = DotKind::Field;
    int32_t resolved_index = 0;
    Node* narrowed_var = nullptr;

    Node* effective_expr() const { return resolved_expr ? resolved_expr : expr; }
};

struct TypeInfoExpr {
    Node* expr = nullptr;
    Node* resolved_ctor = nullptr;
};

struct SubtypeExpr {
    Node* type = nullptr;
    array<Node*> args;
    array<Node*> lifetime_args;
};

struct IndexExpr {
    Node* expr = nullptr;
    Node* subscript = nullptr;
    ZelStructMember* resolved_method = nullptr;
    // The "]" is missing (`this.entries[at` with the rest still to be
    // typed): what the expression goes on to is not known yet.
    bool left_open = false;
};

struct SliceExpr {
    Node* expr = nullptr;
    Node* start = nullptr;
    Node* end = nullptr;
    ZelStructMember* resolved_method = nullptr;
};

struct RangeExpr {
    Node* start = nullptr;
    Node* end = nullptr;
};

struct Identifier {
    IdentifierKind kind = IdentifierKind::Value;
    Node* decl = nullptr;
    bool decl_is_provisional = false;
    ResolvedDeclSourceKind resolved_decl_source = ResolvedDeclSourceKind::None;
    bool resolved_decl_is_ambiguous = false;
    // A word standing alone for a statement still being typed (`l` on the
    // way to `let` above the next statement, `retur this.x;`): the parser
    // says the fault; the word is not said undeclared as well.
    bool statement_being_typed = false;
};

struct CastExpr {
    Node* dest_type = nullptr;
    Node* expr = nullptr;
};

struct ForStmt {
    ForLoopKind kind = ForLoopKind::Empty;
    ForLoopKind resolved_kind = ForLoopKind::Empty;
    Node* init = nullptr;
    Node* condition = nullptr;
    Node* post = nullptr;
    Node* body = nullptr;
    Node* bind = nullptr;
    Node* index_bind = nullptr;
    Node* expr = nullptr;
    SigilKind bind_sigil = SigilKind::None;
};

struct WhileStmt {
    Node* condition = nullptr;
    Node* body = nullptr;
};

struct SwitchExpr {
    Node* expr = nullptr;
    array<Node*> cases;
    bool is_type_switch = false;
    // Used as a value with an arm that gives none: reported at the switch,
    // so such an arm's missing value is no second fault.
    bool missing_value_reported = false;
    // The subject ends its line and the "{" after it is still to come
    // (`switch this` on the way to `switch this.kind {`): the arms below
    // are not held against what it gives so far.
    bool subject_being_typed = false;
    // Its "}" is missing (the text ends among its arms, or they are still
    // being typed): more arms may come, so none is known to be missing.
    bool arms_left_open = false;
};

struct CaseExpr {
    array<Node*> clauses;
    Node* destructure_pattern = nullptr;
    Node* body = nullptr;
    bool is_else = false;
};

struct TypeSigil {
    Node* type = nullptr;
    SigilKind sigil = SigilKind::None;
    Node* etype = nullptr;
    std::string lifetime;
    uint32_t fixed_size = 0;
    bool is_mut = false;
};

struct EnumVariant {
    Node* parent = nullptr;
    Token* name = nullptr;
    Node* value = nullptr;
    int64_t resolved_value = -1;
    Node* struct_body = nullptr;
    array<Node*> tuple_types;
    bool is_tuple_form = false;
    ZelType* resolved_type = nullptr;
    ZelEnumVariant* resolved_enum_variant = nullptr;
    ResolveStatus resolve_status{};
};

struct PrefixExpr {
    Token* prefix = nullptr;
    Node* expr = nullptr;
};

struct PackExpansion {
    Node* expr = nullptr;
    bool can_forward_directly = false;
};

struct TypeParam {
    int64_t index = 0;
    array<Node*> type_bounds;
    Node* default_type = nullptr;
    Node* source_decl = nullptr;
    std::string lifetime_bound;
    bool is_variadic = false;
};

struct LifetimeParam {
    int64_t index = 0;
    std::string bound;
    Node* source_decl = nullptr;
};

// Also the record of an ExportDecl node.
struct ImportDecl {
    Token* path = nullptr;
    Token* alias = nullptr;
    Token* match_all = nullptr;
    array<Node*> symbols;
    Module* resolved_module = nullptr;
    DeclSpec* decl_spec = nullptr;
};
using ExportDecl = ImportDecl;

struct ImportSymbol {
    Token* name = nullptr;
    Token* alias = nullptr;
    Node* import = nullptr;
    Node* resolved_decl = nullptr;

    std::string output_name() const;
};

struct DeclAttribute {
    Node* term = nullptr;
};

struct EnumDecl {
    DeclSpec* decl_spec = nullptr;
    array<Node*> variants;
    Node* base_struct = nullptr;
    Token* discriminator_field = nullptr;
    Node* discriminator_type = nullptr;
    array<Node*> type_params;

    std::string get_discriminator_field() const;
};

struct GeneratedFn {
    Node* original_fn = nullptr;
    ZelType* fn_subtype = nullptr;
    Node* fn_proto = nullptr;
};

// Declared for completeness of the record set; no node kind carries it.
struct VarIdentifier {
    Node* size_expr = nullptr;
};

// Kinds that carry a record of their own, with the record type and the
// member of NodeData that points to it. ParenExpr holds its inner
// expression directly and the remaining kinds carry nothing.
#define ZK_NODE_RECORDS(X)                                \
    X(Root, Root, root)                                   \
    X(FnProto, FnProto, fn_proto)                         \
    X(FnDef, FnDef, fn_def)                               \
    X(ParamDecl, ParamDecl, param_decl)                   \
    X(Block, Block, block)                                \
    X(ReturnStmt, ReturnStmt, return_stmt)                \
    X(VarDecl, VarDecl, var_decl)                         \
    X(BinOpExpr, BinOpExpr, bin_op_expr)                  \
    X(UnaryOpExpr, UnaryOpExpr, unary_op_expr)            \
    X(IfExpr, IfExpr, if_expr)                            \
    X(FnCallExpr, FnCallExpr, fn_call_expr)               \
    X(Identifier, Identifier, identifier)                 \
    X(ConstructExpr, ConstructExpr, construct_expr)       \
    X(StructDecl, StructDecl, struct_decl)                \
    X(DotExpr, DotExpr, dot_expr)                         \
    X(TypeInfoExpr, TypeInfoExpr, type_info_expr)         \
    X(SubtypeExpr, SubtypeExpr, subtype_expr)             \
    X(IndexExpr, IndexExpr, index_expr)                   \
    X(SliceExpr, SliceExpr, slice_expr)                   \
    X(RangeExpr, RangeExpr, range_expr)                   \
    X(TypedefDecl, TypedefDecl, typedef_decl)             \
    X(TypeSigil, TypeSigil, sigil_type)                   \
    X(EnumVariant, EnumVariant, enum_variant)             \
    X(CastExpr, CastExpr, cast_expr)                      \
    X(ForStmt, ForStmt, for_stmt)                         \
    X(WhileStmt, WhileStmt, while_stmt)                   \
    X(TypeParam, TypeParam, type_param)                   \
    X(LifetimeParam, LifetimeParam, lifetime_param)       \
    X(PrefixExpr, PrefixExpr, prefix_expr)                \
    X(ExternDecl, ExternDecl, extern_decl)                \
    X(TryExpr, TryExpr, try_expr)                         \
    X(AwaitExpr, AwaitExpr, await_expr)                   \
    X(ImportDecl, ImportDecl, import_decl)                \
    X(DeclAttribute, DeclAttribute, decl_attribute)       \
    X(SwitchExpr, SwitchExpr, switch_expr)                \
    X(CaseExpr, CaseExpr, case_expr)                      \
    X(ImportSymbol, ImportSymbol, import_symbol)          \
    X(ExportDecl, ExportDecl, export_decl)                \
    X(FieldInitExpr, FieldInitExpr, field_init_expr)      \
    X(EnumDecl, EnumDecl, enum_decl)                      \
    X(GeneratedFn, GeneratedFn, generated_fn)             \
    X(ThrowStmt, ThrowStmt, throw_stmt)                   \
    X(ImplementBlock, ImplementBlockData, implement_block) \
    X(PackExpansion, PackExpansion, pack_expansion)       \
    X(DestructureDecl, DestructureDecl, destructure_decl) \
    X(DestructureField, DestructureField, destructure_field) \
    X(TupleExpr, TupleExpr, tuple_expr)

// One record per node kind, reached by pointer so that a node stays small
// whatever its kind; the records live in the node pool beside the nodes.
union NodeData {
#define ZK_NODE_DATA_MEMBER(kind, record, member) record* member;
    ZK_NODE_RECORDS(ZK_NODE_DATA_MEMBER)
#undef ZK_NODE_DATA_MEMBER
    Node* child_expr;
    VarIdentifier* var_identifier;
    void* raw;
};
static_assert(sizeof(NodeData) == sizeof(void*));

// Every node of a request pays for each field here (a few per source line),
// so the small fields share words and the fields few nodes fill (the global
// id, statement attributes, capture paths) cost one pointer while empty.
struct Node {
    NodeType type;
    IntrinsicSymbol symbol{};
    uint32_t id = 0;
    Token* token = nullptr;
    Module* module = nullptr;
    std::string name;
    ZelType* resolved_type = nullptr;
    SemanticAnalysis analysis;
    Node* parent_fn = nullptr;
    Node* root_node = nullptr;
    int32_t index = 0;
    int32_t decl_order = -1;
    Node* parent = nullptr;
    // Statement attributes (`@[...]` before a statement).
    CompactList<Node*> attributes;
    Token* start_token = nullptr;
    Token* end_token = nullptr;
    CompactString global_id;
    Node* resolved_outlet = nullptr;
    Node* resolved_node = nullptr;
    NodeData data{.raw = nullptr};

    // The common fields only: the kind record is attached by the pool.
    explicit Node(NodeType node_type) : type(node_type) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Copies this node into `target`, a node of the same kind with its own
    // record. Child nodes, tokens, types and specs are shared; arrays,
    // strings, maps and flow states become the target's own. The target's
    // identity (id, root, tokens, global id, symbol, order, outlet and
    // replacement node) is left alone.
    void clone(Node* target) const;
    // `clone` for the copy of a member in a generic instance. A function
    // definition's copy shares the generic's body, which is walked only as
    // the generic's: it starts with an empty flow state and no variants of
    // its own instead of copies of the generic's.
    void clone_declaration(Node* target) const;

    // The declaration an expression stands for. The earlier revision looks
    // generic members up by instance id; the later one ignores the id.
    Node* get_decl(std::optional<uint32_t> variant = std::nullopt, Revision revision = Revision::Earlier);

    DeclSpec declspec() const;
    DeclSpec* get_declspec() const;
    DeclSpec& declspec_ref() const;

    Node* get_root_node() { return root_node ? root_node : this; }
    bool is_mutable() const { return type == NodeType::VarDecl && data.var_decl->kind == VarKind::Mutable; }
    bool can_escape() const {
        return !(type == NodeType::Identifier && data.identifier->kind != IdentifierKind::Value);
    }
    bool is_heap_allocated() const { return analysis.escaped; }

private:
    // The fields every kind has, as `clone` copies them.
    void clone_common(Node* target) const;
};
static_assert(sizeof(Node) == 168);

}  // namespace zk::ast

template <>
struct EnumNameList<zk::ast::NodeType> {
    static constexpr const char* text = ZK_NODE_TYPES(ZK_ENUM_NAME_TEXT);
};

template <>
struct EnumNameList<zk::ast::SigilKind> {
    static constexpr const char* text = ZK_SIGIL_KINDS(ZK_ENUM_NAME_TEXT);
};
