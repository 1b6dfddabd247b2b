#include <gtest/gtest.h>

#include <stdexcept>

#include "util/scope_guard.h"

namespace {

TEST(ScopeExitTest, RunsOnceOnEveryWayOut) {
    int runs = 0;
    {
        zk::ScopeExit guard([&] { runs++; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);

    // An exception passing through runs it too, before the handler sees it.
    int seen_in_handler = -1;
    try {
        zk::ScopeExit guard([&] { runs++; });
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
        seen_in_handler = runs;
    }
    EXPECT_EQ(seen_in_handler, 2);

    // Guards of one scope run in reverse order, so nested saves unwind
    // to the oldest value.
    int value = 1;
    {
        zk::ScopeExit first([&, saved = value] { value = saved; });
        value = 2;
        zk::ScopeExit second([&, saved = value] { value = saved; });
        value = 3;
    }
    EXPECT_EQ(value, 1);
}

}  // namespace
