#pragma once

namespace engine {

/// Hints that the line at `p` will be read soon (nothing on compilers without the hint).
inline void prefetch_soon(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
    // GCC 12 drops a prefetch whose address it computed from loads, as dead code, unless
    // something visible to it still uses the address.
    asm volatile("" : : "r"(p));
#else
    (void)p;
#endif
}

}  // namespace engine
