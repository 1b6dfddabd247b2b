#pragma once

// The whole text of a test's input file, read through the engine's own
// reader; a file that cannot be read fails the test that asked for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "util/io.h"

namespace zk_test {

inline std::string read_file(const std::filesystem::path& path) {
    std::string text;
    EXPECT_EQ(zk::io::read_regular_file(path.string(), text), zk::io::ReadStatus::ok) << path;
    return text;
}

}  // namespace zk_test
