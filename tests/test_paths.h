#pragma once

// Where the tests find the project's own standard library and their input
// files.

#include <filesystem>
#include <string>

namespace zk_test {

// The root of the project's standard library, as the add-on is configured.
inline const std::string kRoot = std::string(ZK_SOURCE_DIR) + "/zel-root";

// The tests' input files: fixtures, corpus, formatting and C import cases.
inline const std::filesystem::path kDataDir = ZK_TEST_DATA_DIR;

}  // namespace zk_test
