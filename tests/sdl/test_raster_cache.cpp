// The disk cache of rasterised sprites: what a start finds in its folder (nothing, a good entry,
// a damaged one, a folder that cannot be written) and what it then draws, keeps and reports.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "platform/SpriteInfo.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

// Each simulated start is a new RasterDiskCache over the same temporary folder, read through a new
// TextureCache or TextCache, so only the files carry over from one start to the next. The
// parameterised test takes reference pixels without a disk cache, puts the folder into a given
// state, then compares pixels, hits, misses and warnings, and starts once more to see what was
// kept. The tests after it reuse the helpers for the other pixel form and for texts, and the last
// one calls Prune directly. The log is shared by the whole process, so it has to be cleared
// between preparing a folder and counting warnings.
constexpr float kScale = 0.5f; // pixels per SVG unit

struct Folder {
    fs::path root;
    fs::path cache;
};

Folder TempFolder(const std::string& name) {
    Folder f;
    f.root = fs::temp_directory_path() / ("cp-raster-cache-" + name + "-" + cp::test::RunName());
    fs::remove_all(f.root);
    fs::create_directories(f.root);
    f.cache = f.root / "raster";
    return f;
}

SpriteInfo Sprite(const std::string& path) {
    std::string error;
    auto info = ReadSpriteInfo(FixtureContent() / "sprites", path, error);
    EXPECT_TRUE(info) << error;
    // A sprite that cannot be read is recorded as a failure above, and an empty SpriteInfo lets
    // the caller go on without dereferencing an empty optional.
    return info ? *info : SpriteInfo{};
}

// The raster's pixels as drawn by a cache over `dir` (none when empty), in the form asked for.
std::vector<Uint32> Pixels(const SpriteInfo& sprite, const fs::path& dir, bool premultiplied, RasterDiskCache** diskOut = nullptr,
                           std::shared_ptr<RasterDiskCache>* keep = nullptr) {
    auto disk = dir.empty() ? nullptr : std::make_shared<RasterDiskCache>(dir);
    TextureCache cache(nullptr, disk);
    cache.SetPremultipliedFirst(premultiplied);
    SpriteRaster* raster = cache.Get(sprite, kScale);
    // The early returns give an empty vector and leave diskOut and keep untouched, so callers
    // check for both before trusting a comparison.
    if (!raster) return {};
    const SDL_Surface* s = premultiplied ? cache.Premultiplied(*raster) : raster->surface;
    if (!s) return {};
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y) {
        // The pitch counts bytes and may be more than four per pixel of width, so each row is
        // found through a byte pointer and copied without its padding.
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    // The local shared pointer ends with this function, so the raw pointer in diskOut stays valid
    // only while the caller holds the one in keep.
    if (keep) *keep = disk;
    if (diskOut) *diskOut = disk.get();
    return out;
}

std::vector<fs::path> Entries(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With an error code, a missing folder or a plain file in its place gives an empty list
    // instead of an exception.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".argb") files.push_back(e.path());
    return files;
}

// What the folder holds before the start under test.
void FillByOneStart(const Folder& f, bool premultiplied) { Pixels(Sprite("halves"), f.cache, premultiplied); }
void Truncate(const Folder& f, bool premultiplied) {
    FillByOneStart(f, premultiplied);
    for (const auto& e : Entries(f.cache)) fs::resize_file(e, fs::file_size(e) / 2);
}
void ScribbleOverPixels(const Folder& f, bool premultiplied) {
    FillByOneStart(f, premultiplied);
    for (const auto& e : Entries(f.cache)) {
        std::fstream io(e, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(static_cast<std::streamoff>(fs::file_size(e) / 2));
        io.write("scribble", 8);
    }
}
void FolderIsAFile(const Folder& f, bool) { std::ofstream(f.cache) << "not a folder"; }
// In place of the entry, something that reading would wait on for ever.
void EntryIsANamedPipe(const Folder& f, bool premultiplied) {
    FillByOneStart(f, premultiplied);
    for (const auto& e : Entries(f.cache)) {
        fs::remove(e);
        ASSERT_EQ(::mkfifo(e.c_str(), 0600), 0);
    }
}
void EntryIsALinkToADevice(const Folder& f, bool premultiplied) {
    FillByOneStart(f, premultiplied);
    for (const auto& e : Entries(f.cache)) {
        fs::remove(e);
        fs::create_symlink("/dev/zero", e);
    }
}

struct Case {
    const char* name;
    std::function<void(const Folder&, bool)> before;
    // These count only the start under test: the start that fills the folder has its own counters,
    // and its log lines are cleared.
    int hits, misses, warnings;
    bool keptAfter; // a later start finds a good entry
};

const Case kCases[] = {
    {"EmptyFolderIsAMissAndKeepsTheRaster", [](const Folder&, bool) {}, 0, 1, 0, true},
    {"KeptRasterIsAHit", FillByOneStart, 1, 0, 0, true},
    {"TruncatedEntryIsMadeAgainWithOneWarning", Truncate, 0, 1, 1, true},
    {"ScribbledEntryIsMadeAgainWithOneWarning", ScribbleOverPixels, 0, 1, 1, true},
    {"UnwritableFolderDrawsAnywayWithOneWarning", FolderIsAFile, 0, 1, 1, false},
    {"NamedPipeEntryIsRefusedAtOnceAndReplaced", EntryIsANamedPipe, 0, 1, 1, true},
    {"EntryLinkedToADeviceIsRefusedAndReplaced", EntryIsALinkToADevice, 0, 1, 1, true},
};

class RasterCache : public ::testing::TestWithParam<std::tuple<Case, bool>> {};

TEST_P(RasterCache, DrawsTheSamePixelsAsWithoutIt) {
    const auto& [c, premultiplied] = GetParam();
    SetLogEcho(false);
    const Folder f = TempFolder(std::string(c.name) + (premultiplied ? "-p" : "-s"));
    const SpriteInfo sprite = Sprite("halves");
    const std::vector<Uint32> want = Pixels(sprite, {}, premultiplied);
    // Pixels returns nothing on failure, so without this two failed draws would compare as equal.
    ASSERT_FALSE(want.empty());
    c.before(f, premultiplied);

    ClearLog();
    std::shared_ptr<RasterDiskCache> disk;
    RasterDiskCache* d = nullptr;
    EXPECT_EQ(Pixels(sprite, f.cache, premultiplied, &d, &disk), want);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->hits(), c.hits);
    EXPECT_EQ(d->misses(), c.misses);
    // Each matching line adds 1. The text is checked too, so warnings about other things do not
    // count.
    int warnings = 0;
    for (const auto& line : LogLines()) warnings += line.level == LogLevel::Warning && line.text.find("raster cache") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings);
    // A second sprite in the same start adds no warning.
    TextureCache more(nullptr, disk);
    more.SetPremultipliedFirst(premultiplied);
    more.Get(Sprite("frame"), kScale);
    // The log has not been cleared since the first count, so this is a running total: a truncated
    // entry gave 1 and it must still be 1.
    int after = 0;
    for (const auto& line : LogLines()) after += line.level == LogLevel::Warning && line.text.find("raster cache") != std::string::npos;
    EXPECT_EQ(after, c.warnings);

    // A new disk cache starts its counters at zero, so a hit here can only come from a file the
    // previous start left.
    RasterDiskCache* next = nullptr;
    std::shared_ptr<RasterDiskCache> keepNext;
    EXPECT_EQ(Pixels(sprite, f.cache, premultiplied, &next, &keepNext), want);
    EXPECT_EQ(next->hits(), c.keptAfter ? 1 : 0);
    fs::remove_all(f.root);
}

// Five cases in two pixel forms make ten tests.
INSTANTIATE_TEST_SUITE_P(Starts, RasterCache, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // case names must have no spaces.
                             return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Premultiplied" : "Straight");
                         });

// A start that draws the other way (textures after the compositor, or the other way round)
// reads the one entry the first start kept rather than rasterising again, and draws the same.
TEST(RasterCacheForms, AStartInTheOtherFormReadsTheOneEntry) {
    SetLogEcho(false);
    const SpriteInfo sprite = Sprite("halves");
    const std::vector<Uint32> straight = Pixels(sprite, {}, false), premultiplied = Pixels(sprite, {}, true);
    ASSERT_FALSE(straight.empty());
    // The straight pixels as the compositor takes them.
    auto premultiply = [](std::vector<Uint32> v) {
        // The pixels are wrapped as a single row, 4 bytes each, without copying, so premultiplying
        // changes v itself. Freeing the surface leaves v's memory alone.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(v.data(), static_cast<int>(v.size()), 1, 32, static_cast<int>(v.size() * 4),
                                                            SDL_PIXELFORMAT_ARGB8888);
        PremultiplyInPlace(s);
        SDL_FreeSurface(s);
        return v;
    };
    // The comparisons in the loop rely on this helper, so it is first shown to give the
    // compositor's own pixels.
    ASSERT_EQ(premultiply(straight), premultiplied);
    for (const bool firstPremultiplied : {false, true}) {
        SCOPED_TRACE(firstPremultiplied ? "compositor first" : "textures first");
        const Folder f = TempFolder(firstPremultiplied ? "forms-p" : "forms-s");
        FillByOneStart(f, firstPremultiplied);
        ASSERT_EQ(Entries(f.cache).size(), 1u);
        RasterDiskCache* d = nullptr;
        std::shared_ptr<RasterDiskCache> keep;
        // The form is the opposite of the one that filled the folder: after a premultiplied start
        // these pixels are straight, and are premultiplied before being compared.
        const std::vector<Uint32> later = Pixels(sprite, f.cache, !firstPremultiplied, &d, &keep);
        EXPECT_EQ(d->hits(), 1);
        EXPECT_EQ(d->misses(), 0);
        // Straight colour from premultiplied loses nothing that shows once it is blended.
        EXPECT_EQ(firstPremultiplied ? premultiply(later) : later, premultiplied);
        EXPECT_EQ(Entries(f.cache).size(), 1u);
        fs::remove_all(f.root);
    }
}

// Texts: rendered once, then loaded by later starts (same pixels); a damaged entry is rendered
// again; a text laid out otherwise is another entry.
std::vector<Uint32> TextPixels(const TextRequest& request, const std::shared_ptr<RasterDiskCache>& disk) {
    TextCache texts(nullptr, disk);
    texts.SetTexturesWanted(false);
    const TextTexture t = texts.Get(request);
    std::vector<Uint32> out;
    // A text without a surface gives an empty vector, which the test's first assertion catches.
    if (!t.premultiplied) return out;
    for (int y = 0; y < t.height; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(t.premultiplied->pixels) + y * t.premultiplied->pitch);
        out.insert(out.end(), row, row + t.width);
    }
    return out;
}

TEST(TextCacheOnDisk, LaterStartsLoadWhatTheFirstRendered) {
    SetLogEcho(false);
    const Folder f = TempFolder("texts");
    const TextRequest play{"Play", 40, true, 0, TextAlign::Center};
    const std::vector<Uint32> want = TextPixels(play, nullptr);
    ASSERT_FALSE(want.empty()) << "no font (install fonts-quicksand)";

    auto first = std::make_shared<RasterDiskCache>(f.cache);
    EXPECT_EQ(TextPixels(play, first), want);
    EXPECT_EQ(first->misses(), 1);
    ASSERT_EQ(Entries(f.cache).size(), 1u);
    auto later = std::make_shared<RasterDiskCache>(f.cache);
    EXPECT_EQ(TextPixels(play, later), want);
    EXPECT_EQ(later->hits(), 1);

    // Cuts the one good entry in half, so the next start must match the pixels without counting a
    // hit.
    for (const auto& e : Entries(f.cache)) fs::resize_file(e, fs::file_size(e) / 2);
    auto damaged = std::make_shared<RasterDiskCache>(f.cache);
    EXPECT_EQ(TextPixels(play, damaged), want);
    EXPECT_EQ(damaged->hits(), 0);

    TextRequest wider = play;
    wider.lineHeightPx = 48;
    auto other = std::make_shared<RasterDiskCache>(f.cache);
    EXPECT_NE(TextPixels(wider, other), want);
    EXPECT_EQ(other->hits(), 0);
    // Only the changed line height added a file; rendering the damaged text again did not.
    EXPECT_EQ(Entries(f.cache).size(), 2u);
    fs::remove_all(f.root);
}

// A text entry is outside input like any file: one planted with a well-formed header, a right
// checksum and a size the game never keeps (here just over the largest side kept) is refused
// without reading its pixels, said once, and the text is made and kept again. A named pipe in
// its place is refused the same way, at once.
TEST(TextCacheOnDisk, EntriesLargerThanAnyKeptTextOrNotFilesAreMadeAgain) {
    SetLogEcho(false);
    const Folder f = TempFolder("planted-texts");
    const TextRequest play{"Play", 40, true, 0, TextAlign::Center};
    const std::vector<Uint32> want = TextPixels(play, nullptr);
    ASSERT_FALSE(want.empty()) << "no font (install fonts-quicksand)";
    ASSERT_EQ(TextPixels(play, std::make_shared<RasterDiskCache>(f.cache)), want);
    ASSERT_EQ(Entries(f.cache).size(), 1u);
    const fs::path entry = Entries(f.cache).front();
    const uint64_t key = std::stoull(entry.filename().string().substr(0, 16), nullptr, 16);
    const auto keptSize = fs::file_size(entry);

    struct Plant {
        const char* name;
        std::function<void()> plant;
    };
    const Plant plants[] = {
        {"wider than any kept text",
         [&] {
             SDL_Surface* wide = NewArgbSurface(4097, 2);
             ASSERT_TRUE(wide);
             ASSERT_TRUE(RasterDiskCache(f.cache).StoreAnySize(key, wide));
             SDL_FreeSurface(wide);
         }},
        {"a named pipe",
         [&] {
             fs::remove(entry);
             ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
         }},
    };
    for (const Plant& p : plants) {
        p.plant();
        ClearLog();
        auto disk = std::make_shared<RasterDiskCache>(f.cache);
        EXPECT_EQ(TextPixels(play, disk), want) << p.name;
        EXPECT_EQ(disk->hits(), 0) << p.name;
        EXPECT_EQ(disk->warnings(), 1) << p.name;
        int lines = 0;
        for (const auto& line : LogLines()) lines += line.text.find(entry.filename().string()) != std::string::npos;
        EXPECT_EQ(lines, 1) << p.name << ": one line names the entry";
        EXPECT_TRUE(fs::is_regular_file(entry)) << p.name;
        EXPECT_EQ(fs::file_size(entry), keptSize) << p.name << ": kept again as made";
    }
    fs::remove_all(f.root);
}

TEST(RasterCachePrune, KeepsTheFolderUnderItsCapLeastRecentlyUsedFirst) {
    const Folder f = TempFolder("prune");
    RasterDiskCache disk(f.cache);
    SDL_Surface* s = NewArgbSurface(16, 16);
    ASSERT_TRUE(s);
    std::memset(s->pixels, 0x7f, static_cast<std::size_t>(s->pitch) * s->h);
    const auto now = fs::file_time_type::clock::now();
    for (uint64_t key = 1; key <= 3; ++key) {
        ASSERT_TRUE(disk.Store(key, s));
        // Times are set by hand because files stored in quick succession could share one. Keys 1,
        // 2 and 3 become 3, 2 and 1 days old.
        fs::last_write_time(disk.EntryPath(key, 16, 16), now - std::chrono::hours(24 * (4 - key))); // key 1 oldest
    }
    // An entry unused for longer than the age limit goes whatever the size.
    fs::last_write_time(disk.EntryPath(3, 16, 16), now - std::chrono::hours(24 * (RasterDiskCache::kMaxAgeDays + 1)));
    // Measured before pruning, which removes this file. Taking the size on disk makes the cap
    // exactly one entry, whatever is stored besides pixels.
    const std::size_t one = fs::file_size(disk.EntryPath(1, 16, 16));
    // Key 3 goes for its age. Keys 1 and 2 then still exceed the cap, and key 1, at 3 days against
    // 2, goes first.
    disk.Prune(one); // room for one entry
    EXPECT_FALSE(fs::exists(disk.EntryPath(1, 16, 16)));
    EXPECT_TRUE(fs::exists(disk.EntryPath(2, 16, 16)));
    EXPECT_FALSE(fs::exists(disk.EntryPath(3, 16, 16)));
    SDL_FreeSurface(s);
    fs::remove_all(f.root);
}

// What tells a first start (which makes its first frame's large pictures soft) from a later one:
// no folder, an empty one or one with only the graphics note keep nothing; one entry is enough.
TEST(RasterCacheFirstStart, KeepsNothingUntilAnEntryIsThere) {
    const Folder f = TempFolder("first");
    EXPECT_TRUE(RasterDiskCache().KeepsNothing()) << "nowhere to keep them";
    RasterDiskCache disk(f.cache);
    EXPECT_TRUE(disk.KeepsNothing()) << "no folder yet";
    fs::create_directories(f.cache);
    std::ofstream(f.cache / "graphics") << "x11\ncpu-opengl\n\n";
    EXPECT_TRUE(disk.KeepsNothing()) << "the graphics note is no raster";
    SDL_Surface* s = NewArgbSurface(4, 4);
    ASSERT_TRUE(s);
    ASSERT_TRUE(disk.Store(7, s));
    EXPECT_FALSE(disk.KeepsNothing());
    SDL_FreeSurface(s);
    fs::remove_all(f.root);
}

} // namespace
} // namespace cp::sdl::test
