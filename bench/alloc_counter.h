#pragma once
#include <cstdint>

/// Counts global heap allocations made by this process (bench binary only).
namespace bench {
uint64_t allocations();
}
