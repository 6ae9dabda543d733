#pragma once
// Every operator new of the binary that links HeapCount.cpp is counted here (the steady tests
// count what a frame asks the heap for; nothing else may replace operator new in them).
namespace cp::test {

long long HeapBlocks();
// Counts one block asked for some other way (SDL's allocator, say).
void CountHeapBlock();

} // namespace cp::test
