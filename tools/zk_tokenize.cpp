// Prints the tokens, comments and lexical error of a Zel file, one per line.
#include <cstdio>
#include <exception>

#include <fmt/core.h>

#include "lexer/lexer.h"

// Exits with 2 on a wrong argument count and 1 on an exception, but with 0 even when a lexical
// error was recorded, since that is printed as ordinary output.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk_tokenize FILE\n");
        return 2;
    }
    try {
        auto buffer = zk::io::Buffer::from_file(argv[1]);
        zk::Tokenization result;
        // The lexer gets the addresses of both objects, so they are declared before it and outlive
        // it.
        zk::Lexer lexer(&buffer, &result);
        lexer.tokenize();
        for (const auto& token : result.tokens) {
            fmt::print("{}:{} {} {}\n", token.pos.line_number(), token.pos.col, PRINT_ENUM(token.type),
                       token.to_string());
        }
        // Comments follow all the tokens, so the output as a whole isn't in source order.
        for (const auto& comment : result.comments) {
            fmt::print("{}:{} comment {}\n", comment.pos.line_number(), comment.pos.col, comment.text);
        }
        if (result.error) {
            fmt::print("{}:{} error: {}\n", result.error_pos.line_number(), result.error_pos.col, *result.error);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
