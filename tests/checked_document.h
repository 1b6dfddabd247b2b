#pragma once

// A test that checks one source text as a document of a package, after the
// runtime of our zel-root, and reads what the checker left on its tree.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyzer/analyzer.h"
#include "ast/module.h"
#include "ast/node.h"
#include "util/io.h"

namespace zk::test_support {

class CheckedDocument : public ::testing::Test {
protected:
    explicit CheckedDocument(Revision revision = Revision::Earlier) : analyzer(revision) {
        analyzer.get_context()->root_path = (std::filesystem::path(ZK_SOURCE_DIR) / "zel-root").string();
        analyzer.build_runtime();
        package = analyzer.add_package("app");
        package->src_path = "/virtual/app";
    }

    ast::Module* check_document(const std::string& text) {
        io::Buffer src = io::Buffer::from_string(text);
        module = analyzer.process_source(package, &src, "/virtual/app/doc.zs");
        return module;
    }

    ast::Node* top(const std::string& name) const {
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->name == name) return decl;
        }
        ADD_FAILURE() << "no declaration " << name;
        return nullptr;
    }

    static ast::Node* statement(ast::Node* fn, size_t index) {
        return fn->data.fn_def->body->data.block->statements[index];
    }

    Analyzer analyzer;
    ast::Package* package = nullptr;
    ast::Module* module = nullptr;
};

}  // namespace zk::test_support
