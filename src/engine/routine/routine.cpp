/*
 * Draws coroutine frames from the pool and lets exceptions reach the resumer.
 */
#include "engine/routine/routine.h"
#include <exception>
#include "engine/routine/frame_pool.h"

namespace engine {

void Routine::promise_type::unhandled_exception() { throw; }

void* Routine::promise_type::operator new(std::size_t size) { return frame_pool_allocate(size); }

// The size selects the free list: 100 bytes goes to the 128-byte class.
void Routine::promise_type::operator delete(void* p, std::size_t size) { frame_pool_free(p, size); }

}  // namespace engine
