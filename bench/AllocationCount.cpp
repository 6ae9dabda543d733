/*
 * Counts heap allocations by replacing the global operator new and delete and by giving SDL
 * counting versions of its allocation functions. Both routes pass through Note, which raises an
 * atomic counter and, while recording is on, has Record file the call stack in a fixed hash table.
 * PrintRecordedStacks ranks that table, has Describe name the addresses and then empties it.
 * Recording must be stopped before printing, because the table is read there without its lock.
 */
#include "bench/AllocationCount.h"

#include <SDL.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<long long> gAllocations{0};

// The stack table: fixed size, filled inside the allocator without allocating.
constexpr int kDepth = 24;
// A power of two, so that Record can wrap a probe with a mask.
constexpr std::size_t kSlots = 1 << 12;
struct Stack {
    // 0 marks a free slot; Record stores a computed 0 as 1.
    std::uint64_t hash = 0;
    long long count = 0;
    int depth = 0;
    void* frames[kDepth];
};
Stack gStacks[kSlots];
std::atomic<bool> gRecording{false};
std::atomic_flag gTableLock = ATOMIC_FLAG_INIT;
// Set while this thread is inside Record, so that an allocation made by backtrace does not recurse
// into it. Such an allocation is still counted, but its stack is not recorded.
thread_local bool tInHook = false;

int StacksWanted() {
    static const int wanted = [] {
        // Unset, negative or non-numeric values all give 0, which turns recording and printing
        // off.
        const char* v = std::getenv("CHILLY_ALLOC_STACKS");
        return v ? std::max(0, std::atoi(v)) : 0;
    }();
    return wanted;
}

void Record() {
    if (tInHook) return;
    tInHook = true;
    // Two entries more than a slot holds, to make up for the two skipped: 26 captured frames leave
    // 24 to store.
    void* frames[kDepth + 2];
    const int n = backtrace(frames, kDepth + 2);
    const int skip = std::min(n, 2); // Record and the allocation function
    std::uint64_t h = 1469598103934665603ull;
    // Multiplying after each xor makes the result depend on the order of the frames. A stack is
    // known by this hash alone from here on.
    for (int i = skip; i < n; ++i) h = (h ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    if (h == 0) h = 1;
    // Spins rather than sleeping; the section it guards is short and allocates nothing.
    while (gTableLock.test_and_set(std::memory_order_acquire)) {
    }
    // Linear probing: slots are not freed while recording, so the first free one shows that the
    // stack is new. With all 4096 taken by other stacks, a new one is left out of the table,
    // though gAllocations has counted it.
    for (std::size_t probe = 0; probe < kSlots; ++probe) {
        Stack& s = gStacks[(h + probe) & (kSlots - 1)];
        if (s.hash == h) { ++s.count; break; }
        if (s.hash == 0) {
            s.hash = h;
            s.count = 1;
            s.depth = n - skip;
            std::memcpy(s.frames, frames + skip, sizeof(void*) * static_cast<std::size_t>(s.depth));
            break;
        }
    }
    gTableLock.clear(std::memory_order_release);
    tInHook = false;
}

inline void Note() {
    // Relaxed is enough for a tally that no other data depends on.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (gRecording.load(std::memory_order_relaxed)) Record();
}

// These call the C allocator directly, not operator new, so a block is counted once. A realloc
// counts as one more allocation, whether or not the block moves.
void* CountedMalloc(std::size_t n) { Note(); return std::malloc(n); }
void* CountedCalloc(std::size_t n, std::size_t s) { Note(); return std::calloc(n, s); }
void* CountedRealloc(void* p, std::size_t n) { Note(); return std::realloc(p, n); }

// "function at file:line" for each address, inlined callers included, through addr2line.
std::map<void*, std::string> Describe(const std::vector<void*>& addresses) {
    // Grouped by module so that addr2line is started once for each, with offsets from the module's
    // load address.
    std::map<std::string, std::vector<std::pair<void*, std::uintptr_t>>> byModule;
    std::map<void*, std::string> out;
    for (void* a : addresses) {
        Dl_info info{};
        if (dladdr(a, &info) && info.dli_fname) {
            // A return address points after its call: look one byte back.
            byModule[info.dli_fname].emplace_back(a, reinterpret_cast<std::uintptr_t>(a) - 1 -
                                                         reinterpret_cast<std::uintptr_t>(info.dli_fbase));
        } else {
            out[a] = "?";
        }
    }
    for (auto& [module, list] : byModule) {
        // With -a each answer starts with its address, which is how the loop below tells a new
        // entry from the lines -i adds for inlined callers.
        std::string command = "addr2line -C -f -i -p -a -e '" + module + "'";
        char buf[32];
        for (auto& [a, offset] : list) {
            std::snprintf(buf, sizeof buf, " 0x%zx", static_cast<std::size_t>(offset));
            command += buf;
        }
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) continue;
        // Entries begun so far. Answers come in the order asked, so entry `at` belongs to list[at
        // - 1]; 0 means that there is nothing to flush yet.
        std::size_t at = 0;
        std::string current;
        char line[4096];
        auto flush = [&] {
            if (at > 0 && at <= list.size()) out[list[at - 1].first] = current;
        };
        while (std::fgets(line, sizeof line, p)) {
            std::string s = line;
            if (!s.empty() && s.back() == '\n') s.pop_back();
            if (s.rfind("0x", 0) == 0) {
                flush();
                ++at;
                // "0x1a2b: main at a.cpp:5" is kept as "main at a.cpp:5".
                const auto colon = s.find(": ");
                current = colon == std::string::npos ? s : s.substr(colon + 2);
            } else {
                current += "\n        " + s;
            }
        }
        flush();
        ::pclose(p);
        // An address without an answer gets its module's path. If popen failed, this is not
        // reached and the address is printed as "?".
        for (auto& [a, offset] : list)
            if (!out.count(a)) out[a] = module;
    }
    return out;
}

} // namespace

void* operator new(std::size_t n) {
    Note();
    // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, which does the counting, so an array is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    Note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// Every form of new above takes its block from malloc, so free is the match for all of them.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace cp::bench {

long long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void CountSdlAllocations() {
    static const bool done = [] {
        // Blocks SDL allocated before are freed with the same free: std::free on glibc.
        SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free);
        return true;
    }();
    (void)done;
}

void StartRecordingStacks() {
    if (StacksWanted() == 0) return;
    void* warm[2];
    backtrace(warm, 2); // its first call loads the unwinder, which allocates
    gRecording = true;
}

void StopRecordingStacks() { gRecording = false; }

void PrintRecordedStacks(const char* label) {
    const int wanted = StacksWanted();
    if (wanted == 0) return;
    // Pointers are sorted instead of the slots, which hold 24 frames each.
    std::vector<Stack*> used;
    long long total = 0;
    for (Stack& s : gStacks)
        if (s.hash) {
            used.push_back(&s);
            total += s.count;
        }
    std::sort(used.begin(), used.end(), [](const Stack* a, const Stack* b) { return a->count > b->count; });
    // Cut after the total was summed, so the heading's figure covers the stacks that are not
    // listed too.
    if (used.size() > static_cast<std::size_t>(wanted)) used.resize(static_cast<std::size_t>(wanted));
    std::vector<void*> addresses;
    for (const Stack* s : used) addresses.insert(addresses.end(), s->frames, s->frames + s->depth);
    // Stacks share many frames; sorting and removing duplicates has each address looked up once.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    const auto names = Describe(addresses);
    std::fprintf(stderr, "=== %s: %lld allocations recorded; the %zu most frequent stacks\n", label, total, used.size());
    for (const Stack* s : used) {
        std::fprintf(stderr, "--- %lld allocations\n", s->count);
        for (int i = 0; i < s->depth; ++i) {
            auto it = names.find(s->frames[i]);
            std::fprintf(stderr, "    %s\n", it == names.end() ? "?" : it->second.c_str());
        }
    }
    // Done last, as `used` points into the table until here.
    for (Stack& s : gStacks) s = Stack{};
}

} // namespace cp::bench
