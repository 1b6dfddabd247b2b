// The folders of src/ follow the pipeline: a folder may include from the
// folders below it and from nowhere else. Every `#include "folder/..."` of
// src/ is read and compared with the table of allowed folder edges below;
// the backward edges that remain are listed file by file, so that no other
// file can add one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "context/context.h" is the record-factory interface the front end and the
// checks create through; it stands apart from the rest of context/ (the
// compilation context, which drives the whole pipeline).
constexpr const char* kContextInterface = "context-interface";

// Allowed edges: from-folder, to-folder.
const std::set<std::pair<std::string, std::string>> kAllowedEdges = {
    {"util", "include"},
    {"lexer", "include"},
    {"lexer", "util"},
    {"errors", "lexer"},
    {"errors", "util"},
    {"ast", "include"},
    {"ast", "lexer"},
    {"ast", "errors"},
    {"ast", "util"},
    {"sema", "include"},
    {"sema", "ast"},
    {"sema", "util"},
    {"sema", kContextInterface},
    {"package_config", "util"},
    {"parser", "ast"},
    {"parser", "errors"},
    {"parser", "lexer"},
    {"parser", "sema"},
    {"parser", "util"},
    {"parser", kContextInterface},
    {"ast_printer", "ast"},
    {"ast_printer", "include"},
    {"ast_printer", "lexer"},
    {"ast_printer", "util"},
    {"resolver", "ast"},
    {"resolver", "errors"},
    {"resolver", "include"},
    {"resolver", "lexer"},
    {"resolver", "package_config"},
    {"resolver", "sema"},
    {"resolver", "util"},
    {"resolver", kContextInterface},
    // Processing a module lexes, parses and resolves it: the compilation
    // context is the pipeline's driver.
    {"context", "ast"},
    {"context", "errors"},
    {"context", "lexer"},
    {"context", "parser"},
    {"context", "resolver"},
    {"context", "sema"},
    {"context", "util"},
    {"c_importer", "ast"},
    {"c_importer", "context"},
    {"c_importer", "errors"},
    {"c_importer", "util"},
    {"analyzer", "ast"},
    {"analyzer", "ast_printer"},
    {"analyzer", "c_importer"},
    {"analyzer", "context"},
    {"analyzer", "errors"},
    {"analyzer", "lexer"},
    {"analyzer", "package_config"},
    {"analyzer", "resolver"},
    {"analyzer", "sema"},
    {"analyzer", "util"},
    {"node_binding", "analyzer"},
    {"node_binding", "errors"},
    {"node_binding", "util"},
};

// Backward edges that remain, each allowed in the named files only.
const std::set<std::pair<std::string, std::string>> kExceptions = {
    // Nodes carry their resolved types and member records.
    {"ast/node.cpp", "sema"},
    // The lexer and the file reader word their errors from the message list,
    // a header that includes nothing.
    {"lexer/lexer.cpp", "errors"},
    {"util/io.cpp", "errors"},
    // Each add-on instance of the later revision keeps its own C import cache.
    {"node_binding/binding.cpp", "c_importer"},
    // A member-access message names the receiver as written.
    {"resolver/checks/members.cpp", "ast_printer"},
    // A C header import hands the header to the importer, which needs the
    // concrete context.
    {"resolver/c_headers.cpp", "c_importer"},
    {"resolver/c_headers.cpp", "context"},
    {"context/compilation_context.cpp", "c_importer"},
    // The import-path split is a static of the compilation context.
    {"resolver/imports.cpp", "context"},
    // The command-line run can print the tree it parsed.
    {"context/processing.cpp", "ast_printer"},
};

std::string target_of(const std::string& include) {
    if (include == "context/context.h") return kContextInterface;
    return include.substr(0, include.find('/'));
}

TEST(LayeringTest, IncludesFollowTheFolderTable) {
    const fs::path src = fs::path(ZK_SOURCE_DIR) / "src";
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(src)) {
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    }
    ASSERT_TRUE(folders.count("resolver")) << "no source tree at " << src;

    const std::regex include_line(R"(^\s*#\s*include\s+\"([^\"]+)\")");
    std::set<std::pair<std::string, std::string>> used_exceptions;
    size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        const std::string from = rel.substr(0, rel.find('/'));
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include_line)) continue;
            const std::string include = match[1];
            if (include.find('/') == std::string::npos) continue;
            const std::string to = target_of(include);
            if (to != kContextInterface && !folders.count(to)) continue;  // not a folder of src/
            if (to == from || (from == "context" && to == kContextInterface)) continue;
            if (kAllowedEdges.count({from, to})) continue;
            const std::string to_folder = to == kContextInterface ? "context" : to;
            if (kExceptions.count({rel, to_folder})) {
                used_exceptions.insert({rel, to_folder});
                continue;
            }
            ADD_FAILURE() << rel << " includes \"" << include << "\": " << from << " -> " << to
                          << " is not an allowed edge";
        }
    }
    EXPECT_GT(files, 0u);
    // An exception that no file needs any more leaves the table, so the edge
    // cannot come back unnoticed.
    for (const auto& exception : kExceptions) {
        EXPECT_TRUE(used_exceptions.count(exception))
            << exception.first << " -> " << exception.second << " is no longer used; remove the exception";
    }
}

}  // namespace
