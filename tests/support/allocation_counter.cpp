/*
 * Sends the replaced global new operators through one malloc-based Allocate, which counts a
 * request before trying it, so a failed one is counted too.
 */
#include "support/allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

bool counting = false;
long allocations = 0;
long failing = 0;

void* Allocate(std::size_t size) {
    // With counting off, && stops before the increment. Counts start at 1, so failing = 0 never
    // matches.
    if (counting && ++allocations == failing) {
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would pass for exhaustion.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace lumora::test {

void StartCountingAllocations() {
    allocations = 0;
    counting = true;
}

long StopCountingAllocations() {
    counting = false;
    return allocations;
}

void FailAllocation(long n) { failing = n; }

}  // namespace lumora::test
