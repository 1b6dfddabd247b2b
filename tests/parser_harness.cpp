/*
 * Parses a source string into a syntax tree and renders that tree as a compact S-expression, so
 * tests can compare parser output as text. The harness constructor builds the compilation state
 * and an empty module, lexes the source and leaves a parser ready; the parse methods then pull a
 * node from that parser. The printer walks the node recursively and appends to one string. The
 * free functions at the end each build a harness, run one parse and return either the text or the
 * collected errors. Parse calls on one harness share its token position, scopes and error list.
 */
#include "parser_harness.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "lexer/lexer.h"
#include "include/enum.h"
#include "sema/kinds.h"
#include "util/io.h"

namespace zk::test {

using ast::Node;
using ast::NodeType;

// Order matters here: each object is given pointers to, or values from, the ones built before it.
// The same revision goes to the compilation context, the resolve context, the lexer and the parse
// context, so that all four agree on the language rules.
ParseHarness::ParseHarness(const std::string& source, ParseOptions options) {
    m_cc = std::make_unique<CompilationContext>(options.revision);
    m_rctx = std::make_unique<ResolveContext>(m_cc.get(), options.revision);
    m_resolver = std::make_unique<Resolver>(m_rctx.get());
    // This runs before the scope resolver is built, because that resolver receives the context's
    // builtins on the next line.
    if (options.primitives) m_resolver->context_init_primitives();
    m_scopes = std::make_unique<ScopeResolver>(m_resolver->context()->allocator, m_resolver->context()->builtins);

    ast::Package* package = m_cc->packages.create();
    package->kind = options.package_kind;
    package->name = "test";
    m_module = package->add_module();
    m_module->package = package;
    m_module->filename = options.filename;
    // The module takes the scope that is current right after the scope resolver is created.
    // Nothing has been pushed yet, so a function scope added later by run() is not the module's
    // own.
    m_module->scope = m_scopes->get_scope();
    m_resolver->set_current_module(m_module);

    auto buffer = io::Buffer::from_string(source);
    Tokenization tokens;
    Lexer lexer(&buffer, &tokens, options.revision);
    lexer.tokenize();

    m_pctx.module = m_module;
    m_pctx.allocator = m_cc.get();
    m_pctx.resolver = m_scopes.get();
    m_pctx.debug_mode = options.debug_mode;
    m_pctx.format_mode = options.format_mode;
    m_pctx.revision = options.revision;
    m_pctx.end_of_input = tokens.end_of_input;
    if (options.with_handler) {
        // The handler captures this, so the harness must stay at the same address for as long as
        // the parser may report errors. Nothing else adds to m_errors: with the option off,
        // errors() returns an empty list even if the parse went wrong.
        m_pctx.error_handler = [this](Error error) { m_errors.push_back(std::move(error)); };
    }
    m_pctx.add_token_results(tokens.tokens);
    // Moving is fine because the local tokens object is not read for its braces again. With the
    // option off, the context keeps its initial brace table.
    if (options.brace_table) m_pctx.braces = std::move(tokens.braces);
    // The parser comes last since it works through a pointer to m_pctx, which has to be filled in
    // by then.
    m_parser = std::make_unique<Parser>(&m_pctx);
}

ParseHarness::~ParseHarness() = default;

// Goes straight to the parser without run(), so no function scope is pushed and declarations are
// parsed at module level.
Node* ParseHarness::parse_module() { return m_parser->parse(); }

// Gives statement, expression and type parsing an enclosing function. The fake function is created
// and its scope pushed on the first call that asks for it; later calls reuse both. The scope is
// not popped here, so it also stays in place for a later call that passes in_function as false.
Node* ParseHarness::run(const std::function<Node*(Parser&)>& fn, bool in_function) {
    if (in_function && !m_fn) {
        m_fn = m_cc->create_node(NodeType::FnDef);
        m_fn->name = "test_fn";
        m_fn->module = m_module;
        m_scopes->push_scope(m_fn);
    }
    return fn(*m_parser);
}

Node* ParseHarness::parse_stmt() {
    return run([](Parser& p) {
        // The parser needs somewhere to write this flag; the harness drops the result.
        bool as_expr = false;
        return p.parse_stmt(&as_expr);
    });
}

Node* ParseHarness::parse_block() {
    return run([](Parser& p) { return p.parse_block(nullptr, nullptr); });
}

Node* ParseHarness::parse_expr() {
    return run([](Parser& p) { return p.parse_expr(); });
}

Node* ParseHarness::parse_type() {
    return run([](Parser& p) { return p.parse_type_expr(true); });
}

std::vector<std::string> ParseHarness::errors() const {
    std::vector<std::string> out;
    out.reserve(m_errors.size());
    for (const Error& e : m_errors) {
        out.push_back(fmt::format("{}:{}: {}", e.pos.line + 1, e.pos.col + 1, e.message));
    }
    return out;
}

// Useful after parsing a single statement, expression or type, to tell whether the parser stopped
// before the end of the source.
bool ParseHarness::at_end() { return m_parser->next_is(TokenType::END); }

// ---- S-expressions -----------------------------------------------------------

namespace {

// Builds the text in out. The helpers share one spacing rule: node() and open() write no leading
// space, while text(), label() and child() do. A binary node with head "+" and operands a and b
// therefore comes out as "(+ a b)". Since out is only appended to, use a new Printer for each
// tree.
class Printer {
public:
    std::string out;

    // Appends one node and, through the helpers, its children. A null node becomes "_", which
    // keeps the position of a missing operand visible. The opt() and labeled() helpers skip null
    // before getting here, so optional parts vanish instead.
    void node(const Node* n) {
        if (!n) {
            out += '_';
            return;
        }
        switch (n->type) {
            case NodeType::Error:
                open("error");
                // The quotes set the offending token apart from ordinary child nodes, as in
                // "(error ';')". An error node without a token prints as "(error)".
                if (n->token) text(fmt::format("'{}'", n->token->to_string()));
                close();
                return;
            case NodeType::Root:
                open("root");
                list(n->data.root->top_level_decls);
                close();
                return;
            case NodeType::FnDef:
                fn_def(n);
                return;
            case NodeType::FnProto:
                open("fn-type");
                proto(n);
                close();
                return;
            case NodeType::ParamDecl: {
                auto* p = n->data.param_decl;
                open("param");
                name(n);
                if (p->is_variadic) label("variadic");
                labeled("type", p->type);
                labeled("default", p->default_value);
                close();
                return;
            }
            case NodeType::Block:
                block(n);
                return;
            case NodeType::ReturnStmt:
                open("return");
                opt(n->data.return_stmt->expr);
                close();
                return;
            case NodeType::ThrowStmt:
                open("throw");
                child(n->data.throw_stmt->expr);
                close();
                return;
            case NodeType::AwaitExpr:
                open("await");
                child(n->data.await_expr->expr);
                close();
                return;
            case NodeType::VarDecl:
                var_decl(n);
                return;
            case NodeType::BinOpExpr: {
                auto* b = n->data.bin_op_expr;
                open(get_token_symbol(b->op_type));
                child(b->op1);
                child(b->op2);
                close();
                return;
            }
            case NodeType::UnaryOpExpr: {
                auto* u = n->data.unary_op_expr;
                // The suffix marker is joined to the symbol without a space, so a suffix "++" on x
                // gives "(post++ x)" and the prefix form gives "(++ x)".
                open((u->is_suffix ? "post" : "") + get_token_symbol(u->op_type));
                child(u->op1);
                close();
                return;
            }
            case NodeType::LiteralExpr:
            case NodeType::Primitive:
                // Literals and primitives prefer the token's text and use the node name only when
                // there is no token. Identifiers do the reverse.
                out += n->token ? n->token->to_string() : n->name;
                return;
            case NodeType::Identifier:
                // The condition groups as (name is empty and a token exists), so a non-empty name
                // wins over the token. With neither, nothing is appended.
                out += n->name.empty() && n->token ? n->token->to_string() : n->name;
                return;
            case NodeType::BindIdentifier:
                open("bind");
                name(n);
                close();
                return;
            case NodeType::IfExpr: {
                auto* i = n->data.if_expr;
                // A ternary has three fixed positions, so a missing part shows as "_". The
                // ordinary form labels its else branch and bindings, and leaves them out when
                // null.
                if (i->is_ternary) {
                    open("?:");
                    child(i->condition);
                    child(i->then_block);
                    child(i->else_node);
                    close();
                    return;
                }
                open("if");
                child(i->condition);
                child(i->then_block);
                labeled("else", i->else_node);
                labeled("clause", i->binding_clause);
                labeled("bind", i->binding_decl);
                close();
                return;
            }
            case NodeType::FnCallExpr: {
                auto* c = n->data.fn_call_expr;
                open("call");
                child(c->fn_ref_expr);
                list(c->args);
                labeled_list("targs", c->type_args);
                close();
                return;
            }
            case NodeType::EmptyStmt:
                out += "(empty)";
                return;
            case NodeType::ConstructExpr: {
                auto* c = n->data.construct_expr;
                open(c->is_new ? "new" : "construct");
                child(c->type);
                if (c->is_array_literal) label("array");
                if (c->is_tuple_enum_construct) label("tuple-enum");
                list(c->items);
                labeled_list("fields", c->field_inits);
                labeled("spread", c->spread_expr);
                close();
                return;
            }
            case NodeType::ParenExpr:
                open("paren");
                child(n->data.child_expr);
                close();
                return;
            case NodeType::StructDecl: {
                auto* s = n->data.struct_decl;
                const char* kind = "struct";
                if (s->kind == ContainerKind::Union) kind = "union";
                if (s->kind == ContainerKind::Interface) kind = "interface";
                open(kind);
                name(n);
                spec(s->decl_spec);
                labeled_list("tparams", s->type_params);
                labeled_list("lifetimes", s->lifetime_params);
                list(s->members);
                close();
                return;
            }
            case NodeType::DotExpr: {
                auto* d = n->data.dot_expr;
                open(d->is_optional_chain ? "?." : ".");
                child(d->expr);
                // The field is a token and not a node, so it can't go through child(); the "_" for
                // a missing name is written by hand. The same pattern is used for other token
                // members below.
                text(d->field ? d->field->to_string() : "_");
                close();
                return;
            }
            case NodeType::TypeInfoExpr:
                open("typeinfo");
                child(n->data.type_info_expr->expr);
                close();
                return;
            case NodeType::SubtypeExpr: {
                auto* s = n->data.subtype_expr;
                open("subtype");
                child(s->type);
                list(s->args);
                labeled_list("lifetimes", s->lifetime_args);
                close();
                return;
            }
            case NodeType::IndexExpr:
                open("index");
                child(n->data.index_expr->expr);
                child(n->data.index_expr->subscript);
                close();
                return;
            case NodeType::SliceExpr:
                open("slice");
                child(n->data.slice_expr->expr);
                child(n->data.slice_expr->start);
                child(n->data.slice_expr->end);
                close();
                return;
            case NodeType::RangeExpr:
                open("..");
                child(n->data.range_expr->start);
                child(n->data.range_expr->end);
                close();
                return;
            case NodeType::TypedefDecl: {
                auto* t = n->data.typedef_decl;
                open("typedef");
                name(n);
                labeled_list("tparams", t->type_params);
                child(t->type);
                close();
                return;
            }
            case NodeType::TypeSigil: {
                auto* t = n->data.sigil_type;
                open(PRINT_ENUM(t->sigil));
                if (t->is_mut) label("mut");
                if (!t->lifetime.empty()) text(t->lifetime);
                // Zero means no fixed size here and prints nothing, so a size shows up only when
                // it is non-zero.
                if (t->fixed_size) text(std::to_string(t->fixed_size));
                opt(t->type);
                labeled("elem", t->etype);
                close();
                return;
            }
            case NodeType::EnumVariant: {
                auto* v = n->data.enum_variant;
                open("variant");
                text(v->name ? v->name->to_string() : n->name);
                labeled("value", v->value);
                labeled("struct", v->struct_body);
                // Passing true keeps the label for an empty tuple form. A variant A with empty
                // parentheses prints as "(variant A :tuple ())", which differs from the plain
                // "(variant A)".
                if (v->is_tuple_form || !v->tuple_types.empty()) labeled_list("tuple", v->tuple_types, true);
                close();
                return;
            }
            case NodeType::CastExpr:
                open("cast");
                child(n->data.cast_expr->dest_type);
                child(n->data.cast_expr->expr);
                close();
                return;
            case NodeType::ForStmt:
                for_stmt(n);
                return;
            case NodeType::WhileStmt:
                open("while");
                opt(n->data.while_stmt->condition);
                child(n->data.while_stmt->body);
                close();
                return;
            case NodeType::BranchStmt:
                out += fmt::format("({})", n->token ? n->token->to_string() : "branch");
                return;
            case NodeType::TypeParam: {
                auto* t = n->data.type_param;
                open("tparam");
                name(n);
                if (t->is_variadic) label("variadic");
                labeled_list("bounds", t->type_bounds);
                if (!t->lifetime_bound.empty()) {
                    label("lifetime");
                    text(t->lifetime_bound);
                }
                labeled("default", t->default_type);
                close();
                return;
            }
            case NodeType::LifetimeParam: {
                auto* l = n->data.lifetime_param;
                open("lifetime");
                text(n->name.empty() && n->token ? n->token->to_string() : n->name);
                if (!l->bound.empty()) {
                    label("bound");
                    text(l->bound);
                }
                close();
                return;
            }
            case NodeType::PrefixExpr: {
                auto* p = n->data.prefix_expr;
                open(p->prefix ? p->prefix->to_string() : "prefix");
                child(p->expr);
                close();
                return;
            }
            case NodeType::ExternDecl: {
                auto* e = n->data.extern_decl;
                open("extern");
                text(e->type ? e->type->to_string() : "_");
                spec(e->decl_spec);
                list(e->members);
                labeled_list("imports", e->imports);
                labeled_list("exports", e->exports);
                close();
                return;
            }
            case NodeType::TryExpr: {
                auto* t = n->data.try_expr;
                open("try");
                child(t->expr);
                labeled("catch", t->catch_expr);
                labeled("err", t->catch_err_var);
                labeled("block", t->catch_block);
                close();
                return;
            }
            case NodeType::InferredType:
                out += "(inferred)";
                return;
            case NodeType::UnitExpr:
                out += "(unit)";
                return;
            case NodeType::ImportDecl:
            case NodeType::ExportDecl: {
                // Imports and exports share one printing path, but each keeps its data under its
                // own member, so the node type has to pick the member as well as the head.
                auto* i = n->type == NodeType::ImportDecl ? n->data.import_decl : n->data.export_decl;
                open(n->type == NodeType::ImportDecl ? "import" : "export");
                text(i->path ? i->path->to_string() : "_");
                if (i->alias) {
                    label("as");
                    text(i->alias->to_string());
                }
                if (i->match_all) label("all");
                list(i->symbols);
                close();
                return;
            }
            case NodeType::ImportSymbol: {
                auto* s = n->data.import_symbol;
                open("sym");
                text(s->name ? s->name->to_string() : n->name);
                if (s->alias) {
                    label("as");
                    text(s->alias->to_string());
                }
                close();
                return;
            }
            case NodeType::DeclAttribute:
                open("@");
                child(n->data.decl_attribute->term);
                close();
                return;
            case NodeType::SwitchExpr: {
                auto* s = n->data.switch_expr;
                open("switch");
                if (s->is_type_switch) label("type");
                child(s->expr);
                list(s->cases);
                close();
                return;
            }
            case NodeType::CaseExpr: {
                auto* c = n->data.case_expr;
                open(c->is_else ? "else" : "case");
                list(c->clauses);
                labeled("pattern", c->destructure_pattern);
                child(c->body);
                close();
                return;
            }
            case NodeType::FieldInitExpr: {
                auto* f = n->data.field_init_expr;
                open("init");
                text(f->field ? f->field->to_string() : "_");
                labeled("key", f->key_expr);
                child(f->value);
                close();
                return;
            }
            case NodeType::EnumDecl: {
                auto* e = n->data.enum_decl;
                open("enum");
                name(n);
                spec(e->decl_spec);
                labeled_list("tparams", e->type_params);
                labeled("base", e->base_struct);
                if (e->discriminator_field) {
                    label("discriminator");
                    text(e->discriminator_field->to_string());
                }
                labeled("dtype", e->discriminator_type);
                list(e->variants);
                close();
                return;
            }
            case NodeType::ImplementBlock: {
                auto* b = n->data.implement_block;
                open("impl");
                list(b->interface_types);
                // Where clauses are plain records, not nodes, so they are written out here. Each
                // one repeats the label: T bounded by A and U bounded by B give " :where T A
                // :where U B".
                for (const auto& w : b->where_clauses) {
                    label("where");
                    text(w.param_name ? w.param_name->to_string() : "_");
                    child(w.bound_type);
                }
                labeled_list("members", b->members);
                close();
                return;
            }
            case NodeType::PackExpansion:
                open("...");
                child(n->data.pack_expansion->expr);
                close();
                return;
            case NodeType::DestructureDecl:
                destructure(n);
                return;
            case NodeType::DestructureField:
                destructure_field(n);
                return;
            case NodeType::TupleExpr:
                open("tuple");
                list(n->data.tuple_expr->items);
                close();
                return;
            default:
                // Node types without a case print just their enum name, and their children are not
                // visited. A test that expects detail below such a node needs a case added above.
                out += "(" + PRINT_ENUM(n->type) + ")";
                return;
        }
    }

private:
    void open(const std::string& head) {
        out += '(';
        out += head;
    }
    void close() { out += ')'; }
    void text(const std::string& t) {
        out += ' ';
        out += t;
    }
    void label(const char* l) {
        out += " :";
        out += l;
    }
    void name(const Node* n) {
        if (!n->name.empty()) text(n->name);
    }
    // Writes the separator and then the node, null included. Use it for parts that must keep their
    // place in the output, and opt() or labeled() for parts that may be absent.
    void child(const Node* n) {
        out += ' ';
        node(n);
    }
    void opt(const Node* n) {
        if (n) child(n);
    }
    void labeled(const char* l, const Node* n) {
        if (!n) return;
        label(l);
        child(n);
    }
    // Puts the items directly among the parent's children with no brackets of their own, so an
    // empty list leaves no trace.
    void list(const array<Node*>& nodes) {
        for (const Node* n : nodes) child(n);
    }
    // Prints a label and a bracketed group, for example " :targs (a b)". It calls node() rather
    // than child() so that no space follows the opening bracket. Empty lists are dropped unless
    // even_empty is set. Being a template, it accepts any container with empty() whose elements
    // convert to a node pointer.
    template <typename List>
    void labeled_list(const char* l, const List& nodes, bool even_empty = false) {
        if (nodes.empty() && !even_empty) return;
        label(l);
        out += " (";
        bool first = true;
        for (const Node* n : nodes) {
            if (!first) out += ' ';
            first = false;
            node(n);
        }
        out += ')';
    }
    // Labels follow the order of the table, not the order of modifiers in the source: a
    // declaration that is both static and exported prints ":export :static". A flag missing from
    // the table is silently left out of the text. A null spec prints neither flags nor attributes.
    void spec(const ast::DeclSpec* s) {
        if (!s) return;
        static const std::pair<ast::DeclFlag, const char*> flags[] = {
            {ast::DECL_EXPORTED, "export"}, {ast::DECL_PRIVATE, "private"}, {ast::DECL_PROTECTED, "protected"},
            {ast::DECL_STATIC, "static"},   {ast::DECL_ASYNC, "async"},     {ast::DECL_UNSAFE, "unsafe"},
            {ast::DECL_EXTERN, "extern"},   {ast::DECL_MUTABLE, "mut"},     {ast::DECL_IS_ENTRY, "entry"},
        };
        for (const auto& [flag, text_] : flags) {
            if (s->has_flag(flag)) label(text_);
        }
        labeled_list("attrs", s->attributes);
    }

    // Writes the signature without an enclosing bracket, because the caller has already opened
    // one: either "fn-type" or the head chosen by fn_def(). The parameter brackets appear even
    // when empty, so a bare function type reads "(fn-type ())".
    void proto(const Node* n) {
        auto* p = n->data.fn_proto;
        labeled_list("tparams", p->type_params);
        labeled_list("lifetimes", p->lifetime_params);
        out += " (";
        bool first = true;
        for (const Node* param : p->params) {
            if (!first) out += ' ';
            first = false;
            node(param);
        }
        out += ')';
        if (p->is_vararg) label("vararg");
        labeled("ret", p->return_type);
    }

    // A function f with no parameters, no return type and an empty braced body prints as "(fn f ()
    // :body (block))". Kinds not listed in the switch keep the head "fn".
    void fn_def(const Node* n) {
        auto* f = n->data.fn_def;
        const char* head = "fn";
        switch (f->fn_kind) {
            case ast::FnKind::Method: head = "method"; break;
            case ast::FnKind::Constructor: head = "ctor"; break;
            case ast::FnKind::Destructor: head = "dtor"; break;
            case ast::FnKind::Lambda: head = "lambda"; break;
            default: break;
        }
        open(head);
        name(n);
        spec(f->decl_spec);
        if (f->fn_proto) {
            // Calls proto() directly instead of node(), which would wrap the signature in a nested
            // "(fn-type ...)".
            proto(f->fn_proto);
        } else {
            text("_");
        }
        labeled("body", f->body);
        close();
    }

    // A braced block is the normal case and gets no label; only the lack of braces is marked. The
    // trailing result expression is kept apart from the statements under ":ret".
    void block(const Node* n) {
        auto* b = n->data.block;
        open("block");
        if (b->is_arrow) label("arrow");
        if (!b->has_braces) label("nobraces");
        if (b->is_unsafe) label("unsafe");
        list(b->statements);
        labeled("ret", b->return_expr);
        close();
    }

    // The head is picked by priority: field, then embed, then the variable kind. A field or embed
    // therefore does not show its kind, and any kind other than immutable or constant reads "var".
    void var_decl(const Node* n) {
        auto* v = n->data.var_decl;
        const char* head = "var";
        if (v->is_field) {
            head = "field";
        } else if (v->is_embed) {
            head = "embed";
        } else if (v->kind == ast::VarKind::Immutable) {
            head = "let";
        } else if (v->kind == ast::VarKind::Constant) {
            head = "const";
        }
        open(head);
        name(n);
        // The field test wins above, so an embedded field would lose its embed mark without this
        // label.
        if (v->is_field && v->is_embed) label("embed");
        spec(v->decl_spec);
        labeled("type", v->type);
        labeled("init", v->expr);
        close();
    }

    // One layout serves all loop kinds. Each header part has its own label and is skipped when
    // null, while the body is always printed, as "_" if missing. Kinds outside the two cases get
    // no kind label.
    void for_stmt(const Node* n) {
        auto* f = n->data.for_stmt;
        open("for");
        switch (f->kind) {
            case ast::ForLoopKind::Ternary: label("ternary"); break;
            case ast::ForLoopKind::Range: label("in"); break;
            default: break;
        }
        if (f->bind_sigil == ast::SigilKind::Reference) label("&");
        if (f->bind_sigil == ast::SigilKind::MutRef) label("&mut");
        labeled("init", f->init);
        labeled("cond", f->condition);
        labeled("post", f->post);
        labeled("bind", f->bind);
        labeled("index", f->index_bind);
        labeled("expr", f->expr);
        child(f->body);
        close();
    }

    // The array test comes before the tuple test, and braces are the fallback. An immutable array
    // pattern with fields a and b and initializer x prints as "([] let a b :init x)".
    void destructure(const Node* n) {
        auto* d = n->data.destructure_decl;
        open(d->is_array ? "[]" : d->is_tuple ? "()" : "{}");
        switch (d->kind) {
            case ast::VarKind::Mutable: text("var"); break;
            case ast::VarKind::Immutable: text("let"); break;
            case ast::VarKind::Constant: text("const"); break;
        }
        list(d->fields);
        labeled("init", d->expr);
        close();
    }

    // Fields are written as compact text without brackets of their own: rest dots first, then the
    // sigil, then the name. A mutable reference to field a bound as b gives "&mut a:b".
    void destructure_field(const Node* n) {
        auto* f = n->data.destructure_field;
        std::string s;
        if (f->is_rest) s += "...";
        if (f->sigil == ast::SigilKind::Reference) s += "&";
        if (f->sigil == ast::SigilKind::MutRef) s += "&mut ";
        std::string field = f->field_name ? f->field_name->to_string() : "_";
        s += field;
        // A binding equal to the field name is not repeated, so field a bound as a prints just
        // "a". With no field name, the comparison is against "_".
        if (f->binding_name && f->binding_name->to_string() != field) s += ":" + f->binding_name->to_string();
        out += s;
        // The check is needed because node() would print "_" for null and make every plain field
        // look as if it had a nested pattern.
        if (f->nested) {
            out += ':';
            node(f->nested);
        }
    }
};

}  // namespace

// Accepts null and returns "_" for it, so a parse that yields no node still gives a comparable
// string.
std::string sexpr(const Node* node) {
    Printer printer;
    printer.node(node);
    return printer.out;
}

// The text is finished before the local harness is destroyed, so callers get a string that does
// not depend on the tree or on the compilation context behind it. The other dump functions work
// the same way.
std::string dump_module(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    return sexpr(h.parse_module());
}

std::string dump_stmt(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    return sexpr(h.parse_stmt());
}

std::string dump_expr(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    return sexpr(h.parse_expr());
}

std::string dump_type(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    return sexpr(h.parse_type());
}

// The tree is discarded; the parse runs for its error reports alone. The options must enable the
// handler, or the result is empty whatever the source contains.
std::vector<std::string> module_errors(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    h.parse_module();
    return h.errors();
}

std::vector<std::string> stmt_errors(const std::string& source, ParseOptions options) {
    ParseHarness h(source, options);
    h.parse_stmt();
    return h.errors();
}

// Runs a module parse with default options and checks both the reported errors and the recovered
// tree. The error list must match in full, including order and positions. EXPECT_EQ does not stop
// the test, so one run can show both mismatches, each followed by the source text.
void expect_recovery(const RecoveryCase& c) {
    ParseHarness h(c.source);
    ast::Node* root = h.parse_module();
    EXPECT_EQ(h.errors(), c.errors) << c.source;
    EXPECT_EQ(sexpr(root), c.tree) << c.source;
}

}  // namespace zk::test
