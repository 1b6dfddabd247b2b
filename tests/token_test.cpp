#include <gtest/gtest.h>

#include "lexer/token.h"

namespace {

TEST(TokenPlaceholder, DefaultTokenIsEnd) { EXPECT_EQ(zk::Token().type, zk::TokenType::END); }

}  // namespace
