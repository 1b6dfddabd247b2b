// Signature help: the called function's or the constructed struct's
// parameters, with the range of each in the label and the argument at the
// cursor.
#include "analyzer/signature_help.h"

#include "analyzer/symbol_info.h"

#include <string>

#include "resolver/resolver.h"

namespace zk {

using ast::Node;
using ast::NodeType;

namespace {

// The parameter nodes of a function definition, which give the names.
const array<Node*>* param_nodes(const Node* fn) {
    const Node* proto = fn->data.fn_def->fn_proto;
    return proto && proto->type == NodeType::FnProto ? &proto->data.fn_proto->params : nullptr;
}

// Appends the parameters of `signature` to `label` ("a: int, ...b: string"),
// each one's byte range to `ranges`. A variadic last parameter reads as its
// element type when `variadic` is set.
void append_params(std::string& label, boost::json::array& ranges, const ZelTypeFn* signature, const Node* fn,
                   bool variadic, Resolver& resolver) {
    const array<Node*>* names = param_nodes(fn);
    const size_t count = signature->params.size();
    for (size_t i = 0; i < count; ++i) {
        const bool last = i + 1 == count;
        const bool spread = variadic && last;
        const auto start = static_cast<int64_t>(label.size());
        if (spread) label += "...";
        const Node* param = names && i < names->size() ? (*names)[i] : nullptr;
        if (param && !param->name.empty()) {
            label += param->name;
            label += ": ";
        }
        ZelType* type = signature->params[i];
        if (spread) {
            if (ZelType* elem = signature->get_variadic_elem_type()) type = elem;
        }
        if (type) label += resolver.format_type(type, true);
        ranges.push_back(boost::json::array{start, static_cast<int64_t>(label.size())});
        if (!last) label += ", ";
    }
}

boost::json::object answer(std::string label, boost::json::array ranges, int64_t active) {
    boost::json::array parameters;
    for (boost::json::value& range : ranges) {
        boost::json::object parameter;
        parameter["label"] = std::move(range);
        parameters.push_back(std::move(parameter));
    }
    boost::json::object signature;
    signature["label"] = std::move(label);
    signature["parameters"] = std::move(parameters);
    boost::json::object help;
    help["signatures"] = boost::json::array{std::move(signature)};
    help["activeSignature"] = 0;
    help["activeParameter"] = active;
    return help;
}

// The positional value of a construct expression at the cursor, counted as a
// call counts its arguments: the last one beginning at or before the cursor,
// or one past it when the cursor stands behind it. Values beginning after the
// cursor do not count: in a construct left open, the parser may have taken
// the next statement in as one.
int64_t construct_active_param(const Node* construct, int64_t c) {
    const array<Node*>& items = construct->data.construct_expr->items;
    size_t count = 0;
    for (const Node* item : items) {
        const Token* first = expr_first_token(item);
        if (first && first->pos.offset > c) break;
        ++count;
    }
    if (count == 0) return 0;
    const Token* last = expr_last_token(items[count - 1]);
    if (last && c > last->pos.offset + scan_token_width(last)) return static_cast<int64_t>(count);
    return static_cast<int64_t>(count - 1);
}

}  // namespace

Node* get_fn_decl_from_call(const Node* call) {
    if (!call || call->type != NodeType::FnCallExpr) return nullptr;
    const Node* callee = call->data.fn_call_expr->fn_ref_expr;
    if (!callee) return nullptr;
    // An imported function shows the declaration the import resolved to.
    if (callee->type == NodeType::Identifier) return imported_declaration(callee->data.identifier->decl);
    if (callee->type == NodeType::DotExpr) return callee->data.dot_expr->resolved_decl;
    return nullptr;
}

boost::json::object build_signature_help(const ScanResult& result, Resolver& resolver) {
    if (!result.fn_call && !result.callee) return {};
    const Node* fn = result.fn_call ? get_fn_decl_from_call(result.fn_call) : result.callee;
    if (!fn || fn->type != NodeType::FnDef || !fn->resolved_type || fn->resolved_type->kind != TypeKind::Fn) return {};
    const ZelTypeFn* signature = fn->resolved_type->data.fn;

    std::string label = fn->name + "(";
    boost::json::array ranges;
    append_params(label, ranges, signature, fn, signature->is_variadic, resolver);
    label += ")";
    if (signature->return_type && signature->return_type->kind != TypeKind::Void) {
        label += " ";
        label += resolver.format_type(signature->return_type, true);
    }
    return answer(std::move(label), std::move(ranges), result.active_param);
}

boost::json::object build_construct_signature_help(const ScanResult& result, Resolver& resolver) {
    const Node* construct = result.construct_expr;
    ZelType* type = constructed_type(result);
    if (!type) return {};
    const ZelTypeStruct* record = resolver.resolve_struct_type(type);
    if (!record) return {};
    const ZelStructMember* constructor = record->get_constructor();
    if (!constructor || !constructor->resolved_type || constructor->resolved_type->kind != TypeKind::Fn) return {};
    const Node* fn = constructor->node;
    if (!fn || fn->type != NodeType::FnDef) return {};

    std::string label = resolver.format_type(type, true) + "{";
    boost::json::array ranges;
    append_params(label, ranges, constructor->resolved_type->data.fn, fn, false, resolver);
    label += "}";
    // Text the parser could not build counts its commas instead.
    const int64_t active = construct ? construct_active_param(construct, result.pos.offset) : result.active_param;
    return answer(std::move(label), std::move(ranges), active);
}

}  // namespace zk
