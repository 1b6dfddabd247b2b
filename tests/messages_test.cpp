// The message list as a whole. Several report paths format a template at
// run time (the resolver's typed report helpers, the C importer), where a
// malformed template would throw inside the host at the moment a user's
// code meets that check; here every template is formatted once up front.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "errors/messages.h"

namespace zk {
namespace {

struct MessageTemplate {
    std::string_view name;
    std::string_view text;
};

#define ZK_MESSAGE_ENTRY(name, text) MessageTemplate{#name, text},
const std::vector<MessageTemplate> kTemplates = {ZK_MESSAGES(ZK_MESSAGE_ENTRY)};
#undef ZK_MESSAGE_ENTRY

TEST(MessagesTest, EveryTemplateIsAValidFormatString) {
    // Integers fit every field the list uses ("{}" and "{:#x}"); arguments
    // beyond a template's fields are ignored by the formatter.
    const int a = 1, b = 2, c = 3, d = 4, e = 5, f = 6;
    for (const MessageTemplate& message : kTemplates) {
        try {
            (void)fmt::vformat(message.text, fmt::make_format_args(a, b, c, d, e, f));
        } catch (const fmt::format_error& error) {
            ADD_FAILURE() << message.name << ": " << error.what();
        }
    }
}

TEST(MessagesTest, NoTwoNamesShareAText) {
    // A text under two names is worded in two places again, and the two can
    // drift apart.
    std::map<std::string_view, std::string_view> owner;
    for (const MessageTemplate& message : kTemplates) {
        auto [it, inserted] = owner.emplace(message.text, message.name);
        EXPECT_TRUE(inserted) << message.name << " and " << it->second << " share \"" << message.text << "\"";
    }
}

}  // namespace
}  // namespace zk
