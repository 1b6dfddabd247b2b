#include "analyzer/diagnostics.h"

namespace zk {

int64_t utf16_offset(std::string_view text, int64_t byte_offset) {
    if (text.empty()) return byte_offset;
    if (byte_offset <= 0) return 0;
    const auto n = static_cast<int64_t>(text.size());
    int64_t units = 0;
    int64_t i = 0;
    while (i < byte_offset && i < n) {
        auto lead = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        int64_t length = 1;
        uint32_t code_point = lead;
        if (lead >= 0x80) {
            int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
            if (extra > 0 && i + 1 < n) {
                code_point = lead & (0x3F >> extra);
                length = 1 + extra;
                for (int k = 1; k <= extra; ++k) {
                    if (i + k >= n) {
                        length = k;
                        break;
                    }
                    code_point = (code_point << 6) | (static_cast<unsigned char>(text[static_cast<size_t>(i + k)]) & 0x3F);
                }
            }
        }
        units += code_point >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

boost::json::array collect_errors(const ast::Module* module, std::string_view source) {
    boost::json::array entries;
    if (!module) return entries;
    for (const auto& error : module->errors) {
        boost::json::object entry;
        entry["message"] = error.message;
        entry["offset"] = utf16_offset(source, error.pos.offset);
        entry["range"] = error.range;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zk
