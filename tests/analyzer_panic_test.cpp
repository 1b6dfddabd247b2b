// An internal fault met while resolving goes to the panic handler alone: an
// embedding host (the add-on) must see nothing on standard output, which
// belongs to the host.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "resolver/resolve_scope.h"
#include "resolver_fixture.h"
#include "util/panic.h"

namespace zk {
namespace {

[[noreturn]] void throwing_panic(const std::string& message) { throw std::runtime_error(message); }

class FaultOutput : public ::testing::Test, protected testing::ResolverFixture {};

TEST_F(FaultOutput, AnUnhandledNodeKindWritesNothingToStandardOutput) {
    PanicHandler saved = set_panic_handler(throwing_panic);
    // An attribute is read by its owner's case; the dispatcher never handles one.
    ast::Node* node = ctx.create_node(ast::NodeType::DeclAttribute);
    ResolveScope scope;
    std::string message;
    ::testing::internal::CaptureStdout();
    try {
        resolver.resolve(node, scope, 0);
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    const std::string output = ::testing::internal::GetCapturedStdout();
    set_panic_handler(saved);
    EXPECT_EQ(message, "unhandled node DeclAttribute");
    EXPECT_EQ(output, "");
}

}  // namespace
}  // namespace zk
