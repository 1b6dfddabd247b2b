#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ast/module.h"
#include "ast/node.h"
#include "context/compilation_context.h"
#include "resolver/resolver.h"

namespace zk::testing {

// A compilation context with its resolver state and one resolver, plus
// helpers that build the few records the resolver tests need by hand.
class ResolverFixture {
protected:
    explicit ResolverFixture(Revision revision = Revision::Earlier)
        : ctx(revision), rctx(&ctx, revision), resolver(&rctx) {}

    // A module whose global id is `package_id` "." `module_id` (or
    // `module_id` alone for an empty package id).
    ast::Module* module(const std::string& package_id, const std::string& module_id) {
        packages.push_back(std::make_unique<ast::Package>());
        ast::Package* package = packages.back().get();
        package->id_path = package_id;
        ast::Module* m = package->add_module();
        m->package = package;
        m->id_path = module_id;
        return m;
    }

    ast::Node* decl(ast::NodeType kind, const std::string& name, ast::Module* in = nullptr) {
        ast::Node* node = ctx.create_node(kind);
        node->name = name;
        node->module = in;
        return node;
    }

    // A struct type; an interface when `interface` is set.
    ZelType* struct_type(bool interface, ast::Node* node = nullptr) {
        ZelType* type = ctx.create_type(TypeKind::Struct);
        type->data.struct_->kind = interface ? ContainerKind::Interface : ContainerKind::Struct;
        type->data.struct_->node = node;
        return type;
    }

    // Type parameter `index` of `source`, named `name`.
    ZelType* placeholder(int64_t index, ast::Node* source, const std::string& name = {}) {
        ZelType* p = ctx.create_type(TypeKind::Placeholder);
        p->data.placeholder->index = index;
        p->data.placeholder->source_decl = source;
        p->data.placeholder->name = name;
        p->name = name;
        p->is_placeholder = true;
        return p;
    }

    CompilationContext ctx;
    ResolveContext rctx;
    Resolver resolver;
    std::vector<std::unique_ptr<ast::Package>> packages;
};

}  // namespace zk::testing
