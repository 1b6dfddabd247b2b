/*
 * Tests how the resolver delivers a formatted diagnostic under three setups: with an error handler
 * installed, without one in a command-line host, and in an embedded host. Handler tests collect
 * the errors in memory and inspect their text, position and notes. Tests that may end the process
 * or switch the host mode run their body through run_in_child, which forks and hands back the
 * captured output and wait status. The fixture supplies a module with a fixed path and builds the
 * node that each error is reported on, so full messages can be compared exactly.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>

#include "errors/embedded_host.h"
#include "resolver_fixture.h"

namespace {

using zk::ast::Node;
using zk::ast::NodeType;

class ResolverErrorTest : public ::testing::Test, protected zk::testing::ResolverFixture {
protected:
    // An identifier node at line index 2, column 4 of a module with a fixed
    // absolute path.
    Node* node_at(const std::string& text) {
        zk::Token* token = ctx.create_token();
        token->type = zk::TokenType::IDEN;
        token->str = text;
        // The line is zero-based, while the column is printed as stored, so this position appears
        // as 3:4 in printed diagnostics.
        token->pos = zk::Pos{2, 4, 30};
        Node* node = ctx.create_node(NodeType::Identifier);
        node->token = token;
        node->module = current;
        return node;
    }

    // node_at stores current in the node, so the module must be set up before a test body builds
    // one.
    void SetUp() override {
        current = module("app", "main");
        // Path and filename are joined with a slash, giving the prefix
        // /nonexistent/project/main.zs that the expected texts spell out.
        current->path = "/nonexistent/project";
        current->filename = "main.zs";
        resolver.set_current_module(current);
    }

    zk::ast::Module* current = nullptr;
};

TEST_F(ResolverErrorTest, DiagnosticGoesToTheHandler) {
    zk::array<zk::Error> received;
    rctx.error_handler = [&](zk::Error error) { received.add(std::move(error)); };

    Node* node = node_at("h\xC3\xA9llo");  // five code points, six bytes
    resolver.error(node, "unknown name '{}'", node->token->str);
    // Doubled braces collapse to single ones even when the call passes no format arguments.
    resolver.error(node, "braces {{}} are literal");
    zk::Note note{"declared here", zk::Pos{0, 1, 0}};
    resolver.error_with_notes(node, {note}, "{} and {}", 1, "two");

    ASSERT_EQ(received.size(), 3u);  // each call returned to its caller
    EXPECT_EQ(received[0].message, "unknown name 'h\xC3\xA9llo'");
    EXPECT_EQ(received[0].pos.line, 2);
    EXPECT_EQ(received[0].pos.col, 4);
    EXPECT_EQ(received[0].pos.offset, 30);
    // The range counts code points of the token text, not its six bytes.
    EXPECT_EQ(received[0].range, 5);
    EXPECT_TRUE(received[0].notes.empty());
    EXPECT_EQ(received[1].message, "braces {} are literal");
    EXPECT_EQ(received[2].message, "1 and two");
    ASSERT_EQ(received[2].notes.size(), 1u);
    EXPECT_EQ(received[2].notes[0].message, "declared here");
}

// A name is as long as the source allows; a message quotes at most
// MESSAGE_NAME_LENGTH code points of a name (never cutting a UTF-8
// sequence), so that a huge name cannot make a huge message. Other texts
// (type texts) are quoted whole.
TEST_F(ResolverErrorTest, NamesAreQuotedUpToABound) {
    zk::array<zk::Error> received;
    rctx.error_handler = [&](zk::Error error) { received.add(std::move(error)); };
    const size_t bound = zk::Resolver::MESSAGE_NAME_LENGTH;
    const std::string e_acute = "\xC3\xA9";
    std::string at_bound;
    for (size_t i = 0; i < bound; ++i) at_bound += e_acute;
    const std::string huge(1 << 20, 'x');
    struct Case {
        std::string argument;
        std::string quoted;
    };
    // Each accented letter takes two bytes, so at_bound holds twice bound bytes yet must be quoted
    // whole. One more code point replaces the excess with three dots. The Box text exceeds the
    // bound but is a type text, so it stays uncut.
    const Case cases[] = {
        {"short", "short"},
        {at_bound, at_bound},
        {at_bound + "y", at_bound + "..."},
        {huge, std::string(bound, 'x') + "..."},
        {"Box<" + huge + ">", "Box<" + huge + ">"},
    };
    Node* node = node_at("x");
    for (const Case& c : cases) {
        received.clear();
        resolver.error(node, "undeclared identifier '{}'", c.argument);
        // A string_view argument must get the same shortening as a std::string.
        resolver.error(node, "'{}' used after {}", std::string_view(c.argument), "move");
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].message, "undeclared identifier '" + c.quoted + "'");
        EXPECT_EQ(received[1].message, "'" + c.quoted + "' used after move");
    }
}

// Runs `body` in a child process with its standard output captured; gives
// the output and the exit status.
struct ChildResult {
    std::string output;
    // Stays -1 when the pipe cannot be created, which does not read as a normal exit.
    int status = -1;
};

ChildResult run_in_child(const std::function<void()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // Text still buffered here would be copied into the child by fork and could then show up in
    // the captured output.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        body();
        std::fflush(stdout);
        // Ends the child without running exit handlers or returning into the copied test runner.
        _exit(0);
    }
    // The parent must drop its own write end, or read would never see end of file and the loop
    // would hang.
    close(fds[1]);
    ChildResult result;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    waitpid(pid, &result.status, 0);
    return result;
}

TEST_F(ResolverErrorTest, WithoutHandlerACommandLineHostPrintsAndExits) {
    Node* node = node_at("x");
    ChildResult child = run_in_child([&] {
        zk::Note first{"first note", zk::Pos{0, 1, 0}};
        zk::Note second{"second note", zk::Pos{9, 12, 80}};
        resolver.error_with_notes(node, {first, second}, "bad {}", "thing");
        // If error_with_notes did return, this line would spoil the expected output and the status
        // would be 0 instead of 1.
        std::printf("returned\n");  // never reached
    });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 1);
    EXPECT_EQ(child.output,
              "/nonexistent/project/main.zs:3:4: error: bad thing\n"
              "/nonexistent/project/main.zs:1:1: note: first note\n"
              "/nonexistent/project/main.zs:10:12: note: second note\n");

    child = run_in_child([&] { resolver.error(node, "plain"); });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 1);
    EXPECT_EQ(child.output, "/nonexistent/project/main.zs:3:4: error: plain\n");
}

TEST_F(ResolverErrorTest, EmbeddedHostNeverExitsNorPrints) {
    Node* node = node_at("x");
    constexpr int kCaught = 42;
    ChildResult child = run_in_child([&] {
        // Set inside the child, so the flag vanishes with that process and the other tests keep
        // the default host mode.
        zk::set_embedded_host(true);
        try {
            resolver.error(node, "bad {}", "thing");
        } catch (const std::runtime_error& e) {
            bool expected = std::string(e.what()) == "/nonexistent/project/main.zs:3:4: error: bad thing";
            // The exit status carries the verdict to the parent: 42 for the expected message, 3
            // for a different one, and 4 below when nothing was thrown.
            _exit(expected ? kCaught : 3);
        }
        _exit(4);
    });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), kCaught);
    EXPECT_EQ(child.output, "");

    // An installed handler is used as ever.
    child = run_in_child([&] {
        zk::set_embedded_host(true);
        int calls = 0;
        rctx.error_handler = [&](zk::Error) { ++calls; };
        resolver.error(node, "bad");
        _exit(calls == 1 ? kCaught : 3);
    });
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), kCaught);
    EXPECT_EQ(child.output, "");
}

}  // namespace
