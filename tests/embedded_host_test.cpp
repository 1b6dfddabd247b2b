// Inside the add-on a diagnostic reported with no handler installed must
// neither print nor end the process: it throws, and the method boundary
// answers it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "parser_harness.h"
#include "errors/embedded_host.h"

namespace {

struct EmbeddedHost {
    EmbeddedHost() { zk::set_embedded_host(true); }
    ~EmbeddedHost() { zk::set_embedded_host(false); }
};

TEST(EmbeddedHost, HandlerlessParseErrorThrowsAndPrintsNothing) {
    EmbeddedHost embedded;
    zk::test::ParseOptions options;
    options.with_handler = false;
    zk::test::ParseHarness harness("} func f() {}", options);
    testing::internal::CaptureStdout();
    EXPECT_THROW(harness.parse_module(), std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
