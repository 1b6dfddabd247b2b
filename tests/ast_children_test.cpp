// The child visitor over every Zel file the repository ships, parsed in both
// revisions: every node the parser made is reached from the root, each
// once, and the children of a node come in the order their text is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ast/children.h"
#include "parser_harness.h"
#include "util/io.h"
#include "read_file.h"

namespace {

using zk::ast::ChildRole;
using zk::ast::Node;
namespace fs = std::filesystem;

using zk_test::read_file;

// Walks both roots recursively and keeps regular files ending in .zs or .z.
std::vector<fs::path> stdlib_and_corpus_files() {
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(ZK_SOURCE_DIR) / "zel-root" / "src" / "stdlib",
                                fs::path(ZK_TEST_DATA_DIR) / "corpus"}) {
        // The recursive iterator throws on a missing directory, so an absent root is skipped here;
        // the caller checks that the list as a whole is not empty.
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::path& path = entry.path();
            if (entry.is_regular_file() && (path.extension() == ".zs" || path.extension() == ".z")) {
                files.push_back(path);
            }
        }
    }
    // Directory iteration order is unspecified; sorting makes the files run in the same order each
    // time.
    std::sort(files.begin(), files.end());
    return files;
}

// The first offset any token of a subtree sits at; -1 for a subtree made
// of no tokens.
class Extents {
public:
    // Takes the smallest offset among the node's own two tokens and the starts of its children,
    // found by recursion. The result is kept by node address, so an instance must not be used
    // beyond the tree it was filled from.
    int64_t start(const Node* node) {
        if (auto known = m_start.find(node); known != m_start.end()) return known->second;
        int64_t first = -1;
        auto take = [&](int64_t offset) {
            // Negative offsets are ignored: 12, then -1, then 7 leaves first at 7.
            if (offset >= 0 && (first < 0 || offset < first)) first = offset;
        };
        for (const zk::Token* token : {node->start_token, node->token}) {
            if (token) take(token->pos.offset);
        }
        zk::ast::for_each_child(node, [&](Node* child, ChildRole) { take(start(child)); });
        // A result of -1 is stored too, so a subtree without tokens is not walked again.
        m_start[node] = first;
        return first;
    }

private:
    std::unordered_map<const Node*, int64_t> m_start;
};

TEST(AstChildren, ReachEveryNodeOnceInSourceOrder) {
    const std::vector<fs::path> files = stdlib_and_corpus_files();
    // With no files the loops below would pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (auto revision : {zk::Revision::Earlier, zk::Revision::Later}) {
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string() + (revision == zk::Revision::Later ? " (later)" : " (earlier)"));
            zk::test::ParseOptions options;
            options.revision = revision;
            options.primitives = true;
            options.package_kind = file.string().find("stdlib") != std::string::npos ? zk::ast::PackageKind::STDLIB
                                                                                      : zk::ast::PackageKind::DEFAULT;
            options.filename = file.string();
            zk::test::ParseHarness harness(read_file(file), options);
            Node* root = harness.parse_module();
            ASSERT_NE(root, nullptr);

            Extents extents;
            std::unordered_map<const Node*, int> reached;
            std::vector<const Node*> work{root};
            while (!work.empty()) {
                const Node* node = work.back();
                work.pop_back();
                // A second arrival is counted but not expanded, so a node with two parents ends at
                // 2 while its children stay at 1, and the failure names the shared node alone.
                if (++reached[node] > 1) continue;
                int64_t previous = -1;
                const Node* previous_child = nullptr;
                zk::ast::for_each_child(node, [&](Node* child, ChildRole) {
                    // Queued before the offset test, so a child without tokens is still walked.
                    work.push_back(child);
                    const int64_t at = extents.start(child);
                    // previous stays as it is, so the siblings on either side are compared with
                    // each other.
                    if (at < 0) return;
                    // Equal starts are allowed: 5, 5, 9 passes, while 5, 9, 7 fails at 7. The
                    // first comparison is against -1 and cannot fail, so the message, built only
                    // on failure, never reads a null previous_child.
                    EXPECT_LE(previous, at) << PRINT_ENUM(node->type) << ": " << PRINT_ENUM(previous_child->type)
                                            << " listed before " << PRINT_ENUM(child->type);
                    previous = at;
                    previous_child = child;
                });
            }
            for (const auto& [node, count] : reached) {
                EXPECT_EQ(count, 1) << PRINT_ENUM(node->type) << " at " << extents.start(node);
            }

            // Every node the parser made for the file is in the tree, but
            // for the variables a pattern binds, which its scope holds.
            std::unordered_set<const zk::Token*> pattern_bindings;
            // Bindings are matched by token address, not by text, so another variable of the same
            // name is still reported.
            for (const auto& [node, count] : reached) {
                if (node->type == zk::ast::NodeType::DestructureField) {
                    pattern_bindings.insert(node->data.destructure_field->binding_name);
                }
            }
            std::map<std::string, int> missed;
            const zk::ast::NodePool& pool = harness.context().ast_nodes;
            for (size_t i = 0; i < pool.size(); ++i) {
                const Node* node = pool[i];
                // Nodes belonging to another module are not expected under this root.
                if (node->module != harness.module() || reached.count(node)) continue;
                if (node->type == zk::ast::NodeType::VarDecl && pattern_bindings.count(node->token)) continue;
                ++missed[PRINT_ENUM(node->type)];
            }
            // One failure for each node kind, in name order, instead of one for each node.
            for (const auto& [kind, count] : missed) ADD_FAILURE() << count << " " << kind << " not reached";
        }
    }
}

}  // namespace
