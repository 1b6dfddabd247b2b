#pragma once

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "ast/module.h"
#include "ast/node.h"
#include "errors/error.h"
#include "lexer/token.h"
#include "resolver/resolve_context.h"
#include "resolver/resolve_scope.h"
#include "resolver/types/type_formatter.h"
#include "sema/intrinsic.h"
#include "sema/members.h"
#include "sema/type.h"
#include "util/array.h"
#include "util/map.h"
#include "util/pointer_map.h"

namespace zk {

namespace ast {
class BorrowLeafWalker;
}

// Results already made within one substitution (substitution.cpp).
struct TypeMemo;

// An `await` found in an expression and the node at which evaluation
// resumes after it: the await itself, or the innermost `try` around it.
struct AwaitSite {
    ast::Node* await_expr = nullptr;
    ast::Node* resume_expr = nullptr;
};

// The checker over the state that all resolvers of one compilation context
// share. Resolvers are cheap: one is made wherever one is needed, and many
// may exist over one ResolveContext at a time.
class Resolver {
public:
    explicit Resolver(ResolveContext* ctx) : m_ctx(ctx) {}
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    ResolveContext* context() const { return m_ctx; }
    ast::Module* current_module() const { return m_module; }
    void set_current_module(ast::Module* module) { m_module = module; }

    // ---- Start-up ----------------------------------------------------------

    // Creates the system types, the "static" lifetime, the "Lambda" struct,
    // the primitive names and the intrinsic-name table. Once per context: a
    // second call does nothing.
    void context_init_primitives();
    // Makes `name` a builtin type name for `type`.
    void add_primitive(const std::string& name, ZelType* type);
    ZelType* create_type_symbol(std::optional<std::string> name, ZelType* type);
    // Appends the module's exports, in order, to the builtins.
    void context_init_builtins(ast::Module* module);

    // ---- Intrinsics --------------------------------------------------------

    // The intrinsic symbol of a declaration, cached on the node once found.
    IntrinsicSymbol resolve_intrinsic_symbol(ast::Node* node);
    // Makes the intrinsics module's functions the declarations of their symbols.
    void register_intrinsic_decls(ast::Module* module);
    ast::Node* get_intrinsic_decl(IntrinsicSymbol symbol) const;
    // Whether a builtin type meets an operator trait by itself.
    bool builtin_satisfies_intrinsic(ZelType* type, IntrinsicSymbol symbol) const;
    // Whether a struct implements the interface of a module-qualified
    // intrinsic name such as "std.ops.IndexMut".
    bool has_interface_impl(ZelTypeStruct* struct_record, std::string_view name) const;
    // The intrinsic symbols of an interface and of the interfaces it embeds.
    array<IntrinsicSymbol> interface_get_intrinsics(ZelType* interface_type);

    // ---- Small lookups -----------------------------------------------------

    // The first builtin named `name`, or null.
    ast::Node* get_builtin(std::string_view name) const { return m_ctx->builtins.find(name); }
    ast::Node* get_builtin(const ScopeKey& key) const { return m_ctx->builtins.find(key); }
    static ZelType* node_get_type(ast::Node* node);
    static ZelType* to_value_type(ZelType* type) {
        return type && type->kind == TypeKind::TypeSymbol ? type->data.type_symbol.giving_type : type;
    }

    // ---- Type constructors -------------------------------------------------

    ast::Node* create_node(ast::NodeType type);
    ZelType* create_type(TypeKind kind);
    // A new, uninterned type of a pointer kind over `elem`.
    ZelType* create_pointer_type(ZelType* elem, TypeKind kind);
    ZelType* create_int_type(int32_t bit_count, bool is_unsigned);
    ZelType* create_float_type(int32_t bit_count);
    // A generated variable declaration with no type written.
    ast::Node* get_dummy_var(const std::string& name, ast::Node* expr);
    // The one type of `kind` (Pointer, Reference, MutRef, MoveRef or
    // Optional) over `elem` in this context.
    ZelType* get_pointer_type(ZelType* elem, TypeKind kind);

    // ---- Types: interning, equality, struct form, type text ----------------

    ZelType* get_array_type(ZelType* elem);
    // Interned only without a lifetime; a span with a lifetime is new each call.
    ZelType* get_span_type(ZelType* elem, bool is_mut, ZelLifetime* lifetime);
    ZelType* get_fixed_array_type(ZelType* elem, uint32_t size);
    ZelType* get_tuple_type(const TypeList& elements);
    // Interned unless `ret` is a placeholder. Type parameters and lifetime
    // parameters, when given, are part of the identity, so an unrelated
    // function with the same signature never receives them.
    ZelType* get_fn_type(ZelType* ret, const TypeList& params, bool is_variadic, ZelType* container,
                         bool is_extern, const TypeList* type_params,
                         const array<ZelLifetime*>* lifetime_params = nullptr);
    // The runtime Promise / Shared / Result instances; null while the
    // runtime generic is not known.
    ZelType* get_promise_type(ZelType* value);
    ZelType* get_shared_type(ZelType* value);
    ZelType* get_result_type(ZelType* value, ZelType* err);
    ZelType* get_wrapped_type(ZelType* elem, TypeKind kind);
    ZelType* get_lambda_for_fn(ZelType* fn_type);
    ZelType* with_first_ref_lifetime(ZelType* type, ZelLifetime* lt);
    bool is_same_type(ZelType* a, ZelType* b);
    bool is_result_type(ZelType* type);
    ZelTypeSubtype* get_promise_subtype(ZelType* type);
    bool is_promise_type(ZelType* type) { return get_promise_subtype(type) != nullptr; }
    ZelType* get_promise_value_type(ZelType* type);
    ZelType* eval_struct_type(ZelType* type, ast::Node* origin);
    ZelTypeStruct* resolve_struct_type(ZelType* type);
    bool is_struct_type(ZelType* type);
    ZelStructMember* get_struct_member(ZelType* type, const std::string& name);

    // A global id as types carry it: an id longer than MAX_GLOBAL_ID_LENGTH
    // becomes its generic's part with a number that stands for the whole
    // text, the same number for the same text, so equal ids stay equal
    // while ids built from ids stay short (Pair<T, T> nested twenty deep
    // would otherwise spell out a million arguments).
    static constexpr size_t MAX_GLOBAL_ID_LENGTH = 1024;
    void compact_global_id(std::string& id);
    std::string format_type(ZelType* type, bool for_display);
    std::string format_type(ZelType* type, FormatOptions options);
    std::string format_type_display(ZelType* type) { return format_type(type, true); }
    std::string format_type_id(ZelType* type) { return format_type(type, false); }
    std::string format_type_data(TypeKind kind, ZelType::Data* data, bool for_display);
    std::string format_type_data(TypeKind kind, ZelType::Data* data, FormatOptions options);
    std::string format_type_list(const TypeList& type_list, bool for_display);
    std::string format_type_list(const TypeList& type_list, FormatOptions options);
    std::string resolve_display_name(ast::Node* node);
    std::string format_type_qualified_name(ZelType* type, const std::string& module_id);
    std::string resolve_qualified_name(ast::Node* node);
    std::string resolve_global_id(ast::Node* node);
    // `resolve_global_id` written into `out`, reusing its storage: every
    // named node that is checked gets its global id.
    void write_global_id(ast::Node* node, std::string& out);
    // `Module::global_id` of `module` (empty without one), kept for the
    // module last asked about: a module's identity never changes.
    const std::string& module_global_id(ast::Module* module);

    // ---- Generic instantiation (generics.cpp) -----------------------------

    // The instance of a generic struct (or, through get_enum_subtype, enum)
    // for the arguments, found or made; its final type is not built here.
    ZelType* get_subtype(ZelType* generic, const TypeList& type_args);
    // The concrete type of an instance, built on first use; the instance
    // itself when it cannot be built.
    ZelType* resolve_subtype(ZelType* subtype, ast::Node* origin);
    // The generated function of a generic function for the arguments (one
    // per type parameter), found or made.
    ast::Node* get_fn_variant(ZelType* generic_fn, const TypeList& type_args, ast::Node* fn_node);
    // The specialised function type of a function instance (cached).
    ZelType* resolve_fn_subtype(ZelType* subtype);
    // Records a method copied into a generic enum's instance as a function
    // instance; `base_subs` may be null.
    void record_specialized_fn_env(ast::Node* node, const map<ZelType*, ZelType*>* base_subs);
    // A type expression as a value type; a bare generic struct becomes its
    // default instance.
    ZelType* resolve_value(ast::Node* node, ResolveScope& scope);
    // The written type of a declaration (a variable, a field, a parameter,
    // a function's result); when its line ended before the declaration did,
    // a generic named without its arguments (`var out: Array`, on the way
    // to `Array<Token>`) is reported where written and the declaration's
    // type fits every use meanwhile.
    ZelType* resolve_declared_type(ast::Node* node, ResolveScope& scope, bool end_still_to_type);
    // The where-condition of an implement block, or null without clauses.
    WhereCondition* build_where_condition(ast::ImplementBlockData* impl_data, ZelTypeStruct* struct_,
                                          ResolveScope& scope);
    // The first instance of `generic` (creation order) whose arguments equal
    // `args` by is_same_type; with `concrete_only`, placeholder instances are
    // passed over. Shared by struct and enum instances; average constant time.
    ZelType* find_instance(ZelType* generic, const TypeList& args, bool concrete_only);
    // Enters a new instance (already appended to its generic's `subtypes`)
    // in the lookup index, and records it when it is concrete (with the
    // from_method_sig rule); `type_params` are the generic's parameters.
    void add_instance(ZelType* generic, ZelType* instance, const TypeList& type_params);
    // Whether an instance may not be built: it nests too deeply or the
    // request has made too many instances. When so, the use that started
    // it (its origin) gets the diagnostic, once per use.
    bool refuses_instance(ZelType* subtype, ast::Node* origin);

    // ---- Type substitution and type-argument inference ---------------------

    // Rebuilds `type` with each placeholder replaced by
    // `handle_placeholder(placeholder, subs)` and each component by
    // `make_recursive_call(component, subs)`. A placeholder struct or an enum
    // value rebuilt here is entered in `memo` (when given) before its members
    // are rebuilt, so a member whose type leads back to it ends there.
    // Defined and instantiated in substitution.cpp for the operations below.
    template <typename PlaceholderHandler, typename RecursiveCallHandler>
    ZelType* recursive_type_replace(ZelType* type, ZelTypeSubtype* subs, PlaceholderHandler& handle_placeholder,
                                    RecursiveCallHandler& make_recursive_call, TypeMemo* memo);

    // Each placeholder with index i becomes `subs->args[i]`; a placeholder
    // whose index has no argument stays as it is.
    ZelType* type_placeholders_sub(ZelType* type, ZelTypeSubtype* subs);
    // The same for the placeholders declared by `source_filter` only.
    ZelType* type_placeholders_sub_selective(ZelType* type, ZelTypeSubtype* subs, ast::Node* source_filter);
    void type_placeholders_sub_each(TypeList* list, ZelTypeSubtype* subs, TypeList* output);
    void type_placeholders_sub_each_selective(TypeList* list, ZelTypeSubtype* subs, TypeList* output,
                                              ast::Node* source_filter);
    // Each placeholder becomes the Infer type `infer_map` holds for it, made
    // and entered on first use.
    ZelType* wrap_placeholders_with_infer(ZelType* type, map<ZelType*, ZelType*>& infer_map);
    ZelType* wrap_placeholders_with_infer(ZelType* type);
    ZelType* type_placeholders_sub_map(ZelType* type, map<ZelType*, ZelType*>* subs);
    ZelType* substitute_this_type(ZelType* type, ZelType* replacement);
    ZelType* resolve_concrete_subtypes(ZelType* type, ast::Node* origin);
    ZelType* finalize_fn_type(ZelType* type, ast::Node* origin);
    ZelType* finalize_fn_decl_type(ast::Node* decl, ast::Node* origin);
    ZelType* finalize_member_fn_type(ZelStructMember* member, ast::Node* origin);
    bool fn_type_has_placeholder(ZelType* fn_type);

    // Matches a parameter type against an argument type, handing each
    // placeholder met and the type at its place to `handle_placeholder`
    // and each pair of components to `make_recursive_call`. Defined and
    // instantiated in inference.cpp.
    template <typename PlaceholderHandler, typename RecursiveCallHandler>
    bool visit_type_recursive(ZelType* param_type, ZelType* arg_type, PlaceholderHandler& handle_placeholder,
                              RecursiveCallHandler& make_recursive_call);
    bool infer_type_arguments(ZelTypeFn* fn, TypeList* arg_types, map<ZelType*, ZelType*>* inferred_types);
    bool infer_from_return_type(ZelTypeFn* fn, ZelType* expected_type, map<ZelType*, ZelType*>* inferred_types);
    bool finalize_lambda_type_recursive(ZelType* type);
    void finalize_placeholder_lambda_params(ZelType* fn_type);

    // ---- Enums and enum instances (enums.cpp) ------------------------------

    ZelType* get_enum_type(ZelType* type);
    ZelType* get_enum_root(ZelType* type);
    ZelType* resolve_comparator(ZelType* type, ResolveScope* scope);
    ZelEnumVariant* find_expected_enum_variant(const std::string& name, ZelType* expected_type);
    ZelType* resolve_enum_member_type(ZelType* enum_owner_type, const std::string& field_name,
                                      ZelEnumVariant** member_out);
    ZelType* resolve_expected_enum_variant_type(ZelEnumVariant* variant, ZelType* expected_type);
    ZelType* get_enum_subtype(ZelType* generic, const TypeList& type_args);
    void ensure_enum_subtype_final_type(ZelType* generic, ZelType* subtype);
    ZelType* resolve_enum_value_parent_type(ZelType* enum_type);
    void update_enum_value_member(ZelType* enum_value_type, ZelEnumVariant* member);
    bool is_enum_value_placeholder(ZelType* enum_type);
    array<ZelStructMember*> get_enum_payload_fields(ZelType* type);

    // ---- Interfaces, traits, vtables, struct members (interfaces.cpp) ------

    // Declares one member (field or method) of a struct-like type.
    ZelStructMember* resolve_struct_member(ZelType* struct_type, ast::Node* node, ResolveScope& scope);
    // One embedding field of a struct or interface.
    void resolve_struct_embed(ZelType* struct_type, ast::Node* base_node, ResolveScope& parent_scope);
    // Binds `derived_type` to the interface or embedded struct `base_type`:
    // default methods copied, fields promoted, the implementation recorded.
    // Diagnostics go to `base_node`; with no node, or through an embedding,
    // a mismatch withdraws the implementation this call made instead.
    void resolve_vtable(ZelType* base_type, ZelType* derived_type, ast::Node* base_node, bool from_embedding);
    void copy_struct_members(ZelType* from, ZelType* to, ZelStructMember* parent_member);
    // Whether a member of type `impl` implements an interface member of type `base`.
    bool compare_impl_type(ZelType* base, ZelType* impl);
    bool interface_satisfies_trait(ZelType* interface_type, ZelType* required_trait);
    // May record the implementation when the struct matches structurally.
    bool struct_satisfies_interface(ZelType* struct_type, ZelType* iface_type);
    bool is_constructor_interface_compatible(ZelType* type, ZelType* iface_type);
    // The declared bounds of a placeholder, then those of where clauses.
    TypeList get_placeholder_traits(ZelType* ph);
    bool is_non_copyable(ZelType* type);
    bool check_trait_bound(ZelType* type_arg, ZelType* trait_type);
    // True for a null condition; placeholder arguments meet every bound.
    bool check_where_condition(WhereCondition* cond, ZelTypeSubtype* subtype_data);

    // ---- Assignability (assignability.cpp) ---------------------------------

    // Whether a value of `from_type` may stand where `to_type` is expected;
    // `is_explicit` applies the rules of a cast. Binds an unbound Infer
    // target to the source, for good.
    bool can_assign(ZelType* from_type, ZelType* to_type, bool is_explicit);
    bool can_assign_fn(ZelType* from_fn, ZelType* to_fn, bool is_explicit);
    // A conversion of `value` from `from_type` to `to_type` (initialiser,
    // argument, return, condition, default), reported at the value node.
    // A null or unknown type has been reported already and fits everything.
    void check_assignment(ast::Node* value, ZelType* from_type, ZelType* to_type, const ResolveScope* scope,
                          bool is_explicit);
    void check_cast(ast::Node* value, ZelType* from_type, ZelType* to_type);
    // Whether the value is wrapped into an owning container (optional, any).
    bool use_implicit_owning_coercion(ZelType* from_type, ZelType* to_type);
    ast::ConversionType resolve_conversion_type(ZelType* from_type, ZelType* to_type, bool is_explicit_cast);
    // A `&move T` lent as `&T` / `&mut T`: managed mode or unsafe blocks only.
    bool allows_move_ref_borrow_coercion(ZelType* from_type, ZelType* to_type, const ResolveScope* scope);
    bool may_implement_through_lost_base(ZelType* from_type, ZelType* to_type);
    // Whether a bound of the type parameter failed where it is written (it
    // may be the one a member, an operator or a construction needs).
    bool has_failed_bound(ZelType* placeholder);
    bool may_need_destruction(ZelType* type);
    // The type of a value that is one of two branch values.
    ZelType* resolve_common_value_type(ZelType* left_type, ZelType* right_type, ZelType* preferred_type);

    // ---- Driver: module passes, node walk, dispatch -----------------------

    // Resolves a whole module once: every pass of the checker over its tree,
    // then the runtime struct instances of the interned arrays and spans.
    // Does nothing for null, or for a module resolved or being resolved
    // (which is what ends import cycles).
    void resolve(ast::Module* module);
    // Each module of the package, in the package's order.
    void resolve(ast::Package* package);
    // The node's type, resolving it on first use (memoised on the node).
    // Evaluates `@[if(...)]` attributes first. A null node gives null.
    ZelType* resolve(ast::Node* node, ResolveScope& scope, uint32_t flags);
    // `resolve` with `expected` as the expected type and `outlet` as the
    // place the value is moved into. The scope is changed in place and put
    // back, not copied: this runs once per level of calls and constructions
    // nested in each other, and a scope record on each of those frames would
    // cost a deep nesting its stack.
    ZelType* resolve_expecting(ast::Node* node, ResolveScope& scope, ZelType* expected, ast::Node* outlet);
    // The per-kind dispatcher: runs the node's case without memo and without
    // attribute test.
    ZelType* _resolve(ast::Node* node, ResolveScope& scope, uint32_t flags);
    // The value of an `if(<platform tag>)` attribute term; empty when the
    // term is not such a call or names no known tag.
    std::optional<bool> resolve_conditional_platform_term(ast::Node* term);
    // The lifetimes of a function's signature, read from its function type.
    void resolve_fn_lifetimes(ast::Node* fn_node);

    // Ownership steps that close a module; they belong to the ownership
    // analysis.
    void compute_receiver_copy_edge_summary(ast::Node* function);
    void finalize_lifetime_flow(ast::Node* function);
    void check_lifetime_constraints(ast::Node* function, ast::FlowState& flow);
    // Where a block began, for the check at its end: the position of the
    // enclosing function's flow log.
    struct BlockStart {
        size_t flow_log = ast::FlowState::kNoLogPosition;
    };
    BlockStart block_start(const ResolveScope& scope) const;
    // The check of the enclosing function's flow at the end of a block.
    void snapshot_flow(ast::Block* block, ResolveScope& scope, const BlockStart& start);
    // Every function of a module's top-level declarations, outer before
    // inner (`collect_fn_nodes`), collected once per module.
    const array<ast::Node*>& module_functions(const array<ast::Node*>& top_level_decls);
    // Marks the bodies the lambdas generated since the last call went into.
    void note_made_fns();
    void compute_exclusive_access_summaries(const array<ast::Node*>& top_level_decls);
    void apply_exclusive_access_effects(const array<ast::Node*>& top_level_decls);

    // One case per node kind, reached only through `_resolve`. Each returns
    // the node's type, or null when it has none to give.
    ZelType* case_root(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_void_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_paren_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_unit_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_fn_def(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_fn_proto(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_param_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    // The lifetime of the borrows a parameter of a by-value type holds (a
    // struct, tuple or optional holding a borrow, a function or lambda, a
    // type parameter bound to a lifetime), or null for a type that holds
    // none or is itself a reference or span (those carry their lifetime in
    // the type).
    ZelLifetime* value_borrow_lifetime(ast::Node* param, ZelType* type);
    // A top-level function's signature is read before the structs of its
    // module are laid out, and a method's while its own struct is, so
    // whether a struct parameter holds a borrow may be known only later:
    // once every struct is, the parameters it could not tell get their
    // borrow lifetimes, and a result written without a lifetime borrows for
    // them too (the function's type is made anew, and so is the type of the
    // method's member in `parent`, its struct, when given).
    void settle_param_borrow_lifetimes(ast::Node* fn_node, ZelType* parent = nullptr);
    ZelType* case_type_param(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_var_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_struct_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    // One layout phase of a struct declaration visited again.
    void resolve_struct_phase(ast::Node* node, ResolveScope& scope);
    // Binds the struct (and its concrete instances) to each interface an
    // implement block names.
    void bind_implement_block(ZelType* struct_type, ast::Node* block_node, ResolveScope& scope);
    // A field's default value, checked against the field's type.
    void check_field_default(ast::Node* field, ResolveScope& struct_scope);
    void resolve_method_body(ast::Node* method, ResolveScope& struct_scope);
    ZelType* case_enum_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_enum_variant(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_subtype_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_type_sigil(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_typedef_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_import_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);  // and ExportDecl
    ZelType* case_import_symbol(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_extern_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_identifier(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_dot_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_construct_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_tuple_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_type_info_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_fn_call_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_pack_expansion(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_bin_op_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_cast_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_literal_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_index_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_slice_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_unary_op_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_prefix_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_block(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_if_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_while_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_for_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_branch_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_bind_identifier(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_return_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_switch_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_case_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_destructure_decl(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_throw_stmt(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_try_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);
    ZelType* case_await_expr(ast::Node* node, ResolveScope& scope, uint32_t flags);

    // ---- Per-node checks: functions, names, type expressions (checks/) -----

    // Whether a function body is checked on this visit: a method's once its
    // struct is laid out (never in an interface), any other once the
    // declaration pass is over.
    bool should_resolve_fn_body(const ResolveScope& scope) const;
    // The modifiers a definition may not combine with its kind.
    void check_fn_decl_spec(ast::Node* fn_def);
    ZelType* resolve_lambda(ast::Node* node, ResolveScope& scope, uint32_t flags);
    // A lifetime named in a type: "static", one of the function's, or one of
    // the enclosing struct's; null when none has the name.
    ZelLifetime* find_named_lifetime(const std::string& name, const ResolveScope& scope);
    // A struct as its own methods see it: a generic one over its own parameters.
    ZelType* this_instance_type(ZelType* struct_type);
    ZelType* resolve_this_identifier(ast::Node* node, ResolveScope& scope);
    ZelType* resolve_this_type_identifier(ast::Node* node, ResolveScope& scope);
    // Binds a value name to a variant of the enum the context expects, or
    // settles its lexical binding; `type_override` receives the variant's type.
    void resolve_contextual_identifier(ast::Node* node, ResolveScope& scope, ast::Identifier* data,
                                       ZelType** type_override);
    // Each function between the use and the declaration's own captures it once.
    void record_captures(ast::Node* node, ast::Node* decl, const ResolveScope& scope);
    // "used after move/delete" at `use` of `decl`, with a note at `target`,
    // the move or `delete` that took the value.
    void report_used_after_sink(ast::Node* use, ast::Node* decl, ast::Node* target);
    // Whether a name bound by context to `resolved_decl` would mean something
    // else lexically: a builtin of that name, or the nearest declaration of it
    // in the block's scope chain.
    bool is_contextual_resolution_ambiguous(const std::string& name, ast::Node* resolved_decl,
                                            const ResolveScope& scope) const;
    // Whether an expression may be mutated as a variable: anything but a name
    // of something other than a `var`.
    static bool is_ref_mutable(ast::Node* node, const ResolveScope& scope);

    // ---- Calls, places and narrowing (shared by the expression checks) -----

    // Matches the arguments of a call or construction against `fn` and gives
    // the call's type: the declared return type, or the instance's for a
    // generic function. Null only when `fn` or `args` is null.
    ZelType* resolve_fn_call(ast::Node* node, ResolveScope& scope, ZelTypeFn* fn, array<ast::Node*>* args,
                             ast::Node* fn_decl);
    // Whether an expression is a place: a name, member access, index,
    // literal, dereference, `move`, or an unwrap or parenthesis of a place.
    static bool is_addressable(ast::Node* node);

    // ---- Ownership hooks of the expression checks ---------------------------
    // The expression checks call these where a value is moved, sunk or needs
    // a temporary owner; the ownership analysis gives them their effect.

    void track_move_sink(ast::Node* parent_fn_node, ast::Node* expr, ZelType* expr_type, ast::Node* dest,
                         ZelType* dest_type);
    bool should_destroy(ast::Node* node, ZelType* type_override);
    bool should_move_temp_expr(ast::Node* expr, ZelType* type);
    ast::Node* ensure_temp_owner(ast::Node* expr, ZelType* expr_type, ResolveScope& scope, bool force_addressable);
    void apply_call_capture_move_effects(ast::Node* function, ZelType* call, ast::Node* call_node);

    // ---- Member access (checks/members.cpp) ---------------------------------

    // The access once its receiver has a type: exports, static members and
    // variants through a type, trait methods, tuple elements, fixed-array
    // length, struct members. Kept out of `case_dot_expr`, whose frame is on
    // the stack once per link of a member chain.
    ZelType* resolve_member_access(ast::Node* node, ZelType* receiver_type, ResolveScope& scope);
    ZelType* resolve_static_member_access(ast::Node* node, ZelType* symbol_type, const std::string& name);
    ZelType* resolve_struct_member_access(ast::Node* node, ZelType* receiver_type, const std::string& name,
                                          ResolveScope& scope);
    // For a member missing on `stype`: the first dereference operator whose
    // target has it becomes the receiver (the access's `resolved_expr` is the
    // operator call); its reference result type, or null.
    ZelType* try_auto_deref(ast::Node* node, ZelType* stype, const std::string& field_name, ResolveScope& scope);
    // The member with the visibility and mutability rules applied; null after
    // reporting why it may not be used. `scope` and `access_type` may be null.
    ZelStructMember* get_struct_member_access(ast::Node* node, ZelType* struct_type, const std::string& field_name,
                                              bool is_internal, bool is_write, ResolveScope* scope,
                                              ZelType* access_type);
    // Whether code of `a` sees the private members of `b`: any two instances
    // of one generic struct do.
    bool is_friend_struct(ZelType* a, ZelType* b);
    // Whether members reached through a value of `type` may be mutated. The
    // later revision also follows `access_path`, the receiver expression, to
    // the declaration it reads (a parameter or a `let` is immutable).
    bool is_struct_access_mutable(ZelType* type, ResolveScope* scope, ast::Node* access_path = nullptr);
    // Whether a function may change `this`: a `mut` method, a constructor
    // or a destructor.
    static bool mutates_this(const ast::Node* fn);
    // A method whose header is still being typed and whose name may yet be
    // `new` or `delete` (`func` alone above its body, `func ne`): its writes
    // to `this` may be a constructor's.
    static bool may_become_constructor(const ast::Node* fn);
    // A method named without a call, as a lambda that calls it on the
    // receiver: the lambda's definition, resolved.
    ast::Node* synthesize_method_lambda(ast::Node* dot_node, ZelStructMember* member, ResolveScope& scope);

    // ---- Calls and narrowing (checks/calls.cpp, checks/narrowing.cpp) -------

    // Whether a spread value of `arg_type` can be handed on as the variadic
    // span parameter `param_type` without repacking its elements.
    bool can_forward_variadic_pack_directly(ZelType* arg_type, ZelType* param_type);
    // How code inside a constructor or copy method initialises fields.
    enum class InitContext : uint8_t { None, New, Copy };
    InitContext get_init_context(const ResolveScope& scope);
    // Records `origin` as the place where a field is first initialised (the
    // copy slot in a copy method); a field set already keeps its first.
    void mark_field_initialized(ast::Node* field_decl, ast::Node* origin, InitContext ctx);
    // Appends the optional places (names and member accesses) that are known
    // to be non-null when `expr` has the truth value `when_truthy`.
    void collect_narrowables(ast::Node* expr, bool when_truthy, array<ast::Node*>& out);
    // A generated variable that stands for the place `expr` from `parent_stmt`
    // on: the place unwrapped, or the place as `narrowed_type` when given.
    ast::Node* create_narrowed_var(ast::Node* expr, ast::Node* parent_stmt, ResolveScope& scope,
                                   ZelType* narrowed_type);

    // ---- If expressions (checks/conditionals.cpp) ----------------------------
    // Kept out of `case_if_expr`, which is on the stack once per link of an
    // else-if chain.

    // The condition, its bindings and narrowings, and its test as a bool.
    void resolve_if_condition(ast::Node* node, ResolveScope& scope);
    // The then-block's narrowed places or the if-let binding.
    void bind_if_condition(ast::Node* node, ZelType* cond_type, ResolveScope& scope);
    void bind_if_let_optional(ast::Node* node, ZelType* cond_type, ResolveScope& scope);
    void bind_if_let_variant(ast::Node* node, ZelType* cond_type, ResolveScope& scope);
    // The destructuring pattern of an if-let, bound in the then-block.
    void resolve_if_let_pattern(ast::Node* node, ResolveScope& scope);
    // After an if without else whose then-block cannot fall through, the
    // places its condition proves non-null when false are narrowed for the
    // rest of the enclosing block.
    void narrow_after_guard(ast::Node* node, ResolveScope& scope);
    // The if's type from its branch types.
    ZelType* if_result_type(ast::Node* node, ZelType* then_type, ZelType* else_type, ResolveScope& scope);
    // Whether control can never flow past the statement.
    bool always_terminates(ast::Node* node);

    // ---- Operators, casts, indexing and slicing (checks/operators.cpp, ...) --

    // The synthesized call of an overloaded operator and the operator's type.
    struct OperatorMethodCall {
        ast::Node* call_node = nullptr;
        ZelType* return_type = nullptr;
    };
    // The operator trait of a binary operator token; None for the others.
    static IntrinsicSymbol get_operator_intrinsic_symbol(TokenType op_type);
    // Reports "invalid operator" unless `op_type` applies to `type`: built in,
    // through a bound of a type parameter, or already overloaded on `node`.
    void check_binary_op(ast::Node* node, TokenType op_type, ZelType* type);
    // The call of the struct method (or type-parameter bound) that overloads
    // the operator `symbol`; `t2` and `op2` are null for a unary operator.
    std::optional<OperatorMethodCall> try_resolve_operator_method(IntrinsicSymbol symbol, ZelType* t1, ZelType* t2,
                                                                   ast::Node* op1, ast::Node* op2, ast::Node* node,
                                                                   ResolveScope& scope);
    // The declaration that owns the storage an operand names (through
    // unary operators, member accesses, indexes and parentheses): a
    // variable or parameter, or a `this` / type-name identifier; else null.
    static ast::Node* find_operand_root(ast::Node* node);
    // The named `uint32` of sizes, subscripts and slice bounds.
    ZelType* uint32_type();
    // The rest of an operator's check once its first operand has a type.
    // Apart from the case functions so that a long chain of operators does
    // not stack these frames.
    ZelType* resolve_assignment(ast::Node* node, ResolveScope& scope, ZelType* left_type);
    ZelType* resolve_binary_operands(ast::Node* node, ResolveScope& scope, ZelType* left_type);
    ZelType* resolve_unary_operator(ast::Node* node, ResolveScope& scope, ZelType* type);
    ZelType* resolve_deref_or_unwrap(ast::Node* node, ResolveScope& scope, ZelType* type);
    ZelType* resolve_delete(ast::Node* node, ResolveScope& scope);
    ZelType* resolve_cast(ast::Node* node, ResolveScope& scope, ZelType* target, ZelType* operand_type);
    ZelType* resolve_index(ast::Node* node, ResolveScope& scope, ZelType* type);
    // Resolves a slice's bounds as uint32 values; false when one has no type.
    bool resolve_slice_bounds(ast::SliceExpr* slice, ResolveScope& scope);
    // Diagnostics of these checks with type texts, built out of the checks'
    // own frames.
    void report_types(ast::Node* node, const char* message, ZelType* first, ZelType* second = nullptr);
    void report_invalid_operator(ast::Node* node, std::string_view spelling, ZelType* type);
    void report_plain(ast::Node* node, const char* message);
    void report_named(ast::Node* node, const char* message, const std::string& name);

    // ---- Type expressions, typedefs and extern blocks (checks/type_exprs.cpp) --
    // Kept out of `case_subtype_expr`, which is on the stack once per level of
    // nested type arguments.

    // `Name<...>` where Name is a generic typedef: its type with the
    // arguments (then the defaults) in place of its parameters.
    ZelType* instantiate_typedef(ast::Node* node, ast::Node* typedef_decl, ResolveScope& scope);
    // `Tuple<...>`: the unit type, a tuple of the arguments with spread
    // tuples flattened, or a spread variadic parameter itself.
    ZelType* instantiate_tuple(ast::Node* node, ResolveScope& scope);
    // The system `Array` / `Optional` kinds over one argument.
    ZelType* instantiate_system_generic(ast::Node* node, ZelType* base, ResolveScope& scope);
    // The instance of a generic struct or enum, its arguments checked against
    // the bounds of their parameters.
    ZelType* instantiate_generic(ast::Node* node, ZelType* base, ResolveScope& scope);
    // Whether `given` arguments fit `params` (the missing ones need
    // defaults); reports the count otherwise, naming `generic` in display
    // form when given, else `name`.
    bool check_type_argument_count(ast::Node* node, const std::string& name, const array<ast::Node*>& params,
                                   size_t given, ZelType* generic = nullptr);
    void report_type_argument_count(ast::Node* node, ZelType* generic, size_t expected, size_t given);
    void report_type_expr(ast::Node* node, const char* message, ZelType* type);
    // Copyability and trait bounds of each argument against its parameter;
    // reports the first failure.
    bool check_type_arguments(ast::Node* node, const TypeList& placeholders, const TypeList& values);

    // ---- C headers named by extern blocks ----------------------------------
    // (c_headers.cpp)

    // The header step of an import or export inside an extern block, to run
    // before the declaration itself is resolved. When its path names a C
    // header (longer than two characters, ending in ".h"), the header's
    // module is made or extended with the names the declaration lists, read
    // with the include directories of the package's "c_interop" (relative
    // ones taken from the directory of "package.jsonc"), and resolved with
    // its own diagnostics kept on itself; a header that cannot be used is
    // reported on `import_node`. The declaration then finds the module under
    // the header's name. Any other path is left alone. False when the header
    // could not be used (reported here), so the declaration reports nothing
    // more.
    bool import_extern_header(ast::Node* import_node, ResolveScope& scope);

    // ---- Enums and switches (checks/enums.cpp, checks/switches.cpp) --------

    // An enum's types on its first visit: the enum, its name's type symbol
    // (returned), the base value type with its header and value structs.
    ZelType* create_enum_type(ast::Node* node, ResolveScope& scope);
    // One layout phase of an enum visited again, with its variants.
    void resolve_enum_phase(ast::Node* node, ResolveScope& scope);
    // The value struct gains the runtime enum-base methods and the members
    // of the enum's base struct; the enum learns whether it is plain.
    void complete_enum_value_struct(ast::Node* node, ZelType* type, ResolveScope& scope);
    // A variant's own value struct: the shared members, then its payload.
    void build_variant_struct(ast::Node* variant);
    // The variant's number from its written value or the running counter.
    void number_enum_variant(ast::Node* variant, ResolveScope& scope);
    // The arms of a value switch and of a type switch, out of the frame of
    // `case_switch_expr`, which is on the stack once per nested switch.
    ZelType* resolve_value_switch(ast::Node* node, ZelType* expr_type, ResolveScope& scope);
    ZelType* resolve_type_switch(ast::Node* node, ZelType* expr_type, ResolveScope& scope);
    // The clauses of one value-switch arm, checked against the subject.
    void check_switch_clauses(ast::Node* arm, ZelType* expr_type, ZelType* expr_comparator, ResolveScope& scope);
    // The narrowing of the subject in a single-clause arm and its payload pattern.
    void bind_switch_arm(ast::Node* node, ast::Node* arm, ZelType* expr_type, ResolveScope& scope);

    // ---- Destructuring, throwing and async (checks/destructuring.cpp, checks/throwing.cpp) ----

    // Binds the variables of a destructuring pattern from a value of
    // `source_type` into the scope's block; what they borrow from is
    // `borrow_source`, or the pattern's temporary when null. Callers that
    // give a pattern its value themselves (if-let, switch arms) set the
    // pattern's `resolved_expr` and resolve the pattern instead.
    void resolve_destructure(ast::Node* pattern, ZelType* source_type, ResolveScope& scope,
                             ast::Node* borrow_source);
    // The three forms: `(a, b, ...r)`, `[a, b, ...r]` and `{a, b: c, e: {...}}`.
    void resolve_tuple_destructure(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                   ResolveScope& scope, array<ast::Node*>& generated_vars, ast::Node* borrow_source);
    void resolve_array_destructure(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                   ResolveScope& scope, array<ast::Node*>& generated_vars, ast::Node* borrow_source);
    void resolve_destructure_fields(ast::Node* parent, array<ast::Node*>& fields, ZelType* source_type,
                                    ResolveScope& scope, array<ast::Node*>& generated_vars, ast::Node* borrow_source);
    // Makes one pattern variable of type `type` for the element `field` and
    // declares it; `cleanup_type` decides whether it is destroyed with its block.
    ast::Node* bind_pattern_variable(ast::Node* pattern, ast::Node* field, ZelType* type, ZelType* cleanup_type,
                                     ResolveScope& scope, array<ast::Node*>& generated_vars);
    // The catch type of a `try ... catch T`: null without one or when it is
    // no struct (reported); reported but kept when it is no Error.
    ZelType* resolve_catch_type(ast::Node* try_node, ResolveScope& scope);
    // Wraps an awaiting try block as an async lambda awaited in place.
    void wrap_awaiting_try_block(ast::Node* try_node, ZelType* block_type, ResolveScope& scope, bool had_try);
    // Whether the node, or anything below it outside nested functions and
    // catch blocks, is an `await`.
    bool contains_await(ast::Node* node);
    // The first `await` in the same search order, or null.
    ast::Node* find_await_expr(ast::Node* node);
    // The first `await` with the node at which evaluation resumes after it.
    AwaitSite find_await_site(ast::Node* node);

    // ---- Struct layout checks (checks/structs.cpp) -------------------------
    // After the bodies: every field a constructor or an own copy method must
    // set, and what it sets.
    void check_field_initialization(ast::Node* node, ZelType* type);
    // A systems-mode struct with a destructor says how it is copied.
    void check_destructor_semantics(ast::Node* node, ZelType* type);

    // ---- Loops, break/continue and the flow around loops -------------------
    // (loops.cpp)

    // What a loop keeps while its body is checked: the flow before it and
    // the flows that leave through `break` or go round through `continue`.
    struct LoopFrame;
    // A name read inside a loop, in the order of checking.
    struct LoopUse {
        ast::Node* decl;
        ast::Node* use;
        bool was_sunk;  // moved already when read: reported where it is
    };
    void resolve_for_init(ast::Node* node, ResolveScope& scope);
    // The iterated value of a for-in loop and the loop's variables; false
    // when the value cannot be iterated (reported).
    bool resolve_for_in(ast::Node* node, ResolveScope& scope);
    bool for_in_element(ast::Node* node, ZelType* expr_type, ZelType*& elem, bool& apply_sigil);
    bool has_iteration_trait(ZelTypeStruct* record, IntrinsicSymbol symbol, std::string_view interface_name);
    void bind_loop_variables(ast::Node* node, ResolveScope& bind_scope, ZelType* elem);
    std::unique_ptr<LoopFrame> enter_loop(ast::Node* loop, ResolveScope& scope);
    LoopFrame* find_loop_frame(ast::Node* loop);
    // Called for every name read inside a function (names.cpp).
    void note_loop_use(ast::Node* decl, ast::Node* use, ResolveScope& scope);
    void leave_loop(LoopFrame& frame, ast::Node* body, ast::Node* post, ResolveScope& scope);
    void resolve_for_post(ast::Node* post, ResolveScope& scope);
    bool find_fn_loop(ast::Node* fn_node) const;
    void report_next_round_uses(LoopFrame& frame, const ast::FlowState& round);
    // Gives the statement temporaries made since `first` the index of the
    // statement that made them (blocks.cpp).
    void stamp_stmt_temps(ast::Block* block, size_t first, size_t statement_index);
    // Whether a loop checked so far has no exit test and no `break`, so
    // that control never falls past it.
    bool loop_never_ends(ast::Node* loop) const;
    array<LoopFrame*> m_loop_frames;  // innermost last
    pointer_map<ast::Node, bool> m_endless_loops;
    array<LoopUse> m_loop_uses;

    // ---- Ownership: borrow sources and projections (ownership/borrow_sources.cpp) ----
    // The declaration that owns the storage `node` names, or null.
    ast::Node* find_root_decl(ast::Node* node);
    // The node whose element and field projections stand for parts of `node`.
    ast::Node* find_projection_owner(ast::Node* node);
    ast::Node* get_tuple_projection_node(ast::Node* owner, int index, bool create);
    ast::Node* get_field_projection_node(ast::Node* owner, ZelStructMember* member, bool create);
    // Records what `expr` carries into `target`: ref edges when `is_ref`,
    // else copy edges.
    void add_borrow_source_edges(ast::Node* function, ast::Node* expr, ast::Node* target, bool is_ref,
                                 int64_t edge_offset);
    // Whether values of `type` can hold a borrow.
    bool is_borrowing_type(ZelType* type);

    // ---- Ownership: lifetime and terminal-flow checks (ownership/lifetimes.cpp) ----
    // The use-after-sink and use-after-invalidation checks of one flow.
    void check_terminal_flow_constraints(ast::Node* function, ast::FlowState& flow, bool check_sinks,
                                         bool check_invalidations);
    // A reference, mutable reference or span (through optionals and
    // subtypes) that carries no lifetime yet.
    bool type_needs_first_ref_lifetime(ZelType* type);
    // The lifetime a name written in a type or bound stands for: "static",
    // a struct's "this", one of the function's (or the enclosing struct's);
    // reports "unknown lifetime" at `node` and gives null for any other.
    ZelLifetime* resolve_named_lifetime(ast::Node* node, const ResolveScope& scope, const std::string& name);
    // The lifetime check of the function's own flow.
    void check_lifetime_constraints(ast::Node* function);
    // The order of the borrows a struct construction stores in fields whose
    // lifetimes are bound to outlive each other (or the built value).
    void check_construct_lifetime_bounds(ast::Node* construct, ZelType* struct_type, const ResolveScope& scope);
    // The lifetime and terminal-flow checks of `terminals` (a selection of
    // the flow's terminals and of its locals that hold borrows).
    void check_flow_terminals(ast::Node* function, ast::FlowState& flow, const array<ast::Node*>& terminals);
    // `leaves` is scratch space, shared by the terminals of one check.
    void check_terminal_lifetimes(ast::Node* function, ast::FlowState& flow, ast::BorrowLeafWalker& walker,
                                  ast::Node* terminal, array<ast::Node*>& leaves);
    void check_terminal_uses(ast::Node* function, ast::FlowState& flow, ast::Node* terminal, bool check_sinks,
                             bool check_invalidations);
    // Reports a fault of a borrow. The flow is checked at every block end
    // and once more per function at the module's end, so one fault is found
    // by several checks; the module's list keeps one diagnostic of it.
    void report_flow_fault(ast::Node* node, std::string message, array<Note> notes);
    // The registered terminals already checked at some block end: those
    // registered since are the suffix of `terminals` not in this table.
    pointer_map<ast::Node, bool> m_block_checked_terminals;

    // ---- Borrow sources: projections, call edges, recording sites ----------
    // (ownership/borrow_sources.cpp, ownership/borrow_types.cpp, ownership/borrow_recording.cpp)

    // The projection node of one element (`index` >= 0) or one field of
    // `owner`; null for neither.
    ast::Node* get_projection_node(ast::Node* owner, int index, ZelStructMember* member, bool create);
    // The projection node a member access reads: the element or data field
    // of the projection owner of its source. Null for anything else.
    ast::Node* get_expr_projection_node(ast::Node* expr, bool create);
    // A generated variable that stands for one part of `owner`.
    ast::Node* create_projection_node(ast::Node* owner, const std::string& name);
    // What one element (`tuple_index` >= 0) or one field of `expr` carries
    // into `target`; the edges recorded for the part itself are in force
    // from `edge_offset` (-1: from the terminal that is checked).
    void add_projection_source_edges(ast::Node* function, ast::Node* expr, ZelType* projected_type, ast::Node* target,
                                     bool is_ref, int tuple_index, ZelStructMember* field_member,
                                     int64_t edge_offset = -1);
    // Gives the element and field projections of `target` the edges of the
    // matching parts of `expr`.
    void copy_projection_summaries(ast::Node* function, ast::Node* expr, ast::Node* target, ZelType* target_type);
    void seed_projection_node(ast::Node* function, ast::Node* source, ZelType* projection_type, ast::Node* projection,
                              int tuple_index, ZelStructMember* field_member);
    // Edges from a call's receiver and arguments to `target`, the node that
    // receives its result.
    void add_call_borrow_edges(ast::Node* function, ast::FnCallExpr* call, ast::Node* call_node, ast::Node* target);

    // The recording sites of the checks: each records only inside a function
    // body and, unless said otherwise, outside unsafe blocks.
    static bool records_borrows(const ResolveScope& scope) {
        return scope.parent_fn_def() != nullptr && !scope.is_unsafe_block;
    }
    // An initialiser (or a destructured source) stored into `target`.
    void record_init_borrows(ast::Node* target, ast::Node* init, ZelType* init_type, ZelType* to_type,
                             ResolveScope& scope);
    // `place = value` and the compound assignments.
    void record_assignment_borrows(ast::Node* assignment, ZelType* right_type, ZelType* left_type,
                                   ResolveScope& scope);
    void record_return_borrows(ast::Node* return_stmt, ast::Node* expr, ZelType* expr_type, ResolveScope& scope);
    // The captures of a lambda (also inside unsafe blocks).
    void record_capture_borrows(ast::Node* lambda, ResolveScope& scope);
    // One value stored into element `tuple_index` or field `member` of the
    // value a tuple or construction builds.
    void record_part_borrows(ast::Node* built, ast::Node* value, ZelType* part_type, int tuple_index,
                             ZelStructMember* member, ResolveScope& scope);
    // The fields a spread value gives to a struct construction.
    void record_spread_borrows(ast::Node* construct, ZelType* build, ResolveScope& scope);
    // An item or key of a list or key-value construction.
    void record_item_borrows(ast::Node* construct, ast::Node* item, ResolveScope& scope);
    // The constructor arguments whose values flow into the built value.
    void record_constructor_borrows(ast::Node* construct, ZelStructMember* ctor, const array<ast::Node*>& args,
                                    ResolveScope& scope);
    // A member access to a tuple element or a data field of type `type`.
    void record_projection_access(ast::Node* access, ZelType* type, ResolveScope& scope);
    // The copy annotation intrinsic and the arguments passed to parameters
    // of the static lifetime.
    void record_call_borrows(ast::Node* call_node, ast::Node* decl, ResolveScope& scope);

private:
    // The answers of `is_borrowing_type`, and the scratch of its walk.
    struct BorrowWalkFrame {
        ZelType* type = nullptr;
        uint32_t next_part = 0;
        bool tentative = false;
    };
    pointer_map<ZelType, uint8_t> m_borrowing_types;
    array<BorrowWalkFrame> m_borrow_walk;
    array<ZelType*> m_borrow_tentative;
    // Nesting of projection seeding and what the outermost may still make.
    uint32_t m_projection_seed_depth = 0;
    uint32_t m_projection_seed_budget = 0;

public:

    // ---- Ownership: function summaries and exclusive access (ownership/summaries.cpp) ----
    // The part of a function's copy-edge summary per returned tuple element
    // and struct field.
    void compute_return_projection_copy_summaries(ast::Node* function);
    // Gives the receiver of one call the borrows of the arguments the callee
    // stores into `this`; whether the receiver's ref edges changed.
    bool apply_call_receiver_copy_edge_effects(ast::Node* function, ast::Node* call_node);
    // The same for every call site of the function not handled yet.
    bool apply_receiver_copy_edge_effects(ast::Node* function);
    // Which variables captured by reference a lambda's body moves.
    void compute_lambda_capture_move_summary(ast::Node* fn_node);
    // The invalidations one call makes through exclusive access, and the
    // call that needs exclusive access to storage it also borrows.
    void apply_call_exclusive_access_effects(ast::Node* function, ast::Node* call_node);

    // ---- Ownership: moves, temporaries, destruction (ownership/moves.cpp) ----
public:
    // The innermost expression whose value moves: parentheses, casts and
    // the right operand of `??` marked moved are looked through.
    static ast::Node* get_moved_expr(ast::Node* expr);
    // Whether a value of the type owns something that must be released when
    // it goes. Answers for structs and enums are kept; a type containing
    // itself ends.
    bool type_needs_destruction(ZelType* type);
    bool enum_needs_destruction(ZelType* enum_type);
    // Marks `expr` moved when it is a temporary whose value the destination
    // takes over (`should_move_temp_expr`).
    void mark_temp_moved_if_needed(ast::Node* expr, ZelType* type);
    // Appends `var` to the block's cleanup list unless it is listed.
    void add_cleanup_var(ast::Block* block, ast::Node* var);
    // The parameters a function's body destroys at its end.
    void add_fn_body_param_cleanups(ast::Node* fn_node, ast::Node* body);
    // `return e`: a returned owning name or temporary is marked moved.
    void mark_returned_value_moved(ast::Node* expr, ZelType* expr_type);

private:
    template <typename Record, typename Compute>
    bool memo_destruction(pointer_map<Record, uint8_t>& memo, const Record* record, bool may_keep,
                          Compute&& compute);
    struct DestructionPending {
        const void* record;
        bool is_enum;
    };
    pointer_map<ZelType, uint8_t> m_type_destruction;
    pointer_map<ZelTypeEnum, uint8_t> m_enum_destruction;
    // Answers that may not be kept past the question being answered (a type
    // not laid out yet) still hold until it is answered: a type whose parts
    // share parts (typedefs of pairs of pairs) is asked about once per
    // question, not once per path. Cleared when the outermost question ends.
    pointer_map<void, bool> m_destruction_this_question;
    array<DestructionPending> m_destruction_pending;
    size_t m_destruction_cycle_hits = 0;
    size_t m_destruction_depth = 0;

public:

    // ---- Revision rules of constructions, moves and unwrap assignments ------
    // (checks/construction.cpp, checks/unary.cpp, checks/binary.cpp)

    // The variant a construction builds: the variant of its type when that
    // is a variant's value type, else the variant its written type names;
    // null when it builds no variant.
    ZelEnumVariant* get_resolved_enum_variant_member(ZelType* type, ast::Node* type_node);
    // The fields of the enum's base struct that have no default value, in
    // field order; empty for a type that is no enum with a base struct.
    array<ZelStructMember*> get_required_enum_base_fields(ZelType* type);
    // The fields a construction of an enum value must give: the value
    // struct's own fields without default (not the discriminator, not the
    // payload block), then the variant's payload fields without default as
    // members of the value type's struct form.
    array<ZelStructMember*> get_required_enum_fields(ZelType* type);
    // Whether `name` is a field of the storage every value of the enum
    // value type `type` carries (its discriminator, its payload block): set
    // by construction itself, never written in a construct. False for any
    // other type.
    static bool is_enum_storage_field(const ZelType* type, std::string_view name);
    // The agreement of call syntax and the variant's form, once the type a
    // construction builds is known. False when a fault was reported: the
    // construction then has no type.
    bool check_tuple_enum_construct(ast::Node* node, ZelType* build);
    // The required fields of an enum value that a construction leaves out.
    void report_missing_enum_fields(ast::Node* node, ZelType* build, ZelType* spread_type);
    // Call syntax read as a construction because its callee looked like a
    // variant (a capitalised name the parser could not see declared, such
    // as one a pattern import brings in). When the callee is a function
    // value, the node stands for a call of it (its `resolved_node`) and the
    // answer is that call's type; `handled` is false when it is a
    // construction after all.
    ZelType* resolve_call_written_as_construct(ast::Node* node, ResolveScope& scope, bool& handled);
    // The node through which a moved expression reaches its value by a
    // non-owning reference (a dereference of a `&` / `&mut` or through a
    // `Deref` method, a member or index of such a reference, an index
    // method); null when it owns what it names.
    static ast::Node* find_nonowning_deref(ast::Node* node);
    // Whether the function declared at `fn` has a parameter list still
    // being typed (its "(" or ")" missing): its body may read, and its calls
    // pass, parameters not written yet.
    static bool params_still_to_type(const ast::Node* fn);
    // Whether the function declared at `fn` is still being written: its
    // parameter list as above, or its body's "}" missing (the text ends in
    // it): what its body does is not all there yet.
    static bool body_still_to_type(const ast::Node* fn);
    // The declaration a struct type was made from, or null (a type of the
    // runtime's or an import's without one).
    static const ast::StructDecl* struct_decl_of(const ZelTypeStruct* record);
    // Whether a call's arguments or a tuple-enum construction's values are
    // still being typed (the ")" missing).
    static bool arguments_left_open(const ast::Node* call);
    // Whether `move operand` is refused (reported where it is written) for
    // reaching its value through a non-owning reference: it moves nothing.
    bool move_is_refused(ast::Node* operand) const;
    // `x! = v` with x an optional of the assigned type T: the assignment
    // writes x. Records x as `expr`'s assignment target, makes the slot x's
    // type ?T and gives T, the type the value is resolved with; null (and
    // nothing changed) for any other assignment.
    ZelType* retarget_optional_unwrap_assignment(ast::BinOpExpr* expr, ZelType*& lhs_type);

    // ---- Module loading, imports, compile-time constants -------------------
    // (imports.cpp)

    // How deep module loading may nest: a chain of imports, each file
    // importing the next, is loaded one level inside the other. The bound
    // keeps the deepest chain, with the deepest expression the parser accepts
    // at its end, well inside a worker thread's stack.
    static constexpr uint32_t kMaxModuleLoadDepth = 256;

    // The module an import path names, seen from the scope's module, loaded
    // and processed on first use; null when the path leads nowhere or its
    // file cannot be loaded (as load_module_file).
    ast::Module* load_module(const std::string& path, ResolveScope& scope);
    // `load_module`, and the module joins the imports of the scope's module
    // unless it is there already.
    ast::Module* load_and_import_module(const std::string& path, ResolveScope& scope);
    // The module of the file `entry_path` (package `package_id_path`): the
    // registered one, else the file processed now. `importer` is the
    // importing module or null. Null when the file is no regular file, is
    // larger than 64 MB or cannot be read, or when loading it would nest
    // module loading deeper than kMaxModuleLoadDepth; the reason is then
    // reported on `import`, the import declaration that led here, when given.
    ast::Module* load_module_file(const std::string& entry_path, const std::string& package_id_path,
                                  ast::Module* importer, ast::Node* import = nullptr);
    // The exported struct "Type" of "std/reflect", or null.
    ast::Node* get_reflect_type_decl(ResolveScope& scope);
    // The dotted text of an attribute term ("platform.linux"); empty for
    // anything but identifiers and member accesses.
    std::string resolve_term_string(ast::Node* term);
    // The compile-time value of an expression; empty when it is not constant.
    std::optional<ast::ConstValue> resolve_constant_value(ast::Node* expr);
    TypeKind get_sigil_type_kind(ast::SigilKind sigil);
    ZelType* get_system_type(TypeKind kind);

    // ---- Diagnostics (reporting.cpp) ---------------------------------------

    // Hands a diagnostic at the node's main token to the installed handler.
    // With none installed, a command-line host prints it and exits with
    // status 1; an embedded host gets std::runtime_error instead.
    // A name argument (a text of identifier characters only) is quoted up to
    // MESSAGE_NAME_LENGTH code points: a name of megabytes in the source must
    // not make a message of megabytes. Type texts and other texts are quoted
    // whole.
    template <typename... Args>
    void error(ast::Node* node, fmt::format_string<Args...> format, Args&&... args) {
        report(node, format_message(format, std::forward<Args>(args)...), {});
    }
    template <typename... Args>
    void error_with_notes(ast::Node* node, array<Note> notes, fmt::format_string<Args...> format,
                          Args&&... args) {
        report(node, format_message(format, std::forward<Args>(args)...), std::move(notes));
    }

    static constexpr size_t MESSAGE_NAME_LENGTH = 256;
    static bool is_name_text(std::string_view text) {
        for (char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (!(byte >= 0x80 || std::isalnum(byte) || c == '_')) return false;
        }
        return true;
    }
    template <typename T>
    static decltype(auto) message_argument(T&& value) {
        using Plain = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<Plain, std::string> || std::is_same_v<Plain, std::string_view>) {
            if (value.size() > MESSAGE_NAME_LENGTH && is_name_text(value)) {
                return excerpt_for_message(value, MESSAGE_NAME_LENGTH);
            }
            return std::string(value);
        } else {
            return std::forward<T>(value);
        }
    }
    template <typename... Args>
    static std::string format_message(fmt::format_string<Args...> format, Args&&... args) {
        return fmt::vformat(static_cast<fmt::string_view>(format), fmt::make_format_args(message_argument(std::forward<Args>(args))...));
    }
    void report(ast::Node* node, std::string message, array<Note> notes);

private:
    ResolveContext* m_ctx;
    ast::Module* m_module = nullptr;
    ast::Module* m_global_id_module = nullptr;  // see module_global_id
    std::string m_global_id_text;
    std::string m_decl_global_id;  // reused while a declaration's id is built
    ast::Node* m_subtype_origin = nullptr;    // the node that caused the instantiation in progress
    ZelType* m_resolving_subtype = nullptr;  // the instance being resolved
    array<ZelType*> m_building_enums;  // enum instances whose concrete enum is being built
    map<ast::Node*, map<int, ast::Node*>> m_tuple_projection_nodes;
    map<ast::Node*, map<ZelStructMember*, ast::Node*>> m_field_projection_nodes;
    // The functions of the module being checked (`module_functions`).
    array<ast::Node*> m_module_functions;
    const array<ast::Node*>* m_module_functions_of = nullptr;
    map<ZelType*, TypeList> m_where_traits;  // extra traits of a placeholder from where clauses
};

// The dotted path of a name or member access ("a.b.c"), the name under which
// a narrowed variable stands for it; empty for any other expression.
std::string build_narrowing_path(ast::Node* expr);

// Every function definition reachable from a declaration (methods,
// nested lambdas), each once, a function before the lambdas inside it.
void collect_fn_nodes_from_decl(ast::Node* decl, array<ast::Node*>& out);

// The same for each of `decls` in turn. Unless `enter_every_body`, the walk
// does not enter the body of a function whose `body_may_hold_fns` is clear,
// which finds the same list without meeting the nodes of those bodies.
void collect_fn_nodes(const array<ast::Node*>& decls, array<ast::Node*>& out, bool enter_every_body);

}  // namespace zk
