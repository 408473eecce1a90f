#pragma once
// Counts the heap allocations made through the global operator new while
// counting is on. A binary gets the counter by linking allocation_counter.cpp,
// which replaces the global operator new for that whole binary; it counts
// only between Start and Stop, since test frameworks and sanitizers allocate
// as they please.
namespace lumora::test {

// Starts counting from zero.
void StartCountingAllocations();

// Stops counting and gives the allocations made since the start.
long StopCountingAllocations();

// While counting, the allocation numbered n since the start (1 for the first)
// throws std::bad_alloc, as a full address space would; 0 fails none. Starting
// to count again keeps it.
void FailAllocation(long n);

}  // namespace lumora::test
