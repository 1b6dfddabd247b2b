#pragma once

// Runs a test body on a thread whose stack is as small as a host's worker
// thread may give: deep trees must be walked within it.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <functional>

#include "util/sanitizers.h"

namespace zk::test_support {

// Runs `body` on a thread with a 256 KiB stack (a sanitizer build's frames
// are several times larger, so it gets more).
inline void on_small_stack(const std::function<void()>& body) {
    constexpr size_t kStack = zk::kAddressSanitizer ? 4096 * 1024 : 256 * 1024;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kStack), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace zk::test_support
