/*
 * Checks the syntax tree's nodes: their defaults, names, cloning, compact containers, declaration
 * lookup and declaration flags. A NodePool owns the nodes it creates, so the tests pass plain
 * pointers around and must keep the pool alive while they use them; the main clone test destroys
 * one pool on purpose to show that the copies do not depend on it. Broad tests walk the kinds by
 * number up to NODE_TYPE_COUNT, while narrower ones use tables of cases. Tests that expect a fault
 * and want its message install a panic handler that throws, since the default one ends the
 * process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

#include "ast/node.h"
#include "ast/node_pool.h"
#include "sema/kinds.h"
#include "sema/members.h"
#include "util/panic.h"

namespace {

using namespace zk;
using namespace zk::ast;

// Lets loops walk the kinds by number, which relies on them being numbered from 0 without gaps.
// The value is not range checked, so a test can also build a number that names no kind, such as
// 255.
NodeType kind_at(int i) { return static_cast<NodeType>(i); }

// The record list expands into one case label per kind, and these labels share the single return
// below. The expected answer therefore follows the list itself and needs no edit here when a kind
// with a record is added. The macro takes the record and member arguments only because the list
// supplies them.
bool has_record(NodeType type) {
    switch (type) {
#define ZK_TEST_HAS_RECORD(kind, record, member) case NodeType::kind:
        ZK_NODE_RECORDS(ZK_TEST_HAS_RECORD)
#undef ZK_TEST_HAS_RECORD
        return true;
        default:
            return false;
    }
}

// Nodes and records store the address of a token, so callers keep the returned token in a local
// variable that lives as long as the nodes pointing at it.
Token iden(const char* text) {
    Token token(TokenType::IDEN);
    token.str = text;
    return token;
}

// A panic handler must not return to the code that reported the fault; throwing satisfies that and
// still lets the test carry on.
[[noreturn]] void throwing_panic(const std::string& message) { throw std::runtime_error(message); }

// Turns faults into exceptions for the duration of a test.
struct PanicThrows {
    // The initialiser does the installing: constructing the object swaps the handler in and keeps
    // the previous one. The destructor puts it back even when the test leaves early through an
    // exception or a failed ASSERT.
    PanicHandler saved = set_panic_handler(throwing_panic);
    ~PanicThrows() { set_panic_handler(saved); }
};

TEST(AstNodeDefaults, CommonFieldsOfEveryKind) {
    NodePool pool;
    Token token(TokenType::IDEN);
    for (int i = 0; i < NODE_TYPE_COUNT; ++i) {
        SCOPED_TRACE(PRINT_ENUM(kind_at(i)));
        Node* node = pool.create(kind_at(i), &token);
        EXPECT_EQ(node->type, kind_at(i));
        EXPECT_EQ(node->token, &token);
        // Starting at -1 keeps a node without an order distinct from one with order 0, which is
        // the value a function's next_decl_order starts from.
        EXPECT_EQ(node->decl_order, -1);
        EXPECT_EQ(node->index, 0);
        EXPECT_EQ(node->id, 0u);
        EXPECT_EQ(static_cast<int>(node->symbol), 0);
        EXPECT_TRUE(node->analysis.is_enabled);
        EXPECT_FALSE(node->analysis.escaped);
        EXPECT_FALSE(node->analysis.moved);
        EXPECT_EQ(node->analysis.conversion_type, ConversionType::None);
        EXPECT_FALSE(node->analysis.is_capture());
        EXPECT_EQ(node->root_node, nullptr);
        EXPECT_EQ(node->resolved_node, nullptr);
        EXPECT_TRUE(node->name.empty());
        EXPECT_TRUE(node->global_id.empty());
        // A kind in the record list must come out of create with its record already made, so that
        // callers can write to it at once. For a kind outside the list the pointer must be null,
        // not left unset.
        EXPECT_EQ(node->data.raw != nullptr, has_record(kind_at(i)));
    }
    EXPECT_EQ(pool.size(), static_cast<size_t>(NODE_TYPE_COUNT));
}

TEST(AstNodeDefaults, KindRecordExceptions) {
    NodePool pool;
    struct Case {
        NodeType type;
        std::function<void(Node*)> check;
    };
    // Each check reads only the data member that belongs to its own kind, because the type decides
    // which member is valid. The -1 defaults, such as resolved_value and stmt_owner_index, are the
    // ones that filling a record with zeros would get wrong. ParenExpr has a bare node pointer
    // here instead of a record.
    const Case cases[] = {
        {NodeType::BinOpExpr, [](Node* n) { EXPECT_EQ(n->data.bin_op_expr->op_type, TokenType::ERROR); }},
        {NodeType::UnaryOpExpr, [](Node* n) { EXPECT_EQ(n->data.unary_op_expr->op_type, TokenType::END); }},
        {NodeType::EnumVariant,
         [](Node* n) {
             EXPECT_EQ(n->data.enum_variant->resolved_value, -1);
             EXPECT_EQ(n->data.enum_variant->resolve_status, ResolveStatus::None);
         }},
        {NodeType::VarDecl,
         [](Node* n) {
             EXPECT_EQ(n->data.var_decl->stmt_owner_index, -1);
             EXPECT_FALSE(n->data.var_decl->resolved_value.has_value());
             EXPECT_EQ(n->data.var_decl->kind, VarKind::Mutable);
         }},
        {NodeType::FnDef,
         [](Node* n) {
             FnDef* fn = n->data.fn_def;
             EXPECT_EQ(fn->fn_kind, FnKind::TopLevel);
             EXPECT_EQ(fn->next_decl_order, 0);
             EXPECT_EQ(fn->applied_receiver_copy_effect_call_count, 0u);
             EXPECT_TRUE(fn->capture_map.empty());
             EXPECT_TRUE(fn->flow.terminals.empty());
             EXPECT_TRUE(fn->flow.ref_edges.empty());
         }},
        {NodeType::Block,
         [](Node* n) {
             EXPECT_FALSE(n->data.block->has_braces);
             EXPECT_EQ(n->data.block->scope, nullptr);
         }},
        {NodeType::DotExpr, [](Node* n) { EXPECT_EQ(n->data.dot_expr->resolved_dot_kind, DotKind::Field); }},
        {NodeType::StructDecl, [](Node* n) { EXPECT_EQ(n->data.struct_decl->kind, ContainerKind::Struct); }},
        {NodeType::ConstructExpr,
         [](Node* n) {
             EXPECT_FALSE(n->data.construct_expr->is_tuple_enum_construct);
             EXPECT_EQ(n->data.construct_expr->resolved_type_source, ResolvedTypeSourceKind::None);
         }},
        {NodeType::TypeSigil, [](Node* n) { EXPECT_EQ(n->data.sigil_type->sigil, SigilKind::None); }},
        {NodeType::ForStmt, [](Node* n) { EXPECT_EQ(n->data.for_stmt->kind, ForLoopKind::Empty); }},
        {NodeType::ExportDecl, [](Node* n) { EXPECT_TRUE(n->data.export_decl->symbols.empty()); }},
        {NodeType::ParenExpr, [](Node* n) { EXPECT_EQ(n->data.child_expr, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PRINT_ENUM(c.type));
        c.check(pool.create(c.type, nullptr));
    }
}

TEST(AstNodeNames, DisplayNamesAndEnumeratorNames) {
    struct Case {
        int value;
        const char* display;
        const char* enumerator;
    };
    // These rows tie numbers to names. Inserting or removing a kind shifts the ones after it, so
    // for example 17 would no longer be ParenExpr and its row would fail.
    const Case cases[] = {
        {0, "error", "Error"},
        {3, "function", "FnDef"},
        {17, "parenthesized expression", "ParenExpr"},
        {26, "type sigil", "TypeSigil"},
        {46, "export", "ExportDecl"},
        {51, "implement block", "ImplementBlock"},
        {56, "tuple expression", "TupleExpr"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(node_type_display_name(kind_at(c.value)), c.display);
        EXPECT_EQ(PRINT_ENUM(kind_at(c.value)), c.enumerator);
    }
    // Numbers that name no kind, both the count itself and one far beyond it, fall back to a
    // general word instead of reading past a table or returning null.
    EXPECT_STREQ(node_type_display_name(NodeType::__COUNT), "node");
    EXPECT_STREQ(node_type_display_name(kind_at(255)), "node");

    // A set drops duplicates, so its size equals NODE_TYPE_COUNT only if no two kinds share a
    // name. A kind added without a name of its own shows up as a size that is too small.
    std::set<std::string> names;
    std::set<std::string> displays;
    for (int i = 0; i < NODE_TYPE_COUNT; ++i) {
        names.insert(PRINT_ENUM(kind_at(i)));
        displays.insert(node_type_display_name(kind_at(i)));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(NODE_TYPE_COUNT));
    EXPECT_EQ(displays.size(), static_cast<size_t>(NODE_TYPE_COUNT));
    EXPECT_EQ(names.count(""), 0u);

    EXPECT_EQ(PRINT_ENUM(SigilKind::MutRef), "MutRef");
    EXPECT_EQ(PRINT_ENUM(SigilKind::Span), "Span");
}

// Fills the containers a kind owns so that a shallow copy would be caught
// by the sanitizer once the source pool is gone.
void fill_owned(Node* n, Node* child, Token* token, DeclSpec* spec) {
    // Only the record matching the node's type may be touched. A kind that gains a container needs
    // a case here and, to have its contents compared after cloning, one in check_owned too.
    switch (n->type) {
        case NodeType::Root: n->data.root->top_level_decls = {child, child}; break;
        case NodeType::FnProto: {
            FnProto* p = n->data.fn_proto;
            p->params = {child};
            p->type_params = {child};
            // The summary holds an array of its own, {0, 2}, so copying the outer list is not
            // enough; check_owned reads the inner array back to prove that the copy went down a
            // level.
            p->return_projection_copy_summaries.add({1, {0, 2}, true});
            p->moved_capture_kinds = {SinkKind::Maybe};
            p->this_copy_edge_param_indices = {3};
            break;
        }
        case NodeType::FnDef: {
            FnDef* f = n->data.fn_def;
            f->fn_proto = child;
            f->decl_spec = spec;
            f->captures.add({child, CaptureMode::ByValue});
            // The map is keyed by pointer, and child lives in the surviving pool, so the same key
            // still finds its entry in the clone.
            f->capture_map[child] = 0;
            f->value_captures = {"captured value text that is long"};
            f->variants = {child};
            f->call_sites = {child};
            f->add_terminal(child);
            // This edge and the sink edge below name n, which dies with the source pool. The clone
            // keeps only its address, so later checks must not follow it; check_owned asks about
            // child alone.
            f->add_ref_edge(n, child, 7);
            f->add_sink_edge(child, n, SinkKind::Maybe);
            f->next_decl_order = 4;
            break;
        }
        case NodeType::Block: {
            Block* b = n->data.block;
            b->statements = {child};
            b->implicit_vars = {child, child};
            b->stmt_temp_vars = {child};
            b->cleanup_vars = {child};
            break;
        }
        case NodeType::VarDecl:
            // The text is long enough to need heap storage in common string implementations. A
            // copy that shared the buffer would then point at freed memory, whereas a short text
            // could sit inside the object and hide the mistake.
            n->data.var_decl->resolved_value = ConstValue(std::string("a compile-time string value, not short"));
            n->data.var_decl->identifier = token;
            break;
        case NodeType::BinOpExpr: n->data.bin_op_expr->rhs_narrow_vars = {child}; break;
        case NodeType::IfExpr: n->data.if_expr->post_narrow_vars = {child}; break;
        case NodeType::EnumVariant: n->data.enum_variant->tuple_types = {child}; break;
        case NodeType::FnCallExpr: n->data.fn_call_expr->args = {child}; n->data.fn_call_expr->type_args = {child}; break;
        case NodeType::ConstructExpr:
            n->data.construct_expr->items = {child};
            n->data.construct_expr->field_inits = {child};
            n->data.construct_expr->is_tuple_enum_construct = true;
            break;
        case NodeType::SubtypeExpr: n->data.subtype_expr->args = {child}; n->data.subtype_expr->lifetime_args = {child}; break;
        case NodeType::StructDecl: n->data.struct_decl->members = {child}; n->data.struct_decl->decl_spec = spec; break;
        case NodeType::CaseExpr: n->data.case_expr->clauses = {child}; break;
        case NodeType::TupleExpr: n->data.tuple_expr->items = {child, child, child}; break;
        case NodeType::TypeSigil: n->data.sigil_type->lifetime = "a lifetime name long enough to allocate"; break;
        case NodeType::TypeParam:
            n->data.type_param->lifetime_bound = "another lifetime bound long enough to allocate";
            n->data.type_param->type_bounds = {child};
            break;
        case NodeType::SwitchExpr: n->data.switch_expr->cases = {child}; break;
        case NodeType::LifetimeParam: n->data.lifetime_param->bound = "a bound name that is long enough to allocate"; break;
        case NodeType::ExternDecl: n->data.extern_decl->members = {child}; n->data.extern_decl->exports = {child}; break;
        case NodeType::TypedefDecl: n->data.typedef_decl->type_params = {child}; break;
        case NodeType::ImportDecl:
        // Exports are filled through import_decl as well, which relies on both members leading to
        // the same kind of record for these two node types.
        case NodeType::ExportDecl: n->data.import_decl->symbols = {child, child}; n->data.import_decl->decl_spec = spec; break;
        case NodeType::EnumDecl: n->data.enum_decl->variants = {child}; n->data.enum_decl->type_params = {child}; break;
        case NodeType::ImplementBlock:
            n->data.implement_block->interface_types = {child};
            n->data.implement_block->members = {child};
            n->data.implement_block->where_clauses.add({token, child});
            break;
        case NodeType::DestructureDecl:
            n->data.destructure_decl->fields = {child};
            n->data.destructure_decl->generated_vars = {child};
            break;
        // There is no record to copy for this kind: the pointer sits directly in data, so clone
        // has to carry over the value itself.
        case NodeType::ParenExpr: n->data.child_expr = child; break;
        default: break;
    }
}

// What a target must hold after the source and its pool are gone.
void check_owned(Node* n, Node* child, Token* token, DeclSpec* spec) {
    switch (n->type) {
        case NodeType::Root: EXPECT_EQ(n->data.root->top_level_decls.size(), 2u); break;
        case NodeType::FnProto:
            // ASSERT stops this function before the index below could read past the end. It
            // returns only from here, so the caller still goes on to the next target.
            ASSERT_EQ(n->data.fn_proto->return_projection_copy_summaries.size(), 1u);
            // The extra parentheses are needed because the macro would take the comma inside the
            // braces as the start of another argument.
            EXPECT_EQ(n->data.fn_proto->return_projection_copy_summaries[0].param_indices, (array<int32_t>{0, 2}));
            EXPECT_EQ(n->data.fn_proto->moved_capture_kinds, (array<SinkKind>{SinkKind::Maybe}));
            break;
        case NodeType::FnDef: {
            FnDef* f = n->data.fn_def;
            EXPECT_EQ(f->decl_spec, spec);
            EXPECT_EQ(f->value_captures[0], "captured value text that is long");
            // get returns a pointer to the stored value, and comparing with 0 shows that the index
            // arrived as well as the key.
            EXPECT_EQ(*f->capture_map.get(child), 0);
            EXPECT_EQ(f->flow.terminals, (array<Node*>{child}));
            // Holds because fill_owned added an edge from child with SinkKind::Maybe, so this
            // checks the copied sink edges through the query instead of by comparing lists.
            EXPECT_TRUE(f->is_maybe_sunk(child));
            EXPECT_EQ(f->next_decl_order, 4);
            break;
        }
        case NodeType::Block:
            EXPECT_EQ(n->data.block->implicit_vars, (array<Node*>{child, child}));
            EXPECT_EQ(n->data.block->stmt_temp_vars, (array<Node*>{child}));
            EXPECT_EQ(n->data.block->cleanup_vars, (array<Node*>{child}));
            break;
        case NodeType::VarDecl:
            EXPECT_EQ(std::get<std::string>(*n->data.var_decl->resolved_value), "a compile-time string value, not short");
            EXPECT_EQ(n->data.var_decl->identifier, token);
            break;
        case NodeType::ConstructExpr: EXPECT_TRUE(n->data.construct_expr->is_tuple_enum_construct); break;
        case NodeType::TupleExpr: EXPECT_EQ(n->data.tuple_expr->items.size(), 3u); break;
        case NodeType::TypeSigil: EXPECT_EQ(n->data.sigil_type->lifetime, "a lifetime name long enough to allocate"); break;
        case NodeType::ImportDecl:
        case NodeType::ExportDecl: EXPECT_EQ(n->data.import_decl->symbols, (array<Node*>{child, child})); break;
        case NodeType::ImplementBlock:
            ASSERT_EQ(n->data.implement_block->where_clauses.size(), 1u);
            EXPECT_EQ(n->data.implement_block->where_clauses[0].param_name, token);
            EXPECT_EQ(n->data.implement_block->where_clauses[0].bound_type, child);
            break;
        case NodeType::ParenExpr: EXPECT_EQ(n->data.child_expr, child); break;
        default: break;
    }
}

TEST(AstNodeClone, EveryKindSurvivesTheSourcePool) {
    // Holds whatever must outlive the sources: the targets, and the nodes they refer to. Cloning
    // copies pointers to child and attribute, not the nodes themselves, so these may not come from
    // the inner pool.
    NodePool keep;
    Node* child = keep.create(NodeType::Identifier, nullptr);
    Node* attribute = keep.create(NodeType::DeclAttribute, nullptr);
    Node* root_before = keep.create(NodeType::FnDef, nullptr);
    Token token = iden("x");
    DeclSpec spec{DECL_STATIC, {attribute}};

    array<Node*> targets;
    {
        // Destroyed at the end of this block, before the checks run. Anything a target still
        // shared with its source would by then be released.
        NodePool source_pool;
        for (int i = 0; i < NODE_TYPE_COUNT; ++i) {
            Node* source = source_pool.create(kind_at(i), &token);
            source->name = "a node name long enough to be allocated on the heap";
            source->global_id = "source.global.id";
            source->attributes = {attribute};
            source->analysis.escaped = true;
            source->analysis.capture_path.add({child, 2});
            source->parent = child;
            source->index = 9;
            source->id = 1000;
            source->decl_order = 5;
            fill_owned(source, child, &token, &spec);

            Node* target = keep.create(kind_at(i), nullptr);
            // These values differ from those of the source, for example 77 against 1000, so the
            // checks below would notice if clone overwrote them.
            target->id = 77;
            target->global_id = "target.id";
            target->root_node = root_before;
            target->symbol = static_cast<IntrinsicSymbol>(4);
            // The node being called is the one read and the argument is the one written. The
            // target has to exist already and be of the same kind, so that it has the matching
            // record to fill.
            source->clone(target);
            targets.add(target);
        }
    }
    for (Node* target : targets) {
        SCOPED_TRACE(PRINT_ENUM(target->type));
        EXPECT_EQ(target->name, "a node name long enough to be allocated on the heap");
        // The target was created with a null token, so this value can only have come from the
        // source.
        EXPECT_EQ(target->token, &token);
        EXPECT_EQ(target->attributes, (array<Node*>{attribute}));
        EXPECT_TRUE(target->analysis.escaped);
        ASSERT_EQ(target->analysis.capture_path.size(), 1u);
        EXPECT_EQ(target->analysis.capture_path[0].capture_index, 2);
        // Parent and index are copied along, so a clone still names its source's place in the
        // tree. Code that puts it elsewhere has to set both again.
        EXPECT_EQ(target->parent, child);
        EXPECT_EQ(target->index, 9);
        // Identity of the target stays its own.
        EXPECT_EQ(target->id, 77u);
        EXPECT_EQ(target->global_id, "target.id");
        EXPECT_EQ(target->root_node, root_before);
        // The source had 5 here. The target keeps the -1 it was created with, so a clone needs an
        // order of its own.
        EXPECT_EQ(target->decl_order, -1);
        EXPECT_EQ(static_cast<int>(target->symbol), 4);
        check_owned(target, child, &token, &spec);
    }
}

TEST(AstNodeClone, TargetContainersAreIndependentOfTheSource) {
    NodePool pool;
    Node* child = pool.create(NodeType::Identifier, nullptr);
    Node* source = pool.create(NodeType::FnDef, nullptr);
    Node* target = pool.create(NodeType::FnDef, nullptr);
    source->data.fn_def->add_terminal(child);
    source->clone(target);
    // Changes the source after the clone was taken. With shared storage the target would gain a
    // second terminal and the text "late"; instead it keeps the one terminal it was given.
    source->data.fn_def->add_terminal(source);
    source->data.fn_def->value_captures.add("late");
    EXPECT_EQ(target->data.fn_def->flow.terminals.size(), 1u);
    EXPECT_TRUE(target->data.fn_def->value_captures.empty());
}

// The one-pointer fields: growth that re-homes the elements (also when the
// added value lives in the old storage), copies that own their elements,
// and emptying that keeps no text.
TEST(AstCompactFields, ListsGrowCopyAndEmpty) {
    int cells[6] = {};
    CompactList<int*> list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    for (int& cell : cells) list.add(&cell);
    // The argument refers to an element inside the list's own storage, so add must read it before
    // that storage is replaced. After the six cells the tail becomes cell 0, cell 0 and cell 1,
    // which the checks below confirm.
    list.add(list[0]);
    list.add(list[6]);  // the eighth fills the room
    list.add(list[1]);  // the ninth: the list grows while `list[1]` is read
    ASSERT_EQ(list.size(), 9u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(list[i], &cells[i]) << i;
    EXPECT_EQ(list[6], &cells[0]);
    EXPECT_EQ(list[7], &cells[0]);
    EXPECT_EQ(list[8], &cells[1]);

    CompactList<int*> copy = list;
    // Writing through the copy must leave the original alone, which fails if the two share one
    // block.
    copy[0] = nullptr;
    EXPECT_EQ(list[0], &cells[0]);
    CompactList<int*> assigned = {&cells[5]};
    assigned = list;
    EXPECT_EQ(assigned, list);
    // Assigns the list to itself by way of a reference. Releasing the old elements before copying
    // the new ones would lose them, so the size must still be 9 afterwards.
    const CompactList<int*>& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.size(), 9u);
    // Replaces a filled list with an empty one; the add that follows shows that it can be filled
    // again from that state.
    assigned = CompactList<int*>{};
    EXPECT_TRUE(assigned.empty());
    assigned.add(&cells[2]);
    EXPECT_EQ(assigned, (array<int*>{&cells[2]}));
    list.clear();
    EXPECT_TRUE(list.empty());
    // The copy made earlier still has its nine elements, so clearing the original did not reach
    // it.
    EXPECT_FALSE(list == copy);
}

TEST(AstCompactFields, StringsKeepTheirTextAndEmptyOnEmptyText) {
    CompactString text;
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.view(), "");
    const std::string long_text(100, 'x');
    text = long_text;
    EXPECT_EQ(text, long_text);
    EXPECT_EQ(text.size(), 100u);
    // The view points into the buffer being replaced. The five characters from position 10 must be
    // copied out before that buffer is released or overwritten.
    text = text.view().substr(10, 5);  // a part of its own text
    EXPECT_EQ(text, "xxxxx");
    CompactString copy = text;
    text = "other";
    EXPECT_EQ(copy, "xxxxx");
    EXPECT_EQ(text.str(), "other");
    // A default string_view has a null data pointer and length 0, so the assignment must go by the
    // length and not read through the pointer.
    text = std::string_view();
    EXPECT_TRUE(text.empty());
    CompactString moved = std::move(copy);
    EXPECT_EQ(moved, "xxxxx");
}

TEST(AstNodeDecl, GetDecl) {
    NodePool pool;
    Node* var = pool.create(NodeType::VarDecl, nullptr);
    Node* fn = pool.create(NodeType::FnDef, nullptr);
    Node* export_decl = pool.create(NodeType::ExportDecl, nullptr);
    Node* import_decl = pool.create(NodeType::ImportDecl, nullptr);

    Node* ident = pool.create(NodeType::Identifier, nullptr);
    // The other nodes below lead here: alias, unary, dot and symbol refer to ident, and ident
    // refers to var. How far get_decl walks decides whether a row expects ident or var.
    ident->data.identifier->decl = var;
    Node* unbound = pool.create(NodeType::Identifier, nullptr);
    Node* unary = pool.create(NodeType::UnaryOpExpr, nullptr);
    unary->data.unary_op_expr->op1 = ident;
    // An identifier naming another identifier is followed through.
    Node* alias = pool.create(NodeType::Identifier, nullptr);
    alias->data.identifier->decl = ident;
    Node* dot = pool.create(NodeType::DotExpr, nullptr);
    dot->data.dot_expr->resolved_decl = ident;  // not followed further
    Node* symbol = pool.create(NodeType::ImportSymbol, nullptr);
    symbol->data.import_symbol->resolved_decl = ident;
    Node* literal = pool.create(NodeType::LiteralExpr, nullptr);

    struct Case {
        const char* what;
        Node* node;
        std::optional<uint32_t> variant;
        Node* expected;
    };
    // The alias goes to ident and on to var, and the unary node reaches var through its operand.
    // The dot and the import symbol stop at ident, though it has a declaration of its own. An
    // export is its own declaration, while an import gives null. Variant ids such as 7 and 3
    // change nothing here, because no generic member is involved.
    const Case cases[] = {
        {"variable", var, std::nullopt, var},
        {"function", fn, 7u, fn},
        {"export", export_decl, std::nullopt, export_decl},
        {"import", import_decl, std::nullopt, nullptr},
        {"identifier", ident, std::nullopt, var},
        {"undeclared identifier", unbound, std::nullopt, nullptr},
        {"identifier of identifier", alias, std::nullopt, var},
        {"unary over identifier, with variant", unary, 3u, var},
        {"dot expression", dot, std::nullopt, ident},
        {"dot expression, plain member with variant", dot, 3u, ident},
        {"import symbol", symbol, 3u, ident},
        {"literal", literal, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->get_decl(c.variant), c.expected);
    }
}

TEST(AstNodeDecl, GenericMemberVariant) {
    PanicThrows panics;
    NodePool pool;
    Node* generic_method = pool.create(NodeType::FnDef, nullptr);
    Node* instance_method = pool.create(NodeType::FnDef, nullptr);
    ZelStructMember generic;
    generic.node = generic_method;
    ZelStructMember instance;
    instance.node = instance_method;
    // The two members are linked both ways: the instance points back to its root, and the root
    // lists the instance under id 42. The instance's own variants stay empty, so a lookup that
    // started there would find nothing.
    instance.root_variant = &generic;
    generic.variants[42] = &instance;

    Token field = iden("push");
    Node* dot = pool.create(NodeType::DotExpr, nullptr);
    dot->data.dot_expr->field = &field;
    dot->data.dot_expr->resolved_decl = generic_method;
    // Asks get_decl to use the variant id. The plain member in the test above leaves this unset
    // and gets its resolved_decl back even when an id is passed.
    dot->data.dot_expr->should_resolve_variant = true;
    // Reached from an instance member: the lookup starts at its generic root.
    dot->data.dot_expr->resolved_struct_member = &instance;

    // Starting at the instance, the lookup goes to its root, finds 42 among the variants there and
    // returns that member's node. Without an id the next line gets the resolved_decl unchanged.
    EXPECT_EQ(dot->get_decl(42u), instance_method);
    EXPECT_EQ(dot->get_decl(), generic_method);
    EXPECT_THROW(
        {
            try {
                dot->get_decl(9u);
            } catch (const std::runtime_error& e) {
                // The inner handler checks the text, and the rethrow then lets EXPECT_THROW check
                // the type. Without the rethrow the outer check would see no exception and fail.
                EXPECT_STREQ(e.what(), "variant member not found: push");
                throw;
            }
        },
        std::runtime_error);
    // The later revision ignores the id: no lookup, no fault.
    EXPECT_EQ(dot->get_decl(9u, Revision::Later), generic_method);
    EXPECT_EQ(dot->get_decl(42u, Revision::Later), generic_method);
}

TEST(AstNodeDeclSpec, FollowsPrototypesAndGeneratedFunctions) {
    PanicThrows panics;
    NodePool pool;
    DeclSpec spec{DECL_EXPORTED | DECL_ASYNC, {}};
    Node* fn = pool.create(NodeType::FnDef, nullptr);
    fn->data.fn_def->decl_spec = &spec;
    Node* proto = pool.create(NodeType::FnProto, nullptr);
    proto->data.fn_proto->fn_def_node = fn;
    Node* orphan_proto = pool.create(NodeType::FnProto, nullptr);
    Node* generated = pool.create(NodeType::GeneratedFn, nullptr);
    generated->data.generated_fn->original_fn = fn;
    Node* generated_twice = pool.create(NodeType::GeneratedFn, nullptr);
    // Two steps away from the real function, so the lookup has to go on through generated
    // functions until it reaches one that holds a spec.
    generated_twice->data.generated_fn->original_fn = generated;
    Node* export_decl = pool.create(NodeType::ExportDecl, nullptr);
    export_decl->data.export_decl->decl_spec = &spec;
    Node* import_decl = pool.create(NodeType::ImportDecl, nullptr);
    import_decl->data.import_decl->decl_spec = &spec;
    Node* bare_fn = pool.create(NodeType::FnDef, nullptr);
    Node* block = pool.create(NodeType::Block, nullptr);

    struct Case {
        const char* what;
        Node* node;
        DeclSpec* expected;
    };
    // The import row has a spec set in its record and still expects null, unlike the export row
    // that uses the same spec. A prototype without a function, a function without a spec and a
    // block give null too and do not fault.
    const Case cases[] = {
        {"function", fn, &spec},
        {"prototype", proto, &spec},
        {"prototype without function", orphan_proto, nullptr},
        {"generated function", generated, &spec},
        {"generated from generated", generated_twice, &spec},
        {"export", export_decl, &spec},
        {"import", import_decl, nullptr},
        {"function without spec", bare_fn, nullptr},
        {"block", block, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->get_declspec(), c.expected);
        // The three accessors differ when there is no spec: get_declspec returns null, declspec
        // returns a value with no flags set, and declspec_ref panics. Callers that cannot be sure
        // of a spec should use one of the first two.
        DeclSpec copy = c.node->declspec();
        EXPECT_EQ(copy.flags, c.expected ? c.expected->flags : 0u);
        if (c.expected) {
            // Comparing addresses shows that the reference is to the node's own spec, so changes
            // made through it are seen by other users of that spec.
            EXPECT_EQ(&c.node->declspec_ref(), c.expected);
        } else {
            // Catching works only because the throwing handler is installed for the whole test. If
            // no panic occurs, the message stays empty and the comparison fails.
            std::string message;
            try {
                c.node->declspec_ref();
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
            EXPECT_EQ(message, "node type " + PRINT_ENUM(c.node->type) + " does not have declspec");
        }
    }
}

// Runs with the default panic handler, so no PanicThrows is created here. GoogleTest runs suites
// whose names end in DeathTest ahead of the others, which is why this one has a suite of its own.
TEST(AstNodeDeclSpecDeathTest, MissingSpecAborts) {
    NodePool pool;
    Node* block = pool.create(NodeType::Block, nullptr);
    // The default handler prints to standard output, which the death test does
    // not capture; the message itself is checked with the throwing handler.
    EXPECT_DEATH(block->declspec_ref(), "");
}

TEST(AstDeclSpec, FlagsAndVisibility) {
    struct Case {
        uint32_t flags;
        Visibility visibility;
        bool exported, mut, ext, stat, async, unsafe;
    };
    // Private wins when both visibility bits are set, protected comes next, and with neither the
    // result is Public. The remaining flags are independent: in the third row PROTECTED and
    // EXPORTED give Protected and exported at once.
    const Case cases[] = {
        {DECL_NONE, Visibility::Public, false, false, false, false, false, false},
        {DECL_PRIVATE | DECL_PROTECTED, Visibility::Private, false, false, false, false, false, false},
        {DECL_PROTECTED | DECL_EXPORTED, Visibility::Protected, true, false, false, false, false, false},
        {DECL_MUTABLE | DECL_EXTERN, Visibility::Public, false, true, true, false, false, false},
        {DECL_STATIC | DECL_ASYNC | DECL_UNSAFE | DECL_IS_ENTRY, Visibility::Public, false, false, false, true, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        DeclSpec spec{c.flags, {}};
        EXPECT_EQ(spec.get_visibility(), c.visibility);
        EXPECT_EQ(spec.is_exported(), c.exported);
        EXPECT_EQ(spec.is_mutable(), c.mut);
        EXPECT_EQ(spec.is_extern(), c.ext);
        EXPECT_EQ(spec.is_static(), c.stat);
        EXPECT_EQ(spec.is_async(), c.async);
        EXPECT_EQ(spec.is_unsafe(), c.unsafe);
    }
    // The entry flag is tested with has_flag directly. The doubled parentheses keep the macro from
    // splitting the argument at the comma inside the braces.
    EXPECT_TRUE((DeclSpec{DECL_IS_ENTRY, {}}.has_flag(DECL_IS_ENTRY)));
}

TEST(AstNodeQueries, SmallQueries) {
    NodePool pool;
    Node* var = pool.create(NodeType::VarDecl, nullptr);
    Node* let = pool.create(NodeType::VarDecl, nullptr);
    let->data.var_decl->kind = VarKind::Immutable;
    Node* param = pool.create(NodeType::ParamDecl, nullptr);
    // A variable is mutable unless marked otherwise, so var needs no setup. A parameter is not a
    // VarDecl and answers false.
    EXPECT_TRUE(var->is_mutable());
    EXPECT_FALSE(let->is_mutable());
    EXPECT_FALSE(param->is_mutable());

    Node* value = pool.create(NodeType::Identifier, nullptr);
    Node* type_name = pool.create(NodeType::Identifier, nullptr);
    type_name->data.identifier->kind = IdentifierKind::TypeName;
    Node* this_value = pool.create(NodeType::Identifier, nullptr);
    this_value->data.identifier->kind = IdentifierKind::This;
    // Identifiers that name a type or this cannot escape; an ordinary identifier and a variable
    // declaration can.
    EXPECT_TRUE(value->can_escape());
    EXPECT_FALSE(type_name->can_escape());
    EXPECT_FALSE(this_value->can_escape());
    EXPECT_TRUE(var->can_escape());

    // The answer follows the escaped flag, so it is meaningful only once that flag has been
    // settled for the node.
    EXPECT_FALSE(var->is_heap_allocated());
    var->analysis.escaped = true;
    EXPECT_TRUE(var->is_heap_allocated());

    // A node without a root_node is its own root, so callers get a usable pointer without testing
    // for null.
    EXPECT_EQ(var->get_root_node(), var);
    let->root_node = var;
    EXPECT_EQ(let->get_root_node(), var);

    // Records can be used without a pool or a node. The effective_ accessors return the resolved
    // form once it is set and the written one until then, so callers need not know whether
    // resolving has happened.
    DotExpr dot;
    dot.expr = var;
    EXPECT_EQ(dot.effective_expr(), var);
    dot.resolved_expr = let;
    EXPECT_EQ(dot.effective_expr(), let);
    DestructureDecl destructure;
    destructure.expr = var;
    EXPECT_EQ(destructure.effective_expr(), var);
    ParamDecl pd;
    pd.default_value = var;
    EXPECT_EQ(pd.effective_default_value(), var);
    pd.resolved_default_value = let;
    EXPECT_EQ(pd.effective_default_value(), let);

    Token name = iden("thing");
    Token alias = iden("other");
    ImportSymbol symbol;
    // The name is used until an alias is given; from then on the alias replaces it as the output
    // name.
    symbol.name = &name;
    EXPECT_EQ(symbol.output_name(), "thing");
    symbol.alias = &alias;
    EXPECT_EQ(symbol.output_name(), "other");

    EnumDecl plain;
    // This name stands in when the enum does not set its own discriminator field; a token such as
    // "tag" overrides it.
    EXPECT_EQ(plain.get_discriminator_field(), "__value");
    Token tag = iden("tag");
    plain.discriminator_field = &tag;
    EXPECT_EQ(plain.get_discriminator_field(), "tag");
}

TEST(AstNodeQueries, InstanceMethods) {
    DeclSpec static_spec{DECL_STATIC, {}};
    DeclSpec async_spec{DECL_ASYNC, {}};
    struct Case {
        FnKind kind;
        DeclSpec* spec;
        bool instance;
    };
    // The static flag matters only for FnKind::Method. A constructor stays an instance method even
    // with that flag, a destructor counts without any spec, and top-level functions and lambdas do
    // not count.
    const Case cases[] = {
        {FnKind::TopLevel, nullptr, false},     {FnKind::Method, nullptr, true},
        {FnKind::Method, &static_spec, false},  {FnKind::Method, &async_spec, true},
        {FnKind::Constructor, &static_spec, true}, {FnKind::Destructor, nullptr, true},
        {FnKind::Lambda, nullptr, false},
    };
    for (const Case& c : cases) {
        FnDef fn;
        fn.fn_kind = c.kind;
        fn.decl_spec = c.spec;
        EXPECT_EQ(fn.is_instance_method(), c.instance) << static_cast<int>(c.kind);
        // Some rows have no spec at all, so is_static and is_async must treat a null pointer as
        // the flag not being set.
        EXPECT_EQ(fn.is_static(), c.spec == &static_spec);
        EXPECT_EQ(fn.is_async(), c.spec == &async_spec);
    }
}

}  // namespace
