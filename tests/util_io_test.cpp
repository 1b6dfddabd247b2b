// Reading whole files: only regular files within the size bound are read,
// and nothing that stands in their place blocks or runs without end.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "temp_tree.h"
#include "util/io.h"

namespace {

namespace fs = std::filesystem;
using zk::io::ReadStatus;
using zk_test::TempTree;

// One row of the table: the layout to build, then the outcome expected when "x" in that tree is
// read. The size is compared for ok rows and the errno value for cannot_open rows; in other rows
// both are fillers.
struct FileReadCase {
    const char* what;
    std::function<void(const TempTree&)> lay_out;  // makes "x" in the tree
    ReadStatus status;
    int error_number;  // for cannot_open
    size_t size;       // of the text read, for ok
    // The default lets a row leave this out. A row sets it to false when its refusal rests on
    // permission bits, which do not stop root.
    bool runs_as_root = true;
};

TEST(ReadRegularFile, WhatIsReadAndWhatIsRefused) {
    // The ASSERT leaves the lambda and not the test, so after a failed mkfifo the loop still goes
    // on to read. Mode 0600 lets the owner open the pipe, so a refusal comes from the file's type
    // and not from its permissions.
    auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; };
    const FileReadCase cases[] = {
        {"a regular file", [](const TempTree& t) { t.file("x", "abc\n"); }, ReadStatus::ok, 0, 4},
        {"an empty file", [](const TempTree& t) { t.file("x"); }, ReadStatus::ok, 0, 0},
        {"a link to a regular file",
         [](const TempTree& t) { fs::create_symlink(t.file("target", "abc"), t.root() / "x"); }, ReadStatus::ok, 0,
         3},
        {"a file of exactly the bound",
         [](const TempTree& t) { fs::resize_file(t.file("x"), zk::io::kMaxFileSize); }, ReadStatus::ok, 0,
         zk::io::kMaxFileSize},
        {"a file one byte over the bound",
         [](const TempTree& t) { fs::resize_file(t.file("x"), zk::io::kMaxFileSize + 1); }, ReadStatus::too_large, 0,
         0},
        {"a directory", [](const TempTree& t) { t.dir("x"); }, ReadStatus::not_regular, 0, 0},
        {"a pipe without writer", [&](const TempTree& t) { fifo(t.str("x")); }, ReadStatus::not_regular, 0, 0},
        {"a link to a pipe",
         [&](const TempTree& t) {
             fifo(t.str("pipe"));
             // The relative target is resolved from the directory of the link, so it names the
             // pipe made just above in the same tree.
             fs::create_symlink("pipe", t.root() / "x");
         },
         ReadStatus::not_regular, 0, 0},
        {"a link to /dev/zero", [](const TempTree& t) { fs::create_symlink("/dev/zero", t.root() / "x"); },
         ReadStatus::not_regular, 0, 0},
        {"a link to /dev/urandom", [](const TempTree& t) { fs::create_symlink("/dev/urandom", t.root() / "x"); },
         ReadStatus::not_regular, 0, 0},
        {"nothing", [](const TempTree&) {}, ReadStatus::cannot_open, ENOENT, 0},
        {"a dangling link", [](const TempTree& t) { fs::create_symlink("nowhere", t.root() / "x"); },
         ReadStatus::cannot_open, ENOENT, 0},
        {"a link to itself", [](const TempTree& t) { fs::create_symlink("x", t.root() / "x"); },
         ReadStatus::cannot_open, ELOOP, 0},
        {"a file without read permission",
         [](const TempTree& t) { fs::permissions(t.file("x", "abc"), fs::perms::none); }, ReadStatus::cannot_open,
         EACCES, 0, false},
    };
    // Each row gets a tree of its own, so every layout can use the name "x" without meeting what
    // an earlier row left.
    for (const FileReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.runs_as_root && ::geteuid() == 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": permissions do not bind root\n";
            continue;
        }
        TempTree tree;
        c.lay_out(tree);
        // Text and error number are reset for each row. The nine characters put in beforehand show
        // that a successful read replaces the text: "abc\n" must give size 4, where appending
        // would give 13, and an empty file must give 0.
        std::string text = "left over";
        int error_number = 0;
        EXPECT_EQ(zk::io::read_regular_file(tree.str("x"), text, &error_number), c.status);
        if (c.status == ReadStatus::ok) {
            EXPECT_EQ(text.size(), c.size);
        }
        // The error number is compared for failed opens alone; the table makes no claim about its
        // value after other results.
        if (c.status == ReadStatus::cannot_open) {
            EXPECT_EQ(error_number, c.error_number);
        }
    }

    // Names the system cannot take.
    std::string text;
    int error_number = 0;
    TempTree tree;
    // A single name of 300 bytes is over the 255 that Linux file systems usually allow, so the
    // open fails before the question of existence arises.
    EXPECT_EQ(zk::io::read_regular_file(tree.str(std::string(300, 'n')), text, &error_number),
              ReadStatus::cannot_open);
    EXPECT_EQ(error_number, ENAMETOOLONG);
    // Here a regular file stands where the path needs a directory, which gives ENOTDIR and not
    // ENOENT.
    tree.file("file");
    EXPECT_EQ(zk::io::read_regular_file(tree.str("file/x"), text, &error_number), ReadStatus::cannot_open);
    EXPECT_EQ(error_number, ENOTDIR);
    // The error pointer is left out here, so callers that want just the status may omit it.
    EXPECT_EQ(zk::io::read_regular_file("", text), ReadStatus::cannot_open);
}

TEST(ReadRegularFile, BufferFromFileNamesTheRefusal) {
    TempTree tree;
    const std::string text = tree.file("ok.zs", "func f() {}\n");
    EXPECT_EQ(zk::io::Buffer::from_file(text).text(), "func f() {}\n");

    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(tree.str("pipe.zs").c_str(), 0600), 0);
    // Resizing extends the file without writing its content, which makes a file one byte over the
    // bound cheap to create.
    fs::resize_file(tree.file("large.zs"), zk::io::kMaxFileSize + 1);
    const std::pair<std::string, std::string> cases[] = {
        {tree.str("pipe.zs"), "file '" + tree.str("pipe.zs") + "' is not a regular file"},
        {tree.dir("dir.zs"), "file '" + tree.str("dir.zs") + "' is not a regular file"},
        {tree.str("large.zs"), "file '" + tree.str("large.zs") + "' is larger than 64 MB"},
        {tree.str("missing.zs"), "unable to open file '" + tree.str("missing.zs") + "'"},
    };
    for (const auto& [path, message] : cases) {
        try {
            zk::io::Buffer::from_file(path);
            // Reached when from_file returns normally. It records a failure without throwing, so
            // the remaining paths are still tried.
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
