// Feeds arbitrary bytes through the lexer (and the parser, when built with
// it): any crash, sanitizer report, leak or hang is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lexer/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (auto revision : {zk::Revision::Earlier, zk::Revision::Later}) {
        auto buffer = zk::io::Buffer::from_string(text);
        zk::Tokenization result;
        zk::Lexer lexer(&buffer, &result, revision);
        lexer.tokenize();
    }
    return 0;
}
