#include "engine/routine/frame_pool.h"
#include <new>

namespace engine {

namespace {

constexpr std::size_t kClassCount = kFrameLargestBlock / kFrameBlockStep;
constexpr std::size_t kSlabTarget = 16 * 1024;  // bytes carved per slab for small classes

struct FreeBlock {
    FreeBlock* next;
};

/// A slab starts with this header so every slab stays reachable (leak checkers stay quiet,
/// and frames of static objects destroyed late at exit still point at live memory).
struct alignas(kFrameBlockStep) SlabHeader {
    SlabHeader* next;
};

struct SizeClass {
    FreeBlock* free = nullptr;
    char* bump = nullptr;  // next uncarved block in the newest slab
    char* bump_end = nullptr;
};

// Constant-initialised so routines started during static initialisation still work.
constinit SizeClass g_classes[kClassCount]{};
constinit SlabHeader* g_slabs = nullptr;
constinit FramePoolStats g_stats{};

std::size_t class_index(std::size_t size) { return size == 0 ? 0 : (size - 1) / kFrameBlockStep; }

void new_slab(SizeClass& c, std::size_t block) {
    std::size_t blocks = kSlabTarget / block;
    if (blocks < 4) blocks = 4;
    const std::size_t bytes = sizeof(SlabHeader) + blocks * block;
    auto* slab = static_cast<SlabHeader*>(::operator new(bytes, std::align_val_t{kFrameBlockStep}));
    slab->next = g_slabs;
    g_slabs = slab;
    c.bump = reinterpret_cast<char*>(slab + 1);
    c.bump_end = c.bump + blocks * block;
    ++g_stats.slabs;
    g_stats.slab_bytes += bytes;
}

}  // namespace

void* frame_pool_allocate(std::size_t size) {
    if (size > kFrameLargestBlock) {
        ++g_stats.oversize;
        return ::operator new(size);
    }
    SizeClass& c = g_classes[class_index(size)];
    ++g_stats.in_use;
    if (FreeBlock* b = c.free) {
        c.free = b->next;
        return b;
    }
    const std::size_t block = (class_index(size) + 1) * kFrameBlockStep;
    if (c.bump == c.bump_end) new_slab(c, block);
    void* p = c.bump;
    c.bump += block;
    ++g_stats.fresh_blocks;
    return p;
}

void frame_pool_free(void* p, std::size_t size) {
    if (!p) return;
    if (size > kFrameLargestBlock) {
        ::operator delete(p);
        return;
    }
    SizeClass& c = g_classes[class_index(size)];
    auto* b = static_cast<FreeBlock*>(p);
    b->next = c.free;
    c.free = b;
    --g_stats.in_use;
}

FramePoolStats frame_pool_stats() { return g_stats; }

}  // namespace engine
