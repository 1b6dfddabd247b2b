// Looking up an existing instance of a generic struct (and a variant of a
// generic function) among many: the cost must not grow with the number of
// instances the generic already has.

#include <benchmark/benchmark.h>

#include <string>

#include "context/compilation_context.h"
#include "resolver/resolver.h"

namespace {

using zk::TypeKind;
using zk::TypeList;
using zk::ZelType;

// One context with a generic struct Box<T> (or function id<T>) and
// `count` distinct concrete argument types.
struct Setup {
    // The order of these members matters: rctx takes the address of ctx, and resolver that of
    // rctx, so they are built in this order and destroyed in reverse.
    zk::CompilationContext ctx{zk::Revision::Earlier};
    zk::ResolveContext rctx{&ctx, zk::Revision::Earlier};
    zk::Resolver resolver{&rctx};
    zk::array<ZelType*> args;

    explicit Setup(int64_t count) {
        resolver.context_init_primitives();
        for (int64_t i = 0; i < count; i++) {
            ZelType* arg = ctx.create_type(TypeKind::Struct);
            // The number keeps the arguments' names apart: app.main.S0, app.main.S1 and so on.
            arg->global_id = "app.main.S" + std::to_string(i);
            arg->data.struct_->type = arg;
            args.add(arg);
        }
    }

    // Each call makes a new placeholder tied to its owner, so a caller that needs the same T in
    // several places must reuse the returned pointer.
    ZelType* placeholder(zk::ast::Node* owner) {
        ZelType* t = ctx.create_type(TypeKind::Placeholder);
        t->data.placeholder->source_decl = owner;
        t->data.placeholder->name = "T";
        t->is_placeholder = true;
        return t;
    }

    ZelType* generic_struct() {
        zk::ast::Node* node = ctx.create_node(zk::ast::NodeType::StructDecl);
        node->name = "Box";
        ZelType* box = ctx.create_type(TypeKind::Struct);
        box->global_id = "app.main.Box";
        box->data.struct_->global_id = box->global_id;
        box->data.struct_->node = node;
        box->data.struct_->type = box;
        box->data.struct_->type_params.add(placeholder(node));
        return box;
    }
};

void BM_StructInstanceLookup(benchmark::State& state) {
    Setup setup(state.range(0));
    ZelType* box = setup.generic_struct();
    // Requests each instance once before timing starts, so the loop below only repeats requests
    // already made.
    for (ZelType* arg : setup.args) setup.resolver.get_subtype(box, TypeList{arg});

    // One list serves all lookups; its single slot is overwritten before each call, so building a
    // list is not timed.
    TypeList request{nullptr};
    size_t i = 0;
    for (auto _ : state) {
        request[0] = setup.args[i];
        benchmark::DoNotOptimize(setup.resolver.get_subtype(box, request));
        // Jumps through the arguments instead of taking them in order: 0, 1, 8, 57, 400. The
        // remainder keeps the index in range, which needs at least one argument.
        i = (i * 7 + 1) % setup.args.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StructInstanceLookup)->Arg(1000)->Arg(10000);

void BM_FnVariantLookup(benchmark::State& state) {
    Setup setup(state.range(0));
    zk::ast::Node* fn_node = setup.ctx.create_node(zk::ast::NodeType::FnDef);
    fn_node->name = "id";
    ZelType* t = setup.placeholder(fn_node);
    ZelType* generic = setup.ctx.create_type(TypeKind::Fn);
    // The same placeholder is the result, the parameter and the type parameter, which ties all
    // three to one T as in id<T>(T).
    generic->data.fn->return_type = t;
    generic->data.fn->params = {t};
    generic->data.fn->type_params = {t};
    generic->is_placeholder = true;
    fn_node->resolved_type = generic;
    // As with the struct, each variant is requested once outside the timed loop.
    for (ZelType* arg : setup.args) setup.resolver.get_fn_variant(generic, TypeList{arg}, fn_node);

    TypeList request{nullptr};
    size_t i = 0;
    for (auto _ : state) {
        request[0] = setup.args[i];
        benchmark::DoNotOptimize(setup.resolver.get_fn_variant(generic, request, fn_node));
        i = (i * 7 + 1) % setup.args.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FnVariantLookup)->Arg(1000)->Arg(10000);

}  // namespace
