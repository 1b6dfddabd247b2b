#include "util/name_hash.h"

#include <cstddef>
#include <cstring>

namespace zk {

uint32_t name_hash(std::string_view name) {
    // Every identifier of every module is hashed once per lookup, and most
    // are a few bytes long: eight bytes at a time, each word folded in with
    // one wide multiplication, the length mixed in first. The tail is read
    // with whole loads (overlapping ones where the name is long enough), never
    // byte by byte. The final fold brings the high bits of the product down.
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    auto mix = [](uint64_t a, uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    };
    auto load64 = [](const char* at) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        return word;
    };
    auto load32 = [](const char* at) {
        uint32_t word;
        std::memcpy(&word, at, 4);
        return uint64_t{word};
    };
    const char* p = name.data();
    const size_t size = name.size();
    size_t n = size;
    uint64_t h = size * K;
    while (n >= 8) {
        h = mix(h ^ load64(p), K);
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t tail;
        if (size >= 8) {
            // The last eight bytes of the name: the tail and some bytes
            // already folded in.
            tail = load64(p + n - 8);
        } else if (n >= 4) {
            tail = (load32(p) << 32) | load32(p + n - 4);
        } else {
            tail = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
                   (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) | static_cast<unsigned char>(p[n - 1]);
        }
        h = mix(h ^ tail, 0xD6E8FEB86659FD93ull);
    }
    h = mix(h, K);
    const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
    return folded ? folded : 1;
}

}  // namespace zk
