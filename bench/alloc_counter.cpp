#include "alloc_counter.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
bool g_watching = false;
bool g_in_trace = false;  // backtrace() may itself allocate the first time

bool tracing_wanted() {
    static const bool wanted = std::getenv("NOVALINE_ALLOC_TRACE") != nullptr;
    return wanted;
}

void trace_allocation(std::size_t n) {
    if (g_in_trace) return;
    g_in_trace = true;
    void* frames[24];
    int depth = backtrace(frames, 24);
    std::fprintf(stderr, "-- allocation of %zu bytes in a watched frame\n", n);
    backtrace_symbols_fd(frames, depth, 2);
    g_in_trace = false;
}
}  // namespace

uint64_t bench::allocations() { return g_allocations.load(std::memory_order_relaxed); }

void bench::set_watching(bool on) {
    if (on && tracing_wanted() && !g_in_trace) {
        // Load the unwinder now, outside the watched frames.
        g_in_trace = true;
        void* frames[2];
        backtrace(frames, 2);
        g_in_trace = false;
    }
    g_watching = on;
}

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_watching && tracing_wanted()) trace_allocation(n);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
