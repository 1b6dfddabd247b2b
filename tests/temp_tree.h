#pragma once

// A scratch directory tree for tests that touch the file system; removed with
// everything in it when the fixture goes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zk_test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zk_tree_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        // Canonical, so that results of lookups that canonicalise compare equal.
        m_root = std::filesystem::canonical(pattern);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    const std::filesystem::path& root() const { return m_root; }
    std::string str(const std::string& relative = "") const {
        return relative.empty() ? m_root.string() : (m_root / relative).string();
    }

    // Creates the file (and its directories) with `text`.
    std::string file(const std::string& relative, const std::string& text = "") const {
        std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::string dir(const std::string& relative) const {
        std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }

private:
    std::filesystem::path m_root;
};

}  // namespace zk_test
