// Assignability: whether a value of one type may stand where another is
// expected, implicitly (initialisers, arguments, returns, conditions) or
// through an explicit cast. The rules are asymmetric: the source type comes
// first, the target second.

#include "context/context.h"
#include "errors/messages.h"
#include "resolver/resolver.h"

namespace zk {

namespace {

// The integer width a type counts as: 1 for a bool, 8 for a byte, 32 for a
// rune, an int's bit count; 0 for every other kind.
int32_t get_int_type_size(const ZelType* type) {
    switch (type->kind) {
        case TypeKind::Bool: return 1;
        case TypeKind::Byte: return 8;
        case TypeKind::Rune: return 32;
        case TypeKind::Int: return type->data.int_.bit_count;
        default: return 0;
    }
}

// Whether an integer-like value fits an int target without losing width.
// Signedness is not considered.
bool is_safe_int_conversion(const ZelType* from, const ZelType* to) {
    if (!from || !to || to->kind != TypeKind::Int) return false;
    const int32_t from_size = get_int_type_size(from);
    const int32_t to_size = get_int_type_size(to);
    // A width of 0 marks a kind that is not integer-like, which never fits. A rune (32) fits an
    // int32 but not an int16, and an int32 fits a uint32 because the widths are equal.
    return from_size > 0 && to_size > 0 && to_size >= from_size;
}

// Between the four pointer kinds: a reference gives up rights (mutable to
// shared, anything to raw), never gains them implicitly.
bool is_ref_kind_assignable(TypeKind from_kind, const ZelType* to_type, bool is_explicit) {
    const TypeKind to_kind = to_type->kind;
    switch (from_kind) {
        case TypeKind::Pointer:
            // Raw to raw is free; turning a raw pointer into one of the references takes a cast.
            return to_kind == TypeKind::Pointer || (is_explicit && (to_kind == TypeKind::Reference ||
                                                                    to_kind == TypeKind::MutRef ||
                                                                    to_kind == TypeKind::MoveRef));
        // The cast flag is not consulted here, so a shared reference does not become mutable even
        // in a cast.
        case TypeKind::Reference: return to_kind == TypeKind::Pointer || to_kind == TypeKind::Reference;
        case TypeKind::MutRef:
            return to_kind == TypeKind::Pointer || to_kind == TypeKind::Reference || to_kind == TypeKind::MutRef;
        // Lending a move reference as a shared or mutable one takes a cast by this rule;
        // allows_move_ref_borrow_coercion holds the implicit exception.
        case TypeKind::MoveRef:
            return to_kind == TypeKind::Pointer || to_kind == TypeKind::MoveRef ||
                   (is_explicit && (to_kind == TypeKind::Reference || to_kind == TypeKind::MutRef));
        default: return false;
    }
}

// A value whose enum is not set yet counts as not plain, and parent_enum is asked only when there
// is one.
bool is_plain_enum_value(const ZelType* type) {
    if (type->kind != TypeKind::EnumValue || !type->data.enum_value->enum_type) return false;
    const ZelTypeEnum* parent = type->data.enum_value->parent_enum();
    return parent && parent->is_plain;
}

bool is_plain_enum(ZelType* enum_type) {
    if (!enum_type) return false;
    if (enum_type->kind == TypeKind::Enum) return enum_type->data.enum_->is_plain;
    if (enum_type->kind == TypeKind::Subtype) {
        const ZelTypeSubtype* subtype = enum_type->data.subtype;
        // An instance is judged by its final type once it has one, and until then by the generic
        // it was made from.
        ZelType* concrete = subtype->final_type ? subtype->final_type : subtype->generic;
        return concrete && concrete->kind == TypeKind::Enum && concrete->data.enum_->is_plain;
    }
    return false;
}

// What a type stands for: a This with its element, a bound Infer with its
// inferred type. The bound keeps a chain that leads back to itself from
// holding the loop.
ZelType* normalize(ZelType* type) {
    // Each turn peels one layer, so a This around an Infer bound to an int takes two turns. An
    // unbound Infer or an empty This ends the walk and is returned as it is. A looping chain stops
    // after 64 turns on one of its links, still an Infer or a This.
    for (int step = 0; type && step < 64; ++step) {
        if (type->kind == TypeKind::This && type->data.pointer->elem) {
            type = type->data.pointer->elem;
        } else if (type->kind == TypeKind::Infer && type->data.infer.inferred_type) {
            type = type->data.infer.inferred_type;
        } else {
            break;
        }
    }
    return type;
}

}  // namespace

// General answers come first: null fails, wrappers are peeled, equal types and Never pass. Only
// then does the target's kind pick a rule, and elements and arguments go through the same function
// again. This is not a pure question: an unbound Infer target is bound on success, and the binding
// stays even if an enclosing check fails later.
bool Resolver::can_assign(ZelType* from_type, ZelType* to_type, bool is_explicit) {
    if (!from_type || !to_type) return false;
    ZelType* from = normalize(from_type);
    ZelType* to = normalize(to_type);
    // Spans of both mutabilities share one global id, so type identity
    // cannot tell them apart: a shared span never becomes a mutable one.
    if (to->kind == TypeKind::Span && from->kind == TypeKind::Span && to->data.span->is_mut &&
        !from->data.span->is_mut) {
        return false;
    }
    if (is_same_type(from, to)) return true;
    const TypeKind from_kind = from->kind;
    // An expression of this type yields no value, so it fits wherever one is expected.
    if (from_kind == TypeKind::Never) return true;

    switch (to->kind) {
        case TypeKind::Fn:
            if (from_kind == TypeKind::Fn) return can_assign_fn(from, to, is_explicit);
            // A lambda is judged by the function type inside it, here and in the FnLambda case, so
            // functions and lambdas convert both ways under one rule.
            if (from_kind == TypeKind::FnLambda) return can_assign_fn(from->data.fn_lambda->fn, to, is_explicit);
            return false;

        case TypeKind::Void: return from_kind == TypeKind::Void;

        case TypeKind::Int:
            switch (from_kind) {
                // Widening is implicit and narrowing takes a cast: int32 to int64 passes, int64 to
                // int32 only when explicit.
                case TypeKind::Int: return is_explicit || is_safe_int_conversion(from, to);
                // A cast does not widen these: they must fit.
                case TypeKind::Bool:
                case TypeKind::Byte:
                // So a rune goes to an int32 or wider, while an int16 refuses it even in a cast.
                case TypeKind::Rune: return is_safe_int_conversion(from, to);
                case TypeKind::Float:
                case TypeKind::Pointer: return is_explicit;
                case TypeKind::EnumValue: return is_explicit && is_plain_enum_value(from);
                default: return false;
            }

        case TypeKind::Float:
            switch (from_kind) {
                // Width does not matter for these: an int64 goes to a 32-bit float without a cast,
                // although not every value can be held exactly. Only float to float compares
                // sizes.
                case TypeKind::Int:
                case TypeKind::Bool:
                case TypeKind::Byte:
                case TypeKind::Rune: return true;
                case TypeKind::Float: return is_explicit || from->data.float_.bit_count <= to->data.float_.bit_count;
                default: return false;
            }

        case TypeKind::Bool:
            switch (from_kind) {
                // A raw pointer or an Optional may stand as a condition, whereas a Float, a String
                // and the reference kinds are refused even in a cast.
                case TypeKind::Int:
                case TypeKind::Bool:
                case TypeKind::Byte:
                case TypeKind::Rune:
                case TypeKind::Pointer:
                case TypeKind::Optional: return true;
                default: return false;
            }

        case TypeKind::Byte:
            if (from_kind == TypeKind::Byte) return true;
            // Even a bool, which counts as one bit, needs a cast to become a byte.
            return is_explicit && (from_kind == TypeKind::Rune || from_kind == TypeKind::Int ||
                                   from_kind == TypeKind::Bool);

        case TypeKind::Rune:
            if (from_kind == TypeKind::Byte || from_kind == TypeKind::Rune) return true;
            if (from_kind == TypeKind::Int || from_kind == TypeKind::Bool) {
                // The system uint32 serves only as a 32-bit yardstick, since signs are ignored: an
                // int32 or a bool passes without a cast, an int64 does not.
                return is_explicit || is_safe_int_conversion(from, m_ctx->system_types.uint32);
            }
            return false;

        // The literal type is matched by address, so another pointer to byte is not taken for a
        // string.
        case TypeKind::String: return from_kind == TypeKind::String || from == m_ctx->system_types.str_lit;

        case TypeKind::Struct: {
            if (from == to) return true;
            // The built-in string also fits the runtime's string struct. While to_value_type
            // yields nothing for it, the conversion is refused.
            ZelType* runtime_string = to_value_type(m_ctx->rt_string_type);
            return from_kind == TypeKind::String && runtime_string && is_same_type(to, runtime_string);
        }

        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef: {
            // Null goes to a raw pointer only; a reference refuses it even in a cast.
            if (from_kind == TypeKind::Null) return to->kind == TypeKind::Pointer;
            ZelType* to_elem = to->data.pointer->elem;
            const bool from_pointer = from->is_pointer_like();
            ZelType* from_elem = from_pointer ? from->data.pointer->elem : nullptr;
            if (from_pointer) {
                // A cast to a raw pointer ignores the elements altogether, so it has to be
                // answered before they are compared.
                if (is_explicit && to->kind == TypeKind::Pointer) return true;
                if (from_elem && to_elem) {
                    // With equal elements the two pointer kinds alone decide, and the answer is
                    // final: a mutable reference passes for a shared one, the reverse fails.
                    if (is_same_type(from_elem, to_elem)) return is_ref_kind_assignable(from_kind, to, is_explicit);
                    // Different elements, raw target. A void pointer takes every pointer-like
                    // source, and a raw void pointer turns back into a typed one without a cast.
                    // Other raw pointers stop here, so they do not reach the interface rule below;
                    // references go on to it.
                    if (to->kind == TypeKind::Pointer) {
                        if (to_elem->kind == TypeKind::Void) return true;
                        if (from_kind == TypeKind::Pointer) return from_elem->kind == TypeKind::Void;
                        ZelType* runtime_string = to_value_type(m_ctx->rt_string_type);
                        if (to_elem->kind == TypeKind::String && runtime_string && from_elem == runtime_string) {
                            return true;
                        }
                    }
                }
                // A reference to a struct stands for a reference to an
                // interface it implements.
                if (ZelTypeStruct::is_interface(to_elem) && from_elem) {
                    ZelType* concrete = from_elem;
                    // The interface test needs a real struct, so an instance of a generic is
                    // resolved to its concrete type first.
                    if (concrete->kind == TypeKind::Subtype) concrete = resolve_subtype(concrete, nullptr);
                    // An array implements through its struct form.
                    if (concrete && concrete->kind == TypeKind::Array) concrete = eval_struct_type(concrete, nullptr);
                    if (concrete && concrete->kind == TypeKind::Struct &&
                        concrete->data.struct_->kind == ContainerKind::Struct &&
                        struct_satisfies_interface(concrete, to_elem)) {
                        // Implementing the interface settles only the elements. The pointer kinds
                        // must still agree, so a shared reference to the struct does not become a
                        // mutable one to the interface.
                        return is_ref_kind_assignable(from_kind, to, is_explicit);
                    }
                }
            }
            // Integers become addresses by cast only, for references as well as raw pointers. A
            // bool or a float is refused either way.
            if (from_kind == TypeKind::Int || from_kind == TypeKind::Byte || from_kind == TypeKind::Rune) {
                return is_explicit;
            }
            return false;
        }

        case TypeKind::Array:
            // Elements follow the rules for single values, so an array of int32 is accepted for an
            // array of int64.
            return from_kind == TypeKind::Array && from->data.array.elem && to->data.array.elem &&
                   can_assign(from->data.array.elem, to->data.array.elem, is_explicit);

        case TypeKind::Span: {
            if (from_kind != TypeKind::Span) return false;
            const ZelTypeSpan* source = from->data.span;
            const ZelTypeSpan* target = to->data.span;
            if (target->is_mut && !source->is_mut) return false;
            // A span lacking its element type fails, since null types are rejected at the top.
            return can_assign(source->elem, target->elem, is_explicit);
        }

        case TypeKind::EnumValue: {
            ZelType* to_enum = to->data.enum_value->enum_type;
            // Values match by their enum, not by their case, so one case fits where another of the
            // same enum is expected. An int goes back to an enum value only by cast, and only for
            // a plain enum.
            if (from_kind == TypeKind::EnumValue) return is_same_type(from->data.enum_value->enum_type, to_enum);
            return from_kind == TypeKind::Int && is_explicit && is_plain_enum(to_enum);
        }

        case TypeKind::Any: return true;

        case TypeKind::Subtype: {
            if (from_kind == TypeKind::Subtype) {
                const ZelTypeSubtype* source = from->data.subtype;
                const ZelTypeSubtype* target = to->data.subtype;
                // Both instances must come from the very same generic, compared by address, and
                // each argument must convert in the same direction. G<int32> offered to G<Infer>
                // binds the Infer to int32 on the way.
                if (!source->generic || source->generic != target->generic) return false;
                if (source->args.size() != target->args.size()) return false;
                for (size_t i = 0; i < source->args.size(); ++i) {
                    if (!can_assign(source->args[i], target->args[i], is_explicit)) return false;
                }
                return true;
            }
            // Here only the root enum counts; the arguments of the instance are not compared.
            if (from_kind == TypeKind::EnumValue) return get_enum_root(from) == get_enum_root(to);
            return false;
        }

        case TypeKind::Optional:
            if (from_kind == TypeKind::Null) return true;
            // The source is tested against the element, even if it is an Optional itself. An
            // Optional of int32 therefore does not go to an Optional of int64, because int64 takes
            // no Optional; equal Optionals passed before the switch.
            return can_assign(from, to->data.pointer->elem, is_explicit);

        case TypeKind::FnLambda:
            if (from_kind == TypeKind::Fn) return can_assign_fn(from, to->data.fn_lambda->fn, is_explicit);
            if (from_kind == TypeKind::FnLambda) {
                return can_assign_fn(from->data.fn_lambda->fn, to->data.fn_lambda->fn, is_explicit);
            }
            return false;

        case TypeKind::Infer:
            // A bound one was replaced by its type above, unless its chain of
            // bindings leads back to itself.
            if (to->data.infer.inferred_type) return false;
            // Bound to the first concrete source offered, for good.
            if (from_kind == TypeKind::Placeholder || from_kind == TypeKind::Infer) return false;
            // From now on normalize replaces this Infer by its type, so later sources are tested
            // against it: after int32, a byte still fits and an int64 needs a cast. A Never source
            // returned earlier and leaves the Infer unbound.
            to->data.infer.inferred_type = from;
            to->is_placeholder = false;
            return true;

        // These accept nothing beyond the same type or Never, both answered before the switch.
        // Naming them instead of writing a default lets the compiler warn when a new kind has no
        // rule.
        case TypeKind::TypeSymbol:
        case TypeKind::FixedArray:
        case TypeKind::Enum:
        case TypeKind::Placeholder:
        case TypeKind::Promise:
        case TypeKind::Module:
        case TypeKind::This:
        case TypeKind::ThisType:
        case TypeKind::Unknown:
        case TypeKind::Bytes:
        case TypeKind::Undefined:
        case TypeKind::ZeroInit:
        case TypeKind::Never:
        case TypeKind::Unit:
        case TypeKind::Tuple:
        case TypeKind::Null:
        case TypeKind::__COUNT: return false;
    }
    return false;
}

// Parameter count and variadic flag must match exactly, as no conversion could make up for a
// difference. A missing return type on either side fails in can_assign.
bool Resolver::can_assign_fn(ZelType* from_fn, ZelType* to_fn, bool is_explicit) {
    if (!from_fn || !to_fn || from_fn->kind != TypeKind::Fn || to_fn->kind != TypeKind::Fn) return false;
    const ZelTypeFn* from = from_fn->data.fn;
    const ZelTypeFn* to = to_fn->data.fn;
    if (from->params.size() != to->params.size() || from->is_variadic != to->is_variadic) return false;

    ZelType* from_ret = from->return_type;
    ZelType* to_ret = to->return_type;
    // can_assign refuses Void for Unit, so a function without a result needs this exception to
    // stand for one that returns Unit.
    const bool void_for_unit =
        from_ret && to_ret && from_ret->kind == TypeKind::Void && to_ret->kind == TypeKind::Unit;
    if (!void_for_unit && !can_assign(from_ret, to_ret, is_explicit)) return false;

    // Parameters go the other way: the target's arguments must be acceptable
    // to the source.
    for (size_t i = 0; i < from->params.size(); ++i) {
        // A function taking int64 fits where one taking int32 is expected, since the int32
        // arguments widen; the other way round it fails without a cast.
        if (!can_assign(to->params[i], from->params[i], is_explicit)) return false;
    }
    return true;
}

// ---- Conversions at a value node -------------------------------------------------

namespace {

// The element a `&move` source is borrowed as: an instance by its final type.
ZelType* borrow_compare_elem(ZelType* type) {
    // A null type gives null, and an instance without a final type is compared as it is.
    ZelType* elem = type ? type->get_elem() : nullptr;
    if (elem && elem->kind == TypeKind::Subtype && elem->data.subtype->final_type) {
        return elem->data.subtype->final_type;
    }
    return elem;
}

}  // namespace

// Tells whether a value gets wrapped on its way into an Optional or an Any. Only the outer kinds
// are looked at, so a true result does not say that the inner type fits; can_assign decides that.
bool Resolver::use_implicit_owning_coercion(ZelType* from_type, ZelType* to_type) {
    if (!from_type || !to_type) return false;
    if (to_type->kind == TypeKind::Optional) {
        return from_type->kind != TypeKind::Null && from_type->kind != TypeKind::Optional;
    }
    if (to_type->kind == TypeKind::Any) {
        return from_type->kind != TypeKind::Any && from_type->kind != TypeKind::Undefined &&
               from_type->kind != TypeKind::ZeroInit;
    }
    return false;
}

ast::ConversionType Resolver::resolve_conversion_type(ZelType* from_type, ZelType* to_type, bool is_explicit_cast) {
    if (!from_type || !to_type) return ast::ConversionType::None;
    // The order sets the priority: equal types first, then wrapping, then the cast. Casting an
    // int32 to an Optional thus gives OwningCoercion and not ValueCast. Without a cast, int32 to
    // int64 gives None, which means only that nothing is to be marked, not that the conversion is
    // forbidden.
    if (is_same_type(from_type, to_type)) {
        return is_explicit_cast ? ast::ConversionType::NoOp : ast::ConversionType::None;
    }
    if (use_implicit_owning_coercion(from_type, to_type)) return ast::ConversionType::OwningCoercion;
    return is_explicit_cast ? ast::ConversionType::ValueCast : ast::ConversionType::None;
}

// Grants without a cast what is_ref_kind_assignable allows for a move reference only with one,
// provided the elements are the same type.
bool Resolver::allows_move_ref_borrow_coercion(ZelType* from_type, ZelType* to_type, const ResolveScope* scope) {
    if (!from_type || !to_type || from_type->kind != TypeKind::MoveRef || !to_type->is_borrow_reference()) {
        return false;
    }
    ZelType* from_elem = borrow_compare_elem(from_type);
    ZelType* to_elem = borrow_compare_elem(to_type);
    if (!from_elem || !to_elem || !is_same_type(from_elem, to_elem)) return false;
    const bool managed = m_module && m_module->kind == ast::ModuleKind::ZM;
    // Outside a ZM module only an unsafe block permits the borrow. A null scope counts as no such
    // block.
    return managed || (scope && scope->is_unsafe_block);
}

// Reports at most one error per call and is silent when an argument is missing. The conversion is
// marked on the node before it is known to be allowed, so a mark alone does not prove that the
// value was accepted.
void Resolver::check_assignment(ast::Node* value, ZelType* from_type, ZelType* to_type, const ResolveScope* scope,
                                bool is_explicit) {
    if (!value || !from_type || !to_type) return;
    // An operand whose type is unknown was reported where it failed; it
    // fits everywhere so that the one fault is reported once.
    // A value of the very type it goes to (most of them) converts as it is.
    const bool same = from_type == to_type;
    // For one and the same type a second walk would repeat the first, so it is skipped.
    if (holds_unknown(from_type) || (!same && holds_unknown(to_type))) return;
    // Only wrapping is recorded here; with another result the node's field stays as it was.
    if (!same && !is_explicit && value->type != ast::NodeType::CastExpr &&
        resolve_conversion_type(from_type, to_type, false) == ast::ConversionType::OwningCoercion) {
        value->analysis.conversion_type = ast::ConversionType::OwningCoercion;
    }
    // can_assign ignores signs, so the literal -1 would pass as an int32 going to a uint32. This
    // catches a minus directly before an integer literal; -x goes on to the ordinary rules. It
    // stands before the test of same, so a literal already typed as the target is caught too.
    if (!is_explicit && to_type->kind == TypeKind::Int && to_type->data.int_.is_unsigned &&
        value->type == ast::NodeType::UnaryOpExpr) {
        const ast::UnaryOpExpr* unary = value->data.unary_op_expr;
        if (unary->op_type == TokenType::SUB && unary->op1 && unary->op1->type == ast::NodeType::LiteralExpr &&
            unary->op1->token && unary->op1->token->type == TokenType::INT) {
            error(value, errors::NEGATIVE_TO_UNSIGNED, format_type_display(to_type));
            return;
        }
    }
    if (same || can_assign(from_type, to_type, is_explicit)) return;
    if (allows_move_ref_borrow_coercion(from_type, to_type, scope)) return;
    // Asks again as if a cast had been written, to pick the message. An int64 going to an int32
    // passes now and is told to use a cast; a string going to an int32 fails both times and gets
    // the general error.
    if (!is_explicit && can_assign(from_type, to_type, true)) {
        error(value, errors::NEEDS_EXPLICIT_CAST, format_type_display(from_type), format_type_display(to_type));
        return;
    }
    // Keeps an interface that already failed from causing a second error here.
    if (may_implement_through_lost_base(from_type, to_type)) return;
    error(value, errors::CANNOT_CONVERT, format_type_display(from_type), format_type_display(to_type));
}

// A struct whose implemented interface failed (reported there) may be the
// one it is converted to, directly or behind the same kind of reference.
bool Resolver::may_implement_through_lost_base(ZelType* from_type, ZelType* to_type) {
    if (from_type->is_reference() || from_type->kind == TypeKind::Pointer) {
        // Equal kinds are required before both sides are unwrapped; this also ensures that the
        // target has a pointer payload to read.
        if (from_type->kind != to_type->kind) return false;
        from_type = from_type->data.pointer->elem;
        to_type = to_type->data.pointer->elem;
    }
    const ZelTypeStruct* from = from_type ? resolve_struct_type(from_type) : nullptr;
    const ZelTypeStruct* to = to_type ? resolve_struct_type(to_type) : nullptr;
    // Both conditions are needed: a struct with a lost base still gets the error when the target
    // is not an interface.
    return from && from->lost_base && to && to->is_interface();
}

void Resolver::check_cast(ast::Node* value, ZelType* from_type, ZelType* to_type) {
    // No scope is passed, as the explicit rules already let a move reference be borrowed when the
    // elements match.
    check_assignment(value, from_type, to_type, nullptr, true);
}

// Picks one type for two values: the preferred type if both fit it, then an Optional when one side
// is null, then the side the other converts to. The result does not prove that both fit, because
// the left type is also the answer when neither converts.
ZelType* Resolver::resolve_common_value_type(ZelType* left_type, ZelType* right_type, ZelType* preferred_type) {
    if (!left_type) return right_type;
    if (!right_type) return left_type;
    // Any accepts every source, so following it as a preference would hide a more exact common
    // type.
    if (preferred_type && preferred_type->kind != TypeKind::Any && preferred_type->kind != TypeKind::Void &&
        can_assign(left_type, preferred_type, false) && can_assign(right_type, preferred_type, false)) {
        return preferred_type;
    }
    const bool left_null = left_type->kind == TypeKind::Null;
    const bool right_null = right_type->kind == TypeKind::Null;
    if (left_null && right_null) return left_type;
    // Null beside an int32 gives an Optional of int32, and an Optional stays as it is rather than
    // being wrapped twice. A raw pointer is wrapped too, although it could hold null itself. Void
    // is not wrapped and goes on to the checks below.
    if (left_null && right_type->kind != TypeKind::Void) {
        return right_type->kind == TypeKind::Optional ? right_type : get_wrapped_type(right_type, TypeKind::Optional);
    }
    if (right_null && left_type->kind != TypeKind::Void) {
        return left_type->kind == TypeKind::Optional ? left_type : get_wrapped_type(left_type, TypeKind::Optional);
    }
    const bool right_to_left = can_assign(right_type, left_type, false);
    const bool left_to_right = can_assign(left_type, right_type, false);
    // For an int32 on the left and an int64 on the right only left to right holds, so the wider
    // int64 is chosen.
    if (right_to_left && !left_to_right) return left_type;
    if (left_to_right && !right_to_left) return right_type;
    if (left_to_right && right_to_left) {
        // A bool and an Optional of bool convert both ways, since Bool accepts an Optional.
        // Choosing the Optional keeps the empty case.
        const bool left_optional = left_type->kind == TypeKind::Optional;
        const bool right_optional = right_type->kind == TypeKind::Optional;
        if (left_optional != right_optional) return left_optional ? left_type : right_type;
    }
    // Ties end here as well: int32 and uint32 convert both ways, so the order of the operands
    // decides.
    return left_type;
}

}  // namespace zk
