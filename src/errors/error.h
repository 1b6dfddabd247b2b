#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lexer/token.h"
#include "util/array.h"

namespace zk {

struct Note {
    std::string message;
    Pos pos;
};

// One diagnostic of the analysed program. `range` is the width of the
// offending text in code points.
struct Error {
    std::string message;
    Pos pos;
    int64_t range = 0;
    array<Note> notes;
};

using ErrorHandler = std::function<void(Error)>;

}  // namespace zk
