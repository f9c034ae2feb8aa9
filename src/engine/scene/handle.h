#pragma once
#include <cstdint>

namespace engine {

/// Generational handle to a scene object: reads as absent once the object is removed,
/// even if its slot has been reused. Generation 0 is the null handle.
struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;
    constexpr bool null() const { return generation == 0; }
    constexpr uint64_t key() const { return (uint64_t(generation) << 32) | index; }
    static constexpr Handle from_key(uint64_t k) { return {uint32_t(k & 0xffffffffu), uint32_t(k >> 32)}; }
    constexpr bool operator==(const Handle&) const = default;
};

}  // namespace engine
