#pragma once

namespace zk {

// Whether this build runs under AddressSanitizer (gcc defines the macro,
// clang answers through `__has_feature`). Code that hands out memory of its
// own steps aside then, so the sanitizer sees every block; tests size their
// stacks and samples by it, the instrumented frames and runs being larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

}  // namespace zk
