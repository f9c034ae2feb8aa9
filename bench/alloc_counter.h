#pragma once
#include <cstdint>

/// Counts global heap allocations made by this process (bench binary only).
namespace bench {
uint64_t allocations();

/// Marks the frames that should not allocate. With NOVALINE_ALLOC_TRACE set in the
/// environment, every allocation made while marked prints its call stack to stderr
/// (build with frame pointers or debug info to read it; pipe through c++filt).
void set_watching(bool on);
}
