#pragma once
// Heap blocks the benchmark binary asks for: every operator new and every block of SDL's
// allocator is counted (the benchmarks that count call CountSdlAllocations first).
//
// With CHILLY_ALLOC_STACKS=N in the environment, the allocations made between
// StartRecordingStacks and StopRecordingStacks are grouped by call stack, and the N most frequent
// stacks are printed to stderr (function, file and line through addr2line; build with debug
// information, RelWithDebInfo, to see inlined frames).
namespace cp::bench {

long long AllocationCount();
void CountSdlAllocations();

void StartRecordingStacks();
void StopRecordingStacks();
// Prints what was recorded under `label`, then forgets it. Nothing without CHILLY_ALLOC_STACKS.
void PrintRecordedStacks(const char* label);

} // namespace cp::bench
