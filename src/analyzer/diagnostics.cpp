#include "analyzer/diagnostics.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace zk {

namespace {

// Counts UTF-16 units over a text in one forward walk. Each question
// continues where the previous one stopped, so questions must come in
// ascending byte offset; asked in any order, each would rescan the text.
class Utf16Counter {
public:
    explicit Utf16Counter(std::string_view text) : m_text(text), m_size(static_cast<int64_t>(text.size())) {}

    // The UTF-16 offset of `byte_offset`: the units of every character that
    // starts before it (a character it cuts counts whole). Without a text the
    // offset is given back as it is; an unset or negative one is 0.
    int64_t offset_of(int64_t byte_offset) {
        if (m_text.empty()) return byte_offset;
        if (byte_offset <= 0) return 0;
        const int64_t limit = std::min(byte_offset, m_size);
        while (m_next < limit) {
            // Runs of ASCII, most of any source text, eight bytes at a time:
            // each byte is one character of one unit.
            while (m_next + 8 <= limit) {
                uint64_t word;
                std::memcpy(&word, m_text.data() + m_next, sizeof word);
                if (word & 0x8080808080808080ull) break;
                m_next += 8;
                m_units += 8;
            }
            if (m_next < limit) step();
        }
        return m_units;
    }

private:
    // Counts the character that starts at `m_next`. A lead byte 110xxxxx,
    // 1110xxxx or 11110xxx starts a sequence of 2, 3 or 4 bytes (its
    // following bytes are not checked, a sequence cut by the end stops
    // there); any other byte is one character. A code point beyond the
    // basic plane is two units (a surrogate pair), any other one.
    void step() {
        const auto lead = static_cast<unsigned char>(m_text[static_cast<size_t>(m_next)]);
        int64_t length = 1;
        uint32_t code_point = lead;
        if (lead >= 0x80) {
            const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
            if (extra > 0 && m_next + 1 < m_size) {
                code_point = lead & (0x3F >> extra);
                length = 1 + extra;
                for (int k = 1; k <= extra; ++k) {
                    if (m_next + k >= m_size) {
                        length = k;
                        break;
                    }
                    code_point = (code_point << 6) |
                                 (static_cast<unsigned char>(m_text[static_cast<size_t>(m_next + k)]) & 0x3F);
                }
            }
        }
        m_units += code_point >= 0x10000 ? 2 : 1;
        m_next += length;
    }

    std::string_view m_text;
    int64_t m_size;
    int64_t m_next = 0;   // the byte where the next character starts
    int64_t m_units = 0;  // the units of the characters before it
};

}  // namespace

int64_t utf16_offset(std::string_view text, int64_t byte_offset) { return Utf16Counter(text).offset_of(byte_offset); }

std::vector<int64_t> utf16_offsets(std::string_view text, std::span<const int64_t> byte_offsets) {
    // Asked in ascending order (a stable order of indices), answered in the
    // order given: one walk over the text for all of them.
    std::vector<size_t> order(byte_offsets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return byte_offsets[a] < byte_offsets[b]; });
    std::vector<int64_t> converted(byte_offsets.size());
    Utf16Counter counter(text);
    for (size_t index : order) converted[index] = counter.offset_of(byte_offsets[index]);
    return converted;
}

boost::json::array collect_errors(const ast::Module* module, std::string_view source) {
    boost::json::array entries;
    if (!module) return entries;
    std::vector<int64_t> byte_offsets;
    byte_offsets.reserve(module->errors.size());
    for (const auto& error : module->errors) byte_offsets.push_back(error.pos.offset);
    const std::vector<int64_t> offsets = utf16_offsets(source, byte_offsets);
    entries.reserve(offsets.size());
    size_t index = 0;
    for (const auto& error : module->errors) {
        boost::json::object entry;
        entry["message"] = error.message;
        entry["offset"] = offsets[index++];
        entry["range"] = error.range;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zk
