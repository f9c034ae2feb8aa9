#pragma once
#include <cstddef>
#include <cstdint>

namespace engine {

/// Memory for coroutine frames: size classes in 64-byte steps, each with a free list.
/// Blocks are carved from slabs that are never given back, so once play has warmed up,
/// starting and ending routines touches the heap no more. Single-threaded.

/// Counters that show whether the pool is still growing.
struct FramePoolStats {
    uint64_t fresh_blocks = 0;   ///< blocks handed out for the first time (grows only while warming up)
    uint64_t slabs = 0;          ///< slabs taken from the heap
    uint64_t slab_bytes = 0;     ///< total bytes of those slabs
    uint64_t in_use = 0;         ///< blocks currently holding a frame
    uint64_t oversize = 0;       ///< frames ever too large for a size class (served by the heap directly)
};

inline constexpr std::size_t kFrameBlockStep = 64;
inline constexpr std::size_t kFrameLargestBlock = 2048;

void* frame_pool_allocate(std::size_t size);
/// `size` must be the size given to frame_pool_allocate (sized delete passes it back).
void frame_pool_free(void* p, std::size_t size);
FramePoolStats frame_pool_stats();

}  // namespace engine
