// SDL's memory functions with large blocks mapped on their own: what SDL and its libraries
// expect of malloc, calloc, realloc and free, on both sides of the size where blocks move to
// their own mapping.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "backend/sdl/LargeBlocks.h"

namespace cp::sdl::test {
namespace {

// Allocates, resizes and frees blocks on both sides of kLargeBlockBytes, checking that their bytes
// survive and that IsLargeBlock tells the two kinds apart. kSmall lies below that size, the other
// two above it. Fill and Same compute the same pattern and have to change together.
constexpr std::size_t kSmall = 4096, kLarge = kLargeBlockBytes + 12345, kLarger = 3 * kLargeBlockBytes;

// As 7 is odd, the pattern runs through all 256 byte values before repeating, so bytes copied from
// a slightly wrong offset show up.
void Fill(void* p, std::size_t n) {
    auto* b = static_cast<unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 3);
}

bool Same(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] != static_cast<unsigned char>(i * 7 + 3)) return false;
    return true;
}

struct Resize {
    const char* name;
    std::size_t from, to;
};

class ResizedBlock : public ::testing::TestWithParam<Resize> {};

TEST_P(ResizedBlock, KeepsTheBytesBothSizesHave) {
    const Resize r = GetParam();
    void* p = LargeBlocksMalloc(r.from);
    ASSERT_NE(p, nullptr);
    Fill(p, r.from);
    void* q = LargeBlocksRealloc(p, r.to);
    ASSERT_NE(q, nullptr);
    // Bytes past the smaller size are either gone or not yet set, so they are not compared.
    EXPECT_TRUE(Same(q, std::min(r.from, r.to)));
    // The new size alone decides the kind, whatever the block was before; exactly kLargeBlockBytes
    // counts as large.
    EXPECT_EQ(IsLargeBlock(q), r.to >= kLargeBlockBytes);
    std::memset(q, 0xab, r.to); // the whole new size is writable
    LargeBlocksFree(q);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedBlock,
                         ::testing::Values(Resize{"small_to_small", kSmall, 2 * kSmall}, Resize{"small_to_large", kSmall, kLarge},
                                           Resize{"large_to_larger", kLarge, kLarger}, Resize{"large_to_less_but_large", kLarger, kLarge},
                                           Resize{"large_to_small", kLarge, kSmall}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LargeBlocks, LargeBlocksAreMappedOnTheirOwnAndCallocClearsThem) {
    void* large = LargeBlocksMalloc(kLarge);
    void* small = LargeBlocksMalloc(kSmall);
    EXPECT_TRUE(IsLargeBlock(large));
    EXPECT_FALSE(IsLargeBlock(small));
    // A large block starts at a multiple of kLargeBlockBytes, a stricter alignment than malloc
    // promises.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % kLargeBlockBytes, 0u);
    LargeBlocksFree(large);
    LargeBlocksFree(small);

    auto* zeroed = static_cast<unsigned char*>(LargeBlocksCalloc(kLarge / 8, 8));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(IsLargeBlock(zeroed));
    bool allZero = true;
    // Samples one byte in 997, an odd step that lands at changing offsets within the pages.
    for (std::size_t i = 0; i < kLarge; i += 997) allZero &= zeroed[i] == 0;
    EXPECT_TRUE(allZero);
    LargeBlocksFree(zeroed);
}

TEST(LargeBlocks, EdgeCallsBehaveAsTheCLibrary) {
    LargeBlocksFree(nullptr);
    void* fresh = LargeBlocksRealloc(nullptr, kLarge); // realloc of nothing allocates
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(IsLargeBlock(fresh));
    LargeBlocksFree(fresh);
    // The product does not fit and would wrap to SIZE_MAX - 3, so the call has to fail rather than
    // use the wrapped size.
    EXPECT_EQ(LargeBlocksCalloc(SIZE_MAX / 2, 4), nullptr); // overflowing count * size
}

} // namespace
} // namespace cp::sdl::test
