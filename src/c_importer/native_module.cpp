// Native modules: Zel modules with no source text whose declarations are
// made from the records of the C importer, with their types already set.

#include "c_importer/native_module.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "ast/module.h"
#include "ast/node.h"
#include "c_importer/c_importer.h"
#include "context/compilation_context.h"
#include "errors/messages.h"

namespace zk {

namespace {

Token* make_token(CompilationContext* ctx, TokenType type, std::string text) {
    Token* token = ctx->create_token();
    token->type = type;
    token->str = std::move(text);
    return token;
}

// The position-less token every made-up node starts and ends at.
Token* dummy_token(CompilationContext* ctx) {
    Token* token = make_token(ctx, TokenType::KW_IMPORT, "<virtual>");
    token->pos = Pos{0, 0, -1};
    return token;
}

ast::DeclSpec* make_spec(CompilationContext* ctx, uint32_t flags) {
    ast::DeclSpec* spec = ctx->create_decl_spec();
    spec->flags = flags;
    return spec;
}

// The block starts without members; add_symbols_to_module fills it with the extern functions. The
// string token "C" is the linkage name of the block.
ast::Node* make_c_block(CompilationContext* ctx, ast::Module* module, Token* dummy) {
    ast::Node* block = ctx->create_node(ast::NodeType::ExternDecl);
    block->token = block->start_token = block->end_token = dummy;
    block->module = module;
    block->data.extern_decl->type = make_token(ctx, TokenType::STRING, "C");
    return block;
}

// A module without a scope reports every name as free, so duplicates are only caught once
// create_native_module has given it one.
bool is_bound(const ast::Module* module, const std::string& name) {
    return module->scope && module->scope->find_one(name, false) != nullptr;
}

// Makes a declaration visible under its name, but does not place it in the tree; the caller adds
// it to the top level or to the C block as well. Callers ask is_bound first, since this is also
// what makes a name count as taken: the first record bound under a name keeps it.
void bind(ast::Module* module, ast::Node* decl) {
    module->exports.add(decl);
    if (module->scope) module->scope->put(decl->name, decl);
    if (module->import_scope) module->import_scope->put(decl->name, decl);
}

// Builds two views of one signature side by side: the prototype node with its parameter
// declarations, and the function type with the bare parameter types. Both must get the same
// parameters in the same order and the same variadic flag. Nothing is bound here, so a result the
// caller drops leaves the module's scope and exports untouched.
ast::Node* make_function(CompilationContext* ctx, ast::Module* module, const CFunction& function) {
    Token* name = make_token(ctx, TokenType::IDEN, function.name);
    ast::Node* proto = ctx->create_node(ast::NodeType::FnProto);
    proto->module = module;
    proto->token = name;
    ZelType* fn_type = ctx->create_type(TypeKind::Fn);
    ZelTypeFn* fn = fn_type->data.fn;
    for (const auto& [type_text, param_name] : function.params) {
        // C prototypes may leave parameters unnamed, as in int f(int); each such parameter is
        // called "_", so several in one function can share that name.
        const std::string text = param_name.empty() ? std::string("_") : param_name;
        ast::Node* param = ctx->create_node(ast::NodeType::ParamDecl);
        param->token = make_token(ctx, TokenType::IDEN, text);
        param->name = text;
        param->module = module;
        param->resolved_type = parse_c_type(ctx, type_text);
        proto->data.fn_proto->params.add(param);
        fn->params.add(param->resolved_type);
    }
    proto->data.fn_proto->is_vararg = function.is_variadic;
    fn->return_type = parse_c_type(ctx, function.return_type);
    fn->is_variadic = function.is_variadic;
    fn->is_extern = true;

    ast::Node* def = ctx->create_node(ast::NodeType::FnDef);
    def->name = def->global_id = function.name;
    def->token = def->start_token = def->end_token = name;
    def->module = module;
    def->data.fn_def->fn_proto = proto;
    def->data.fn_def->decl_spec = make_spec(ctx, ast::DECL_EXTERN | ast::DECL_EXPORTED);
    def->resolved_type = fn_type;
    // The prototype and the definition point at each other, so either can be reached from the
    // other.
    proto->data.fn_proto->fn_def_node = def;
    return def;
}

// The value is stored three times, as the token's text, the token's integer and the declaration's
// resolved value, and these must agree. The bits are carried as uint64_t for both signs;
// is_unsigned only decides how the text is written. All bits set gives the text "-1" when signed
// and "18446744073709551615" when unsigned, while the stored int64_t is -1 in both cases.
ast::Node* make_constant(CompilationContext* ctx, ast::Module* module, const std::string& name, uint64_t bits,
                         bool is_unsigned, ZelType* type, uint32_t flags) {
    Token* value = make_token(ctx, TokenType::INT,
                              is_unsigned ? fmt::format("{}", bits) : fmt::format("{}", static_cast<int64_t>(bits)));
    value->val.i = static_cast<int64_t>(bits);
    ast::Node* literal = ctx->create_node(ast::NodeType::LiteralExpr);
    literal->token = value;
    literal->module = module;
    literal->resolved_type = type;

    ast::Node* decl = ctx->create_node(ast::NodeType::VarDecl);
    decl->name = name;
    decl->token = make_token(ctx, TokenType::IDEN, name);
    decl->module = module;
    decl->resolved_type = type;
    ast::VarDecl* var = decl->data.var_decl;
    var->identifier = decl->token;
    var->kind = ast::VarKind::Constant;
    // The same type is set on the literal and on the declaration, as there is no source text from
    // which it could be worked out.
    var->expr = literal;
    var->resolved_value = ast::ConstValue(static_cast<int64_t>(bits));
    var->decl_spec = make_spec(ctx, flags);
    return decl;
}

// A record without fields, as a forward declaration gives, becomes a struct with no members.
// Fields keep the order of the record and point back to the struct through their parent.
ast::Node* make_struct(CompilationContext* ctx, ast::Module* module, const CStruct& record) {
    ast::Node* node = ctx->create_node(ast::NodeType::StructDecl);
    node->name = record.name;
    node->token = make_token(ctx, TokenType::IDEN, record.name);
    node->module = module;
    ast::StructDecl* decl = node->data.struct_decl;
    decl->kind = ContainerKind::Struct;
    decl->decl_spec = make_spec(ctx, ast::DECL_EXTERN | ast::DECL_EXPORTED);
    for (const CStructField& field : record.fields) {
        ast::Node* member = ctx->create_node(ast::NodeType::VarDecl);
        member->name = field.name;
        member->token = make_token(ctx, TokenType::IDEN, field.name);
        member->module = module;
        member->parent = node;
        member->resolved_type = parse_c_type(ctx, field.type);
        member->data.var_decl->identifier = member->token;
        member->data.var_decl->is_field = true;
        decl->members.add(member);
    }
    return node;
}

// The new name takes the type of the underlying spelling directly, so no link to another typedef's
// declaration is kept.
ast::Node* make_typedef(CompilationContext* ctx, ast::Module* module, const CTypedef& record) {
    ast::Node* node = ctx->create_node(ast::NodeType::TypedefDecl);
    node->name = record.name;
    node->token = make_token(ctx, TokenType::IDEN, record.name);
    node->module = module;
    node->data.typedef_decl->identifier = node->token;
    node->resolved_type = parse_c_type(ctx, record.underlying_type);
    return node;
}

// Only the text is folded to lower case, so the suffix must be given in lower case: "10UL" ends
// with "ul", but a suffix of "UL" would match nothing.
bool ends_with_folded(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view end = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// Strips the suffix first, then parses what is left, so "42UL" sets both flags, leaves "42" and
// gives the bits 42. The flags may be set even when the text turns out not to be a number, so a
// caller has to look at the status before anything else. The status stays not_integer on each
// early return.
CMacroInteger read_macro_integer(std::string_view value) {
    CMacroInteger result;
    std::string_view text = value;
    // Longer suffixes are tried before shorter ones. Were "ll" tested first, "7ull" would be cut
    // to "7u", the parse would stop at the "u" and the macro would be refused.
    if (text.size() > 2 && ends_with_folded(text, "ull")) {
        text.remove_suffix(3);
        result.is_long = result.is_unsigned = true;
    } else if (text.size() > 1 && (ends_with_folded(text, "ul") || ends_with_folded(text, "lu"))) {
        text.remove_suffix(2);
        result.is_long = result.is_unsigned = true;
    } else if (text.size() > 1 && ends_with_folded(text, "ll")) {
        text.remove_suffix(2);
        result.is_long = true;
    } else if (!text.empty() && ends_with_folded(text, "u")) {
        text.remove_suffix(1);
        result.is_unsigned = true;
    } else if (!text.empty() && ends_with_folded(text, "l")) {
        text.remove_suffix(1);
        result.is_long = true;
    }
    // Only a number written as one: no sign, no blank before it (the
    // importer separates a minus from its number by a space).
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front()))) return result;

    // The C parsing functions need a terminated string, which a string_view with its suffix cut
    // off does not provide.
    const std::string number(text);
    char* end = nullptr;
    // strtoull and strtoll set errno on overflow but do not clear it on success, so an old ERANGE
    // would otherwise make a good number look out of range.
    errno = 0;
    // Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8 and "10" gives 10.
    // The signed parse has the smaller range: 9223372036854775808 is out of range without a suffix
    // but fits with "u".
    if (result.is_unsigned) {
        result.bits = std::strtoull(number.c_str(), &end, 0);
    } else {
        result.bits = static_cast<uint64_t>(std::strtoll(number.c_str(), &end, 0));
    }
    // The number must end at the end of the text or at a space, so "1.5" stops at the point and is
    // not taken as 1.
    if (end == number.c_str() || (*end != '\0' && *end != ' ')) return result;
    // A value past the 64-bit range would be saturated: it is refused.
    result.status = errno == ERANGE ? CMacroInteger::Status::out_of_range : CMacroInteger::Status::ok;
    return result;
}

// Used both to fill a new module and to extend one on a later request, so names bound by an
// earlier call are skipped as well. The order of the loops sets which kind wins a shared name:
// functions, then enum constants, macros, structs and typedefs. The module must already have its
// root node.
void add_symbols_to_module(CompilationContext* ctx, ast::Module* module, const array<CFunction>& functions,
                           const array<CEnumConstant>& enum_constants, const array<CMacro>& macros,
                           const array<CStruct>& structs, const array<CTypedef>& typedefs,
                           array<std::string>* faults) {
    const SystemTypes& t = ctx->resolve_ctx.system_types;
    Token* dummy = dummy_token(ctx);
    array<ast::Node*>& top = module->root->data.root->top_level_decls;

    ast::Node* c_block = nullptr;
    // A later call for the same module reuses the block made before, so its functions stay
    // together in one place.
    for (ast::Node* decl : top) {
        if (decl->type == ast::NodeType::ExternDecl) {
            c_block = decl;
            break;
        }
    }
    if (!c_block) {
        c_block = make_c_block(ctx, module, dummy);
        top.add(c_block);
    }

    for (const CFunction& function : functions) {
        ast::Node* def = make_function(ctx, module, function);
        if (is_bound(module, function.name)) continue;  // built, but left out
        c_block->data.extern_decl->members.add(def);
        bind(module, def);
    }

    for (const CEnumConstant& constant : enum_constants) {
        // The cast keeps a negative value's two's complement bits: -1 becomes all bits set, and
        // make_constant, told the value is signed, writes it as "-1" again.
        ast::Node* decl = make_constant(ctx, module, constant.name, static_cast<uint64_t>(constant.value), false,
                                        t.int32, ast::DECL_EXPORTED);
        if (is_bound(module, constant.name)) continue;
        top.add(decl);
        bind(module, decl);
    }

    for (const CMacro& macro : macros) {
        const CMacroInteger number = read_macro_integer(macro.value);
        // Macros that are strings, expressions in parentheses or empty are passed over without a
        // message; only a number too large for 64 bits is reported.
        if (number.status == CMacroInteger::Status::not_integer) continue;
        if (number.status == CMacroInteger::Status::out_of_range) {
            if (faults) {
                faults->add(fmt::format(fmt::runtime(errors::C_MACRO_OUT_OF_RANGE), macro.name,
                                        number.is_unsigned ? "uint64" : "int64"));
            }
            continue;
        }
        // The suffix alone picks the type: 5 is int32, 5u is uint32, 5l is int64 and 5ul is
        // uint64.
        ZelType* type = number.is_long ? (number.is_unsigned ? t.uint64 : t.int64)
                                        : (number.is_unsigned ? t.uint32 : t.int32);
        if (is_bound(module, macro.name)) continue;
        ast::Node* decl = make_constant(ctx, module, macro.name, number.bits, number.is_unsigned, type, ast::DECL_NONE);
        top.add(decl);
        bind(module, decl);
    }

    // A struct declared ahead of its definition gives a record without
    // fields first; the definition's fields are the ones worth keeping.
    map<std::string, size_t> chosen;
    // The first pass only notes which record stands for each name, since a later one may still
    // replace an empty one. For three records of one name with 0, 2 and 3 fields, index 0 is
    // noted, then replaced by 1; index 2 changes nothing, because record 1 already has fields.
    for (size_t i = 0; i < structs.size(); ++i) {
        size_t* known = chosen.get(structs[i].name);
        if (!known) {
            chosen[structs[i].name] = i;
        } else if (structs[*known].fields.empty() && !structs[i].fields.empty()) {
            *known = i;
        }
    }
    for (size_t i = 0; i < structs.size(); ++i) {
        const CStruct& record = structs[i];
        // Each name was entered in the first pass, so the lookup cannot come back null. Going by
        // index keeps the chosen records in the order in which they were recorded.
        if (*chosen.get(record.name) != i || is_bound(module, record.name)) continue;
        ast::Node* decl = make_struct(ctx, module, record);
        top.add(decl);
        bind(module, decl);
    }

    // Typedefs come after structs, so where a struct and a typedef share a name, as in typedef
    // struct Foo { ... } Foo, the name stays with the struct.
    for (const CTypedef& record : typedefs) {
        if (is_bound(module, record.name)) continue;
        ast::Node* decl = make_typedef(ctx, module, record);
        top.add(decl);
        bind(module, decl);
    }
}

// The root and both scopes have to be in place before add_symbols_to_module runs: it reaches the
// declarations through the root, and without a scope neither the duplicate check nor the binding
// of names would work.
ast::Module* create_native_module(CompilationContext* ctx, const std::string& name,
                                  const array<CFunction>& functions, const array<CEnumConstant>& enum_constants,
                                  const array<CMacro>& macros, const array<CStruct>& structs,
                                  const array<CTypedef>& typedefs, array<std::string>* faults) {
    Token* dummy = dummy_token(ctx);
    ast::Package* package = ctx->add_package("<virtual>");
    ast::Module* module = package->add_module();
    module->name = module->id_path = name;
    module->kind = ast::ModuleKind::ZS;
    module->path = module->filename = "<virtual:" + name + ">";
    module->package = package;

    ast::Node* root = ctx->create_node(ast::NodeType::Root);
    root->module = module;
    root->token = root->start_token = root->end_token = dummy;
    module->root = root;
    module->scope = ctx->create_scope(nullptr);
    module->import_scope = ctx->create_scope(module->scope);

    // The C block is added even when there are no functions yet, so a module created empty already
    // has the place where later ones go.
    root->data.root->top_level_decls.add(make_c_block(ctx, module, dummy));
    add_symbols_to_module(ctx, module, functions, enum_constants, macros, structs, typedefs, faults);
    return module;
}

// Runs in three steps: find or register the module, pick out the patterns not yet asked for, then
// import just those and add what they gave. If "printf" was requested before and the call now
// names "printf" and "puts", only "puts" reaches the importer and the same module is extended. The
// module is returned even when the import fails, so success has to be judged by the faults and not
// by the pointer.
ast::Module* import_c_header_as_module(CompilationContext* ctx, const std::string& header,
                                       const array<std::string>& patterns,
                                       const array<std::string>& include_directories,
                                       const std::string& base_directory, bool* newly_created,
                                       array<std::string>* faults) {
    const bool create = ctx->module_map.get(header) == nullptr;
    // The module is registered empty, before the header is read, so a failed import still leaves
    // it in the map and the next call does not create it again.
    if (create) ctx->module_map[header] = create_native_module(ctx, header, {}, {}, {}, {}, {});
    if (newly_created) *newly_created = create;
    ast::Module* module = *ctx->module_map.get(header);

    // Each pattern is read once per request, also when reading it failed.
    map<std::string, bool>& extracted = ctx->header_extracted_symbols[header];
    CImportConfig config;
    for (const std::string& pattern : patterns) {
        if (extracted.get(pattern)) continue;
        // Marking the pattern at once also drops a repeat within the same list.
        extracted[pattern] = true;
        config.symbols.add(pattern);
    }
    // With nothing new to look for, the importer is not run and no faults are added.
    if (config.symbols.empty()) return module;

    config.include_paths = include_directories;
    config.base_directory = base_directory;
    CImporter importer;
    const bool imported = importer.import_header_by_name(header, config);
    // Faults are passed on whether or not the import succeeded, while records are taken only from
    // a successful one.
    if (faults) {
        for (const std::string& fault : importer.faults()) faults->add(fault);
    }
    if (imported) {
        add_symbols_to_module(ctx, module, importer.functions(), importer.enum_constants(), importer.macros(),
                              importer.structs(), importer.typedefs(), faults);
    }
    return module;
}

}  // namespace zk
