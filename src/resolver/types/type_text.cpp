/*
 * Turns types and declarations into text: a display form for readers, a key form for lookups, and
 * names qualified relative to a module. The formatter sends each non-null type to its display or
 * key writer, and both append to one buffer and call each other for nested types. They share a
 * stack of types in progress, which stops recursion, and a length limit that the outermost display
 * call sets and clears. A second writer builds module-relative names with the same stack idea.
 * Global ids join a module id to such a name and go through a one-entry cache whose returned
 * reference a later call can overwrite.
 */
#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "resolver/resolver.h"
#include "resolver/types/type_text.h"
#include "sema/lifetime.h"
#include "util/panic.h"
#include "util/scope_guard.h"

// Type text: the display form read in messages and service answers, and the
// key form that interning tables and generic instance ids are built from.

namespace zk {

namespace {

// Stands in for a null type at any depth, so a half-resolved type still yields text: a
// pointer-like type with a null element displays as its sigil followed by this.
constexpr const char* INVALID_TYPE = "<invalid-type>";
constexpr const char* ANON = "<anon>";

// Formats straight into the caller's buffer, without a temporary string for each number.
void append_uint(std::string& out, uint64_t value) { fmt::format_to(std::back_inserter(out), "{}", value); }

void append_kind_name(std::string& out, TypeKind kind) { out += PRINT_ENUM(kind); }

// The sigil a pointer-like type or an optional is spelled with.
const char* sigil_prefix(TypeKind kind) {
    // Null means the kind has no sigil, and the key writer uses that to choose between structural
    // spelling and the "Type:" form. The trailing space in "&mut " and "&move " separates the word
    // from the element that follows.
    switch (kind) {
        case TypeKind::Pointer: return "*";
        case TypeKind::Reference: return "&";
        case TypeKind::MutRef: return "&mut ";
        case TypeKind::MoveRef: return "&move ";
        case TypeKind::Optional: return "?";
        default: return nullptr;
    }
}

// The type parameter declarations of the generic behind an instance, or null.
const array<ast::Node*>* generic_decl_type_params(ZelType* generic) {
    if (!generic) return nullptr;
    ast::Node* node = nullptr;
    if (generic->kind == TypeKind::Struct) node = generic->data.struct_->node;
    if (generic->kind == TypeKind::Enum) node = generic->data.enum_->node;
    // The result points into the declaration node, so it is borrowed and must not outlive the
    // tree. A node that is neither a struct nor an enum declaration gives null, and the caller
    // then treats no argument as variadic.
    if (!node) return nullptr;
    if (node->type == ast::NodeType::StructDecl) return &node->data.struct_decl->type_params;
    if (node->type == ast::NodeType::EnumDecl) return &node->data.enum_decl->type_params;
    return nullptr;
}

// The declaration of a Struct or Enum generic, or null.
ast::Node* generic_decl_node(ZelType* generic) {
    if (!generic) return nullptr;
    if (generic->kind == TypeKind::Struct) return generic->data.struct_->node;
    if (generic->kind == TypeKind::Enum) return generic->data.enum_->node;
    return nullptr;
}

// The instance a struct was built from, when the struct is one; null for
// declared structs and for instances that still have open parameters.
ZelType* recorded_instance(Resolver* resolver, ZelType* type) {
    // The global id is the key of the instance table, so a type without one cannot be looked up.
    if (type->global_id.empty()) return nullptr;
    const TypeEnvEntry* entry = resolver->context()->generics.struct_envs.get(type->global_id);
    // The kind is checked here because callers go on to write the result as a Subtype, which reads
    // its subtype payload.
    if (!entry || !entry->subtype || entry->subtype->kind != TypeKind::Subtype) return nullptr;
    return entry->subtype;
}

// Accepts null and answers false. The subtype writers use it to send function instances to their
// final type instead of spelling a name with arguments.
bool is_fn_like(ZelType* type) { return type && (type->kind == TypeKind::Fn || type->kind == TypeKind::FnLambda); }

// Marks a type as being written for the lifetime of the guard, so that the
// writers notice when a type's text would contain itself.
class ActiveGuard {
public:
    // The destructor pops whatever is last, so guards on one array must end in the reverse order
    // of their creation. Keeping them as local variables of nested calls ensures that.
    ActiveGuard(array<ZelType*>& active, ZelType* type) : m_active(active) { m_active.add(type); }
    ~ActiveGuard() { m_active.pop_back(); }
    ActiveGuard(const ActiveGuard&) = delete;
    ActiveGuard& operator=(const ActiveGuard&) = delete;

    static bool contains(const array<ZelType*>& active, ZelType* type) {
        // Compares pointers, not structure: two separate objects with equal content do not stop
        // each other. The search is linear, over a stack only as long as the current nesting.
        return std::find(active.begin(), active.end(), type) != active.end();
    }

private:
    array<ZelType*>& m_active;
};

}  // namespace

// ---------------------------------------------------------------------------
// TypeFormatter

TypeFormatter::TypeFormatter(Resolver* resolver, FormatOptions options)
    : m_resolver(resolver), m_options(options), m_later(resolver->context()->revision == Revision::Later) {}

std::string TypeFormatter::format(ZelType* type) {
    std::string out;
    write(out, type);
    return out;
}

std::string TypeFormatter::format_data(TypeKind kind, ZelType::Data* data) {
    std::string out;
    write_data(out, kind, data);
    return out;
}

std::string TypeFormatter::format_list(const TypeList& list) {
    std::string out;
    write_list(out, list);
    return out;
}

// The entry for nested types as well as for outside callers, so it reads the options again at each
// level. That is what lets the key writer switch its inner text to display form just by changing
// the options.
void TypeFormatter::write(std::string& out, ZelType* type) {
    if (!type) {
        out += INVALID_TYPE;
        return;
    }
    if (m_options.for_display) {
        write_display_bounded(out, type);
    } else {
        write_key(out, type);
    }
}

// An empty list writes nothing, and a null element becomes the invalid-type text. Called outside a
// display text, each element is an outermost text of its own and gets the full length limit
// separately.
void TypeFormatter::write_list(std::string& out, const TypeList& list, const char* separator) {
    for (size_t i = 0; i < list.size(); i++) {
        if (i > 0) out += separator;
        write(out, list[i]);
    }
}

// The spelling is chosen in order: the global id if there is one, then the structural form in the
// later revision, then the object's own id. Changing the order changes existing keys, so tables
// built with the old spelling would no longer match.
void TypeFormatter::write_key(std::string& out, ZelType* type) {
    if (!type->global_id.empty()) {
        out += type->global_id;
        // A span's id names only its element. One that carries a lifetime
        // (a parameter's, a result's) keys apart from the plain one, as a
        // reference does, so that a signature keeps the lifetimes it was
        // given rather than those of another with the same text. The earlier
        // revision does not number lifetimes: there the span's own object
        // stands for them.
        if (m_options.show_lifetimes && type->kind == TypeKind::Span && !type->data.span->lifetimes.empty()) {
            const ZelLifetime* first = type->data.span->lifetimes[0];
            // The first lifetime decides the spelling for the whole span. With global id G,
            // lifetimes numbered 3 and 5 give "GL3L5"; if the first is null or has id 0, a span
            // object with id 42 gives "GL#42".
            if (first && first->id != 0) {
                for (const ZelLifetime* lifetime : type->data.span->lifetimes) {
                    if (!lifetime) continue;
                    out += 'L';
                    append_uint(out, lifetime->id);
                }
            } else {
                out += "L#";
                append_uint(out, type->id);
            }
        }
        return;
    }
    // In the earlier revision this stays null for every kind, so pointer-like types without a
    // global id fall through to the "Type:" form below.
    const char* sigil = m_later ? sigil_prefix(type->kind) : nullptr;
    if (sigil) {
        // Optionals keep their element in the same pointer payload as references do, so one branch
        // serves all five kinds that have a sigil.
        ZelType* elem = type->data.pointer->elem;
        if (!elem) panic("unreachable");
        if (ActiveGuard::contains(m_active, type)) {
            append_kind_name(out, type->kind);
            return;
        }
        ActiveGuard guard(m_active, type);
        out += sigil;
        write_key(out, elem);
        // Lifetimes follow the element, so nested references stay distinct: an inner reference
        // with lifetime 1 and an outer one with lifetime 2 over an element keyed X give "&&XL1L2".
        if (m_options.show_lifetimes && type->is_borrow_reference()) {
            for (ZelLifetime* lifetime : type->data.pointer->lifetimes) {
                if (!lifetime) continue;
                out += 'L';
                append_uint(out, lifetime->id);
            }
        }
        return;
    }
    // The object's id is what makes this form unique; the display text after it may be cut or be
    // equal for two types. With id 17 and display text "Tuple<int32>" the key is
    // "Type:17:Tuple<int32>".
    out += "Type:";
    append_uint(out, type->id);
    out += ':';
    FormatOptions saved = m_options;
    // Everything nested in this text is written in display form too. The options are put back
    // afterwards because the same formatter may still have key text to write, such as the next
    // element of a list.
    m_options = FormatOptions{true, false};
    write_display_bounded(out, type);
    m_options = saved;
}

void TypeFormatter::write_display_bounded(std::string& out, ZelType* type) {
    if (m_display_end != 0) {
        // Inside a display text: nothing more once its cut is reached.
        if (out.size() < m_display_end) write_display(out, type);
        return;
    }
    // The limit counts from where this text starts, not from the start of the buffer. If 10 bytes
    // are already there, the cut lies at 2058, so a prefix such as "Type:17:" does not use up the
    // allowance.
    m_display_end = out.size() + MAX_DISPLAY_LENGTH;
    // A value of 0 marks that no display text is open. Left set, it would make the next outermost
    // call take itself for a nested one and write under the old limit.
    ScopeExit done([&] { m_display_end = 0; });
    write_display(out, type);
    if (out.size() <= m_display_end) return;
    // Nested calls stop at the limit, but names, separators and closing brackets are still
    // appended past it, so the excess is trimmed here. Bytes of the form 10xxxxxx continue a UTF-8
    // character; stepping back over them reaches its first byte, and the resize then drops that
    // character whole. The three dots come on top of the limit.
    size_t end = m_display_end;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) end--;
    out.resize(end);
    out += "...";
}

void TypeFormatter::write_display(std::string& out, ZelType* type) {
    // A display name wins over structure for every kind. It is copied as it stands and leads to no
    // nested types, so it needs no recursion guard.
    if (type->display_name) {
        out += *type->display_name;
        return;
    }
    if (type->kind == TypeKind::Struct || type->kind == TypeKind::Enum) {
        // A concrete instance's struct keeps no arguments of its own (its
        // type parameters are only those still open); its text is that of
        // the instance it was built from.
        if (ZelType* instance = recorded_instance(m_resolver, type)) {
            write(out, instance);
            return;
        }
        bool is_struct = type->kind == TypeKind::Struct;
        ast::Node* node = is_struct ? type->data.struct_->node : type->data.enum_->node;
        const TypeList& params = is_struct ? type->data.struct_->type_params : type->data.enum_->type_params;
        // The last alternative is a temporary string, so the whole conditional yields a temporary
        // copy, and binding it to a const reference keeps it alive to the end of the block.
        const std::string& base = node ? node->name : type->name ? *type->name : std::string(ANON);
        out += base;
        if (params.empty()) return;
        // A container met again inside its own parameters keeps its bare name and drops the
        // parameter list, which ends the recursion while the text still says which type it is.
        if (ActiveGuard::contains(m_active, type)) return;
        ActiveGuard guard(m_active, type);
        out += '<';
        write_list(out, params);
        out += '>';
        return;
    }
    // Tested only after structs and enums, because those must add their type parameters to the
    // name instead of stopping at it.
    if (type->name) {
        out += *type->name;
        return;
    }

    // Everything below may contain other types; a type met again inside its
    // own text stops there with its kind name.
    if (ActiveGuard::contains(m_active, type)) {
        append_kind_name(out, type->kind);
        return;
    }
    ActiveGuard guard(m_active, type);

    switch (type->kind) {
        case TypeKind::String: out += "string"; break;
        case TypeKind::Pointer:
        case TypeKind::Reference:
        case TypeKind::MutRef:
        case TypeKind::MoveRef:
        case TypeKind::Optional:
            // Each kind in this group has a sigil. A kind added here needs one in the prefix table
            // as well, since appending a null pointer to a string is undefined behaviour.
            out += sigil_prefix(type->kind);
            write(out, type->data.pointer->elem);
            break;
        case TypeKind::Array:
            out += "Array<";
            write(out, type->data.array.elem);
            out += '>';
            break;
        case TypeKind::FixedArray:
            // The size comes before the element: four int32 elements read "[4]int32".
            out += '[';
            append_uint(out, type->data.fixed_array.size);
            out += ']';
            write(out, type->data.fixed_array.elem);
            break;
        case TypeKind::Span: {
            ZelTypeSpan* span = type->data.span;
            // Only the first lifetime is shown, and only if it has a name. For a lifetime named a,
            // a shared span over T reads "&'a [T]" and a mutable one "&(mut, 'a) [T]"; without a
            // name they read "&[T]" and "&mut [T]".
            ZelLifetime* lifetime = span->lifetimes.empty() ? nullptr : span->lifetimes[0];
            if (lifetime && !lifetime->name.empty()) {
                out += span->is_mut ? "&(mut, '" : "&'";
                out += lifetime->name;
                out += span->is_mut ? ") " : " ";
            } else {
                out += span->is_mut ? "&mut " : "&";
            }
            out += '[';
            write(out, span->elem);
            out += ']';
            break;
        }
        case TypeKind::Subtype: write_subtype(out, type); break;
        case TypeKind::Infer:
            // An inferred type reads as its result once there is one, so the text of the same type
            // object can change as inference proceeds.
            if (type->data.infer.inferred_type) {
                write(out, type->data.infer.inferred_type);
            } else {
                out += "Infer";
            }
            break;
        case TypeKind::This: {
            ZelType* target = type->data.pointer->elem;
            // Without a target the type would name itself; its kind name is
            // the finite text it gets instead.
            if (target) {
                write(out, target);
            } else {
                append_kind_name(out, type->kind);
            }
            break;
        }
        case TypeKind::Int:
            // A system integer type without a name of its own (the 32-bit
            // ones sizes and default discriminators have) reads as users
            // spell its type.
            out += type->data.int_.is_unsigned ? "uint" : "int";
            append_uint(out, static_cast<uint64_t>(type->data.int_.bit_count));
            break;
        case TypeKind::Unknown: out += "unknown"; break;
        case TypeKind::Undefined: out += "undefined"; break;
        case TypeKind::ZeroInit: out += "zeroinit"; break;
        case TypeKind::Never: out += "never"; break;
        case TypeKind::Unit: out += "Unit"; break;
        case TypeKind::Null: out += "null"; break;
        case TypeKind::Tuple:
            out += "Tuple<";
            write_list(out, type->data.tuple->elements, ", ");
            out += '>';
            break;
        // The remaining kinds are listed instead of caught by a default, so a compiler that warns
        // about unhandled enum values points here when a kind is added. Functions and lambdas get
        // their signature from the call below and the others their kind name. Structs and enums
        // have already returned above.
        case TypeKind::TypeSymbol:
        case TypeKind::Fn:
        case TypeKind::Void:
        case TypeKind::Float:
        case TypeKind::Bool:
        case TypeKind::Byte:
        case TypeKind::Rune:
        case TypeKind::EnumValue:
        case TypeKind::Any:
        case TypeKind::Placeholder:
        case TypeKind::FnLambda:
        case TypeKind::Promise:
        case TypeKind::Module:
        case TypeKind::ThisType:
        case TypeKind::Bytes:
        case TypeKind::Struct:
        case TypeKind::Enum:
        case TypeKind::__COUNT: write_data(out, type->kind, &type->data); break;
    }
}

void TypeFormatter::write_subtype(std::string& out, ZelType* type) {
    ZelTypeSubtype* subtype = type->data.subtype;
    ZelType* generic = subtype->generic;
    if (is_fn_like(generic)) {
        write(out, subtype->final_type);
        return;
    }
    // The declaration's bare name is used because writing the generic itself could add its own
    // parameters first, giving "Pair<T,U><A,B>" instead of "Pair<A,B>".
    ast::Node* decl = generic_decl_node(generic);
    if (decl) {
        out += decl->name;
    } else {
        write(out, generic);
    }
    out += '<';
    const array<ast::Node*>* params = generic_decl_type_params(generic);
    // Separators follow the items written, not the argument index, because one variadic argument
    // may produce several items or none. With an empty tuple as the last argument, no stray comma
    // is left behind.
    bool first = true;
    auto item = [&](ZelType* arg) {
        if (!first) out += ',';
        first = false;
        write(out, arg);
    };
    for (size_t i = 0; i < subtype->args.size(); i++) {
        ZelType* arg = subtype->args[i];
        // Arguments and declared parameters are matched by position. An argument beyond the
        // declared ones, or a generic without a known declaration, has no parameter and is written
        // as an ordinary argument.
        ast::Node* param = params && i < params->size() ? (*params)[i] : nullptr;
        bool variadic = param && param->type == ast::NodeType::TypeParam && param->data.type_param->is_variadic;
        // For parameters A and a variadic B, the arguments int32 and a tuple of bool and string
        // come out as "<int32,bool,string>".
        if (variadic && arg && arg->kind == TypeKind::Tuple) {
            // A variadic parameter's tuple lists its elements as arguments.
            for (ZelType* elem : arg->data.tuple->elements) item(elem);
        } else {
            item(arg);
        }
    }
    out += '>';
}

// Gets only a kind and its payload, so it cannot put the type itself on the active stack. When the
// call comes from the display writer, that writer has already done so.
void TypeFormatter::write_data(std::string& out, TypeKind kind, ZelType::Data* data) {
    if (kind == TypeKind::Fn) {
        ZelTypeFn* fn = data->fn;
        if (fn->is_extern) out += "extern ";
        // The container goes into the key form only, where it keeps methods of different
        // containers with the same parameters and result apart.
        if (fn->container_ref && !m_options.for_display) {
            out += '(';
            write(out, fn->container_ref);
            out += ") ";
        }
        out += "func(";
        size_t count = fn->params.size();
        for (size_t i = 0; i < count; i++) {
            if (i > 0) out += ',';
            // Only the last parameter can be the variadic one. It is shown by its element type, as
            // in "func(string,...int32)", and by the parameter's own type if no element type is
            // found.
            if (fn->is_variadic && i + 1 == count) {
                out += "...";
                ZelType* elem = fn->get_variadic_elem_type();
                write(out, elem ? elem : fn->params[i]);
            } else {
                write(out, fn->params[i]);
            }
        }
        out += ')';
        if (fn->return_type) {
            out += ' ';
            write(out, fn->return_type);
        }
        return;
    }
    if (kind == TypeKind::FnLambda) {
        out += "Lambda<";
        write(out, data->fn_lambda->fn);
        out += '>';
        return;
    }
    append_kind_name(out, kind);
}

// ---------------------------------------------------------------------------
// Resolver shorthands

namespace {

// The earlier revision's id form is the later one's key form with lifetimes
// off; the formatter picks the spelling from the revision.
FormatOptions options_of(bool for_display) { return FormatOptions{for_display, false}; }

}  // namespace

std::string Resolver::format_type(ZelType* type, bool for_display) {
    return format_type(type, options_of(for_display));
}

std::string Resolver::format_type(ZelType* type, FormatOptions options) {
    // Each call makes a new formatter, so the active stack starts empty and no length limit is
    // carried over from an earlier text.
    return TypeFormatter(this, options).format(type);
}

std::string Resolver::format_type_data(TypeKind kind, ZelType::Data* data, bool for_display) {
    return format_type_data(kind, data, options_of(for_display));
}

std::string Resolver::format_type_data(TypeKind kind, ZelType::Data* data, FormatOptions options) {
    return TypeFormatter(this, options).format_data(kind, data);
}

std::string Resolver::format_type_list(const TypeList& type_list, bool for_display) {
    return format_type_list(type_list, options_of(for_display));
}

std::string Resolver::format_type_list(const TypeList& type_list, FormatOptions options) {
    return TypeFormatter(this, options).format_list(type_list);
}

std::string format_container_display_name(Resolver* resolver, const std::string& base_name,
                                          const TypeList& type_params) {
    // Without parameters the name stands alone, with no empty "<>". Otherwise each parameter is
    // cut to the display limit on its own, so a long one does not hide those after it.
    if (type_params.empty()) return base_name;
    return base_name + "<" + resolver->format_type_list(type_params, true) + ">";
}

// ---------------------------------------------------------------------------
// Declaration names

std::string Resolver::resolve_display_name(ast::Node* node) {
    // Also ends the recursion for a generated function that has no original: the name then starts
    // with this placeholder.
    if (!node) return ANON;
    // A method reads as "Container.name". The resolved type must be present and be a function
    // before its payload is read, so a function not yet resolved falls through to its plain name.
    if (node->type == ast::NodeType::FnDef && node->resolved_type && node->resolved_type->kind == TypeKind::Fn &&
        node->resolved_type->data.fn->container_ref) {
        ZelType* container = node->resolved_type->data.fn->container_ref;
        return format_type_display(container->get_elem()) + "." + node->name;
    }
    if (node->type == ast::NodeType::GeneratedFn) {
        ast::GeneratedFn* generated = node->data.generated_fn;
        std::string text = resolve_display_name(generated->original_fn);
        ZelType* subtype = generated->fn_subtype;
        if (subtype && subtype->kind == TypeKind::Subtype) {
            // Appends to the name already in the buffer and separates arguments with a comma and a
            // space: a function f instantiated with int32 and bool reads "f<int32, bool>".
            TypeFormatter formatter(this, FormatOptions{true, false});
            text += '<';
            formatter.write_list(text, subtype->data.subtype->args, ", ");
            text += '>';
        }
        return text;
    }
    return node->name;
}

// With the module id "a.b", Pair becomes "a.b.Pair" when seen from "a.c" and stays "Pair" when
// seen from "a.b".
std::string qualify_base_name(const std::string& local_name, ast::Module* module,
                              const std::string& relative_module_id) {
    if (module && !relative_module_id.empty()) {
        std::string module_id = module->global_id();
        if (module_id != relative_module_id) return module_id + "." + local_name;
    }
    return local_name;
}

namespace {

// Qualified type text, with the same guard against types that contain
// themselves as the formatter.
class QualifiedNameWriter {
public:
    // The module id is held by reference, so the string passed in must outlive the writer. The
    // callers below use the writer within a single expression.
    QualifiedNameWriter(Resolver* resolver, const std::string& module_id)
        : m_resolver(resolver), m_module_id(module_id) {}

    void write(std::string& out, ZelType* type) {
        if (!type) {
            out += INVALID_TYPE;
            return;
        }
        // The check covers every kind here, so a struct met again inside its own text gives its
        // kind name, where the display form gives its bare name.
        if (ActiveGuard::contains(m_active, type)) {
            append_kind_name(out, type->kind);
            return;
        }
        ActiveGuard guard(m_active, type);
        switch (type->kind) {
            case TypeKind::TypeSymbol:
                // The plain name comes before the display name, the reverse of the display
                // writer's order.
                if (type->name) {
                    out += *type->name;
                } else if (type->display_name) {
                    out += *type->display_name;
                } else {
                    out += m_resolver->format_type_display(type);
                }
                return;
            case TypeKind::Struct:
            case TypeKind::Enum: write_container(out, type); return;
            case TypeKind::Subtype: write_subtype(out, type); return;
            case TypeKind::This:
                if (type->data.pointer->elem) {
                    write(out, type->data.pointer->elem);
                } else {
                    append_kind_name(out, type->kind);
                }
                return;
            // The remaining kinds take their id text as a whole, so types nested inside a pointer
            // or a tuple are not made relative to the module here.
            default: out += m_resolver->format_type_id(type); return;
        }
    }

    // Public because a caller may have only a name, a module and parameters, with no type object
    // to pass to the general entry.
    void write_container_name(std::string& out, const std::string& base_name, ast::Module* module,
                              const TypeList& type_params) {
        out += qualify_base_name(base_name, module, m_module_id);
        if (type_params.empty()) return;
        out += '<';
        write_list(out, type_params);
        out += '>';
    }

private:
    void write_list(std::string& out, const TypeList& list) {
        for (size_t i = 0; i < list.size(); i++) {
            if (i > 0) out += ',';
            write(out, list[i]);
        }
    }

    void write_container(std::string& out, ZelType* type) {
        // The struct is already on the active stack at this point. If the instance's arguments
        // lead back to it, the check at the entry ends the recursion.
        if (ZelType* instance = recorded_instance(m_resolver, type)) {
            write(out, instance);
            return;
        }
        bool is_struct = type->kind == TypeKind::Struct;
        ast::Node* node = is_struct ? type->data.struct_->node : type->data.enum_->node;
        const TypeList& params = is_struct ? type->data.struct_->type_params : type->data.enum_->type_params;
        const std::string& base = type->name ? *type->name : node ? node->name : std::string(ANON);
        // Without a declaration there is no module to compare, so the name goes out without a
        // prefix.
        write_container_name(out, base, node ? node->module : nullptr, params);
    }

    void write_subtype(std::string& out, ZelType* type) {
        ZelTypeSubtype* subtype = type->data.subtype;
        if (is_fn_like(subtype->generic)) {
            write(out, subtype->final_type);
            return;
        }
        ast::Node* decl = generic_decl_node(subtype->generic);
        if (decl) {
            // The generic and its arguments are qualified separately against the same module. Seen
            // from "app", a Pair from "lib" over an Item from "app" reads "lib.Pair<Item>".
            out += qualify_base_name(decl->name, decl->module, m_module_id);
        } else {
            write(out, subtype->generic);
        }
        out += '<';
        write_list(out, subtype->args);
        out += '>';
    }

    Resolver* m_resolver;
    const std::string& m_module_id;
    array<ZelType*> m_active;
};

}  // namespace

std::string Resolver::format_type_qualified_name(ZelType* type, const std::string& module_id) {
    std::string out;
    QualifiedNameWriter(this, module_id).write(out, type);
    return out;
}

std::string format_container_qualified_name(Resolver* resolver, const std::string& base_name, ast::Module* module,
                                            const TypeList& type_params, const std::string& module_id) {
    std::string out;
    QualifiedNameWriter(resolver, module_id).write_container_name(out, base_name, module, type_params);
    return out;
}

// The node must not be null. A function with a container is named after it, and one without gives
// its bare name. If the resolved type is missing or not a function, the parent supplies the
// prefix, and the recursion climbs while parents are themselves such functions.
std::string Resolver::resolve_qualified_name(ast::Node* node) {
    if (node->type == ast::NodeType::FnDef) {
        ZelType* type = node->resolved_type;
        if (type && type->kind == TypeKind::Fn) {
            ZelType* container = type->data.fn->container_ref;
            if (!container) return node->name;
            // Taken as a copy because the returned reference names text the resolver overwrites
            // when asked about another module. The container is written relative to the function's
            // own module, so one from the same module gets no prefix.
            const std::string module_id = module_global_id(node->module);
            return format_type_qualified_name(container->get_elem(), module_id) + "." + node->name;
        }
        if (node->parent) return resolve_qualified_name(node->parent) + "." + node->name;
        return node->name;
    }
    if (node->type == ast::NodeType::GeneratedFn) {
        ast::GeneratedFn* generated = node->data.generated_fn;
        std::string original = generated->original_fn ? resolve_qualified_name(generated->original_fn) : ANON;
        // The id of the function's subtype tells instances of the same original apart. The null
        // test above is needed because this method, unlike the display one, reads its node at
        // once.
        return original + "." + format_type_id(generated->fn_subtype);
    }
    return node->name;
}

std::string Resolver::resolve_global_id(ast::Node* node) {
    std::string id;
    write_global_id(node, id);
    return id;
}

// Replaces the content of the buffer instead of appending to it, unlike the type writers.
void Resolver::write_global_id(ast::Node* node, std::string& out) {
    if (node->type == ast::NodeType::FnDef) {
        ast::DeclSpec* spec = node->data.fn_def->decl_spec;
        // An extern function is identified by its bare name, so declarations of the same one in
        // different modules share an id.
        if (spec && spec->is_extern()) {
            out = node->name;
            return;
        }
    }
    if (node->type == ast::NodeType::FnDef || node->type == ast::NodeType::GeneratedFn) {
        // The qualified name is built first: it may ask for another module's
        // id, which replaces the one `module_global_id` keeps.
        std::string qualified = resolve_qualified_name(node);
        out = module_global_id(node->module);
        out += '.';
        out += qualified;
        return;
    }
    // Holding the reference is sound because nothing below asks for another module's id. The
    // reserve covers the exact length: module "a.b" and name "Pair" need 3 + 1 + 4 = 8 bytes.
    const std::string& module_id = module_global_id(node->module);
    out.clear();
    out.reserve(module_id.size() + 1 + node->name.size());
    out += module_id;
    out += '.';
    out += node->name;
}

// Remembers the last module's id, so a run of declarations from one module builds it once. The
// reference is good until a call with a different module, and the pointer is the only key, so a
// module's id must not change while it is kept. A null module yields an empty string and leaves
// the kept entry alone.
const std::string& Resolver::module_global_id(ast::Module* module) {
    if (!module) {
        static const std::string none;
        return none;
    }
    if (module != m_global_id_module) {
        m_global_id_text = module->global_id();
        m_global_id_module = module;
    }
    return m_global_id_text;
}

// ---------------------------------------------------------------------------
// Generic instance dump

void GenericResolver::dump(Resolver* resolver) const {
    // Walk copies: formatting must not see the tables change under it.
    map<std::string, TypeEnvEntry> fns = fn_envs;
    map<std::string, TypeEnvEntry> structs = struct_envs;
    auto print_entries = [&](const map<std::string, TypeEnvEntry>& entries) {
        for (const auto& [id, entry] : entries) {
            fmt::print("  {}\n", entry.name);
            fmt::print("    id: {}\n", id);
            // An entry without substitutions ends after its id, with no empty heading.
            if (entry.subs.empty()) continue;
            fmt::print("    TypeEnv:\n");
            for (const auto& [placeholder, bound] : entry.subs) {
                fmt::print("      {} \u2192 {}\n", resolver->format_type_display(placeholder),
                           resolver->format_type_display(bound));
            }
        }
    };
    fmt::print("=== Generic Instantiations ===\n\n");
    fmt::print("[Functions] ({})\n", fns.size());
    print_entries(fns);
    fmt::print("\n[Structs] ({})\n", structs.size());
    print_entries(structs);
    fmt::print("\n=== End Generic Instantiations ===\n");
}

}  // namespace zk
