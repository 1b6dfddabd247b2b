// The `scan` request: one question about one cursor of the document.
#include "analyzer/scan_method.h"

#include <algorithm>

#include "analyzer/completion.h"
#include "analyzer/signature_help.h"
#include "analyzer/symbol_info.h"
#include "resolver/resolver.h"
#include "sema/scope_resolver.h"

namespace zk {

int64_t utf16_to_byte_offset(std::string_view text, int64_t units) {
    const auto size = static_cast<int64_t>(text.size());
    int64_t at = 0;
    int64_t counted = 0;
    // The lead byte decides the length of a sequence and its code point's
    // plane; following bytes are read only while inside the text. A cursor
    // between the two units of a pair moves past the pair's character.
    while (counted < units && at < size) {
        // Runs of ASCII, the common case, one unit per byte.
        if (static_cast<unsigned char>(text[static_cast<size_t>(at)]) < 0x80) {
            const int64_t run_end = size - at <= units - counted ? size : at + (units - counted);
            while (at < run_end && static_cast<unsigned char>(text[static_cast<size_t>(at)]) < 0x80) {
                ++at;
                ++counted;
            }
            continue;
        }
        const auto lead = static_cast<unsigned char>(text[static_cast<size_t>(at)]);
        int64_t length = 1;
        uint32_t code_point = lead;
        const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        if (extra > 0) {
            code_point = lead & (0x3F >> extra);
            length = 1 + extra;
            for (int k = 1; k <= extra && at + k < size; ++k) {
                code_point = (code_point << 6) | (static_cast<unsigned char>(text[static_cast<size_t>(at + k)]) & 0x3F);
            }
        }
        counted += code_point >= 0x10000 ? 2 : 1;
        at += length;
    }
    // Past the end (or inside a sequence the end cut short): the end.
    return std::min(at, size);
}

bool is_scan_operation(std::string_view operation) {
    return operation == "completion" || operation == "signatureHelp" || operation == "info" ||
           operation == "definition";
}

boost::json::object answer_scan(Analyzer& analyzer, ast::Module* module, int64_t byte_offset,
                                std::string_view operation, std::string_view text) {
    boost::json::object answer;
    if (!module || !is_scan_operation(operation)) return answer;
    const ScanResult result = analyzer.scan(module, Pos::from_offset(byte_offset));
    Resolver resolver = analyzer.get_resolver();
    if (operation == "completion") {
        ScopeResolver scopes(resolver.context()->allocator, resolver.context()->builtins);
        answer["completions"] =
            build_completions(result, resolver, scopes, *analyzer.get_context(), module, text);
    } else if (operation == "signatureHelp") {
        // Inside a call's parentheses the call answers, even with nothing to
        // show; a construct answers only with a constructor to show.
        if (result.fn_call || result.callee) {
            answer["signatureHelp"] = build_signature_help(result, resolver);
        } else if (result.construct_expr || result.construct_type) {
            boost::json::object help = build_construct_signature_help(result, resolver);
            if (!help.empty()) answer["signatureHelp"] = std::move(help);
        }
    } else if (operation == "info") {
        if (result.decl) answer["info"] = get_symbol_info(result.decl, resolver);
    } else {
        boost::json::object definition = build_definition(result);
        if (!definition.empty()) answer["definition"] = std::move(definition);
    }
    return answer;
}

}  // namespace zk
