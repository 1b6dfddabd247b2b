#pragma once

// Readable, stable names for parameterised tests. Without a name generator
// gtest names a row by its bytes, which for a row holding pointers differ on
// every run; these names come from the row's text instead, and use only
// [A-Za-z0-9_] as gtest requires. The same goes for the value gtest prints
// beside each test (the test list, failure messages).

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "util/revision.h"

namespace zk::test {

// `text` as a name: letters and digits kept, each punctuation character
// spelled as a short word, blanks separating. A long text keeps its first
// part and ends with a hash of the whole, so that two texts that share a
// beginning keep different names.
inline std::string readable_name(std::string_view text) {
    constexpr size_t kMaxLength = 60;
    constexpr size_t kKeptWhenLong = 48;
    auto word = [](char c) -> const char* {
        switch (c) {
            case '+': return "plus";
            case '-': return "minus";
            case '*': return "star";
            case '/': return "slash";
            case '%': return "pct";
            case '=': return "eq";
            case '<': return "lt";
            case '>': return "gt";
            case '!': return "bang";
            case '?': return "q";
            case '&': return "amp";
            case '|': return "pipe";
            case '^': return "caret";
            case '~': return "tilde";
            case '.': return "dot";
            case ',': return "comma";
            case ';': return "semi";
            case ':': return "colon";
            case '(': return "lp";
            case ')': return "rp";
            case '[': return "lb";
            case ']': return "rb";
            case '{': return "lc";
            case '}': return "rc";
            case '"': return "quote";
            case '\'': return "apos";
            case '@': return "at";
            case '#': return "hash";
            case '$': return "dollar";
            case '\\': return "bslash";
            case '`': return "tick";
            default: return nullptr;
        }
    };
    std::string name;
    bool separate = false;  // a '_' goes before the next chunk
    auto add = [&](std::string_view chunk) {
        if (separate && !name.empty()) name += '_';
        name += chunk;
        separate = false;
    };
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
            if (separate && !name.empty()) name += '_';
            name += c;
            separate = false;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            separate = true;
        } else if (const char* spelled = word(c)) {
            separate = true;
            add(spelled);
            separate = true;
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            separate = true;
            add(std::string{'x', kHex[byte >> 4], kHex[byte & 15]});
            separate = true;
        }
    }
    if (name.empty()) return "empty";
    if (name.size() > kMaxLength) {
        uint32_t hash = 2166136261u;  // FNV-1a
        for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        static constexpr char kHex[] = "0123456789abcdef";
        name.resize(kKeptWhenLong);
        name += '_';
        for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
    }
    return name;
}

// The name generator for a table whose rows have a `source` text.
struct SourceName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return readable_name(info.param.source);
    }
};

// The name generator for a table of language revisions.
struct RevisionName {
    std::string operator()(const ::testing::TestParamInfo<Revision>& info) const {
        return info.param == Revision::Later ? "Later" : "Earlier";
    }
};

// How gtest prints a row with a `source` text: as its name, not as bytes.
// (Constrained, so that it is preferred to gtest's own unconstrained PrintTo.)
template <typename Row>
    requires requires(const Row& row) { readable_name(row.source); }
void PrintTo(const Row& row, std::ostream* out) {
    *out << readable_name(row.source);
}

// Rows declared in a file's unnamed namespace inside zk::test are printed the
// same way: argument-dependent lookup searches only that unnamed namespace,
// which is the same one in every part of a file.
namespace {
using zk::test::PrintTo;
}  // namespace

}  // namespace zk::test

namespace zk {

// How gtest prints a revision parameter: by its name.
inline void PrintTo(Revision revision, std::ostream* out) { *out << test::RevisionName()({revision, 0}); }

}  // namespace zk
