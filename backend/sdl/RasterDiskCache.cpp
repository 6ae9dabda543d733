/*
 * Keeps rasters as files in one folder, each a fixed header followed by its pixels. Store writes a
 * file beside its final name and renames it into place, and the first one that succeeds goes on to
 * Prune the folder. Load works out the same name, holds the file's length, header and checksum
 * against what was asked, and converts the alpha form at the end if it differs. File times carry
 * the record of use: Load moves them forward and Prune reads them. Threads share the counters and
 * flags as atomics, and the pending warning under a mutex.
 */
#include "backend/sdl/RasterDiskCache.h"

#include <SDL.h>

#include "backend/sdl/PixelKernels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cp::sdl {
namespace {

constexpr char kMagic[4] = {'C', 'P', 'R', '1'};
constexpr const char* kSuffix = ".argb";
// Bounds the size arithmetic in Load: 16384 x 16384 x 4 is 2^30 bytes, which still fits a 32-bit
// size_t.
constexpr int kMaxSide = 16384;
// A used entry's time is brought forward at most once a day (most starts then write nothing).
constexpr time_t kTouchAfterSeconds = 24 * 3600;

// Written to disk as it lies in memory, so changing the order or width of a field makes the
// entries already kept unreadable.
struct Header {
    char magic[4];
    uint32_t w, h, form; // form: kStraight or kPremultiplied
    uint64_t check;
};
// These values are stored in the entries: renumbering them would make old pixels be taken for the
// other form.
constexpr uint32_t kStraight = 0, kPremultiplied = 1;
// 4 + 3 x 4 + 8 = 24: no padding, so no stray bytes reach the file and the pixels start at offset
// 24.
static_assert(sizeof(Header) == 24);

// A fast checksum of the pixels (eight bytes a step): catches truncation and garbage.
uint64_t Check(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    // Two mixes run side by side: h depends on the order of the words, a is their plain sum. The
    // length goes into the seed.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes, a = 0;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        a += v;
        h = (h ^ v) * 0x100000001b3ull;
    }
    // What is left after the eight-byte steps: a 3 x 1 raster has 12 bytes, one step and then four
    // single bytes.
    for (; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h ^ (a * 0xff51afd7ed558ccdull);
}

// write may take fewer bytes than it was given, so this goes on from where it stopped. An
// interrupted call is tried again; any other error, or no progress, fails.
bool WriteAll(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// The result is part of the file names, so changing this leaves the kept entries unfound until
// Prune removes them.
uint64_t RasterDiskCache::Hash(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h ^ (static_cast<uint64_t>(text.size()) << 40);
}

// Key 0x1f at 64 x 32 gives "000000000000001f-64x32.argb". Entries of any size are named with 0x0,
// which no sized raster can have.
std::filesystem::path RasterDiskCache::EntryPath(uint64_t key, int w, int h) const {
    char name[64];
    std::snprintf(name, sizeof name, "%016llx-%dx%d%s", static_cast<unsigned long long>(key), w, h, kSuffix);
    return dir_ / name;
}

void RasterDiskCache::Warn(const std::string& text) {
    std::lock_guard<std::mutex> lock(warnMutex_);
    // Later warnings are counted but their text is dropped; the count is not reset, so taking the
    // warning does not make room for another.
    if (warnings_++ == 0) pendingWarning_ = "sprite raster cache: " + text;
}

std::string RasterDiskCache::TakeWarning() {
    std::lock_guard<std::mutex> lock(warnMutex_);
    return std::exchange(pendingWarning_, std::string());
}

SDL_Surface* RasterDiskCache::Load(uint64_t key, int w, int h, bool premultiplied) { return Load(key, w, h, premultiplied, kMaxSide); }

SDL_Surface* RasterDiskCache::Load(uint64_t key, int w, int h, bool premultiplied, int maxSide) {
    // Both sides zero ask for any size; a single zero is refused below, without counting as a
    // miss.
    const bool anySize = w == 0 && h == 0;
    if (!enabled() || (!anySize && (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide))) return nullptr;
    const std::string file = EntryPath(key, w, h).string();
    // Never blocks: a named pipe or a device planted in the folder is refused, and replaced when
    // the raster is kept again.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ++misses_;
        return nullptr;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        ++misses_;
        Warn("entry " + file + " is not a regular file: ignored (made again)");
        return nullptr;
    }
    if (anySize) { // the size the entry says, checked like the rest below
        Header peek{};
        const int side = std::min(maxSide, kMaxSide);
        // pread leaves the file position at the start, so the readv below still begins with the
        // header.
        if (::pread(fd, &peek, sizeof peek, 0) == static_cast<ssize_t>(sizeof peek) && peek.w > 0 && peek.h > 0 &&
            peek.w <= static_cast<uint32_t>(side) && peek.h <= static_cast<uint32_t>(side)) {
            w = static_cast<int>(peek.w);
            h = static_cast<int>(peek.h);
        } else {
            w = h = 1; // damaged, or larger than anything kept here: the size check below fails
        }
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    SDL_Surface* s = nullptr;
    // Checked before the surface is made, so a wrong length costs no allocation. For 64 x 32 the
    // file must have 24 + 8192 = 8216 bytes.
    bool ok = static_cast<std::size_t>(st.st_size) == sizeof(Header) + bytes;
    if (ok) s = NewArgbSurface(w, h);
    Header head{};
    if (s) {
        // Header and pixels come in one call, straight into the surface, which relies on its rows
        // lying without gaps. A short read counts as damage.
        iovec parts[2] = {{&head, sizeof head}, {s->pixels, bytes}};
        const ssize_t n = ::readv(fd, parts, 2);
        ok = n == static_cast<ssize_t>(sizeof head + bytes) && std::memcmp(head.magic, kMagic, 4) == 0 &&
             head.w == static_cast<uint32_t>(w) && head.h == static_cast<uint32_t>(h) && (head.form == kStraight || head.form == kPremultiplied) &&
             head.check == Check(s->pixels, bytes);
    }
    ::close(fd);
    if (!ok || !s) {
        if (s) SDL_FreeSurface(s);
        ++misses_;
        Warn("damaged entry " + file + " ignored (made again)");
        return nullptr;
    }
    ++hits_;
    // Kept in the other form: turned into the one asked for, in place.
    if (premultiplied && head.form == kStraight) PremultiplyInPlace(s);
    else if (!premultiplied && head.form == kPremultiplied)
        for (int y = 0; y < h; ++y) ToStraight(reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch), w);
    // Prune takes the modification time as the last use, so without this an entry drawn daily
    // would still age out.
    if (time(nullptr) - st.st_mtime > kTouchAfterSeconds) ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    return s;
}

bool RasterDiskCache::Store(uint64_t key, const SDL_Surface* surface, bool premultiplied) { return Store(key, surface, premultiplied, false); }

bool RasterDiskCache::Store(uint64_t key, const SDL_Surface* surface, bool premultiplied, bool anySize) {
    // One failed write stops all further tries by this cache object.
    if (!enabled() || writeFailed_ || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    const int w = surface->w, h = surface->h;
    const std::filesystem::path final = anySize ? EntryPath(key, 0, 0) : EntryPath(key, w, h);
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    // The process id keeps two running programs apart, the counter two threads. The name does not
    // end in the suffix, so a half-written file is not taken for an entry.
    const std::string temp = final.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter_++);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (!writeFailed_.exchange(true)) Warn("cannot write in " + dir_.string() + ": " + std::strerror(errno) + " (sprites are rasterised at every start)");
        return false;
    }
    const std::size_t row = static_cast<std::size_t>(w) * 4, bytes = row * h;
    std::vector<unsigned char> packed;
    const void* pixels = surface->pixels;
    // Rows with padding are packed first, since the file holds none: at width 3 and pitch 16, 12
    // bytes of each row are kept.
    if (static_cast<std::size_t>(surface->pitch) != row) {
        packed.resize(bytes);
        for (int y = 0; y < h; ++y) std::memcpy(packed.data() + y * row, static_cast<const char*>(surface->pixels) + y * surface->pitch, row);
        pixels = packed.data();
    }
    Header head{};
    std::memcpy(head.magic, kMagic, 4);
    head.w = static_cast<uint32_t>(w);
    head.h = static_cast<uint32_t>(h);
    head.form = premultiplied ? kPremultiplied : kStraight;
    head.check = Check(pixels, bytes);
    bool ok = WriteAll(fd, &head, sizeof head) && WriteAll(fd, pixels, bytes);
    // close stands first so that it runs even after a failed write; it can itself report a write
    // error.
    ok = ::close(fd) == 0 && ok;
    // The rename replaces an older entry in one step: a reader opens either the old file or the
    // complete new one.
    if (ok) ok = ::rename(temp.c_str(), final.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        if (!writeFailed_.exchange(true)) Warn("cannot write " + final.string() + ": " + std::strerror(errno));
        return false;
    }
    // Once a run, when something new was kept: the folder never grows without bound.
    if (!pruned_.exchange(true)) Prune();
    return true;
}

bool RasterDiskCache::KeepsNothing() const {
    if (!enabled()) return true;
    std::error_code ec;
    // A folder that is missing or cannot be read ends the loop at once and counts as keeping
    // nothing.
    for (auto it = std::filesystem::directory_iterator(dir_, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (const std::string name = it->path().filename().string(); name.ends_with(kSuffix)) return false;
    return true;
}

void RasterDiskCache::Prune(std::size_t maxBytes) {
    if (!enabled()) return;
    struct Item {
        time_t used;
        std::size_t bytes;
        std::filesystem::path file;
    };
    std::vector<Item> items;
    std::size_t total = 0;
    const time_t now = time(nullptr), oldest = now - static_cast<time_t>(kMaxAgeDays) * 24 * 3600;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir_, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool entry = name.size() > 5 && name.ends_with(kSuffix);
        const bool temp = name.find(".tmp") != std::string::npos;
        if (!entry && !temp) continue;
        struct stat st{};
        if (::stat(it->path().c_str(), &st) != 0) continue;
        // Old entries, and temporary files left by a run that stopped half-way (an hour old).
        if (st.st_mtime < oldest || (temp && st.st_mtime < now - 3600)) {
            std::filesystem::remove(it->path(), ec);
            // The loop stops on a set error code, so a failed removal must not leave one behind.
            ec.clear();
            continue;
        }
        // A young temporary file may still be being written by another run: it is neither removed
        // nor counted.
        if (!entry) continue;
        items.push_back({st.st_mtime, static_cast<std::size_t>(st.st_size), it->path()});
        total += static_cast<std::size_t>(st.st_size);
    }
    if (total <= maxBytes) return;
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.used < b.used; });
    // Oldest first until the rest fits: with 300 MB kept, a limit of 256 and oldest entries of 30
    // and 20, both go and 250 stay.
    for (const Item& i : items) {
        if (total <= maxBytes) break;
        std::filesystem::remove(i.file, ec);
        total -= i.bytes;
    }
}

} // namespace cp::sdl
