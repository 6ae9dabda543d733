#pragma once
// Sprite rasters kept on disk between runs, so that a start does not rasterise the SVGs again.
// One file per raster: a small header, then the ARGB8888 pixels, read with one read. Each raster
// is kept once, in the form the start that made it drew (straight alpha for textures, or colour
// multiplied by alpha for the software compositor; the header says which): a start that draws
// the other way turns it into its own form as it loads it rather than rasterising it again.
// Named by the SVG text's hash and the pixel size; written to a temporary file and renamed
// into place. A damaged or unreadable entry counts as missing (it is made again and rewritten);
// a folder that cannot be written only means nothing is kept, with one warning. Entries unused
// for kMaxAgeDays are removed, and the oldest ones while the folder holds more than kMaxBytes.
// Safe to use from several threads at once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

struct SDL_Surface;

namespace cp::sdl {

class RasterDiskCache {
public:
    // `dir` empty: nothing is kept.
    explicit RasterDiskCache(std::filesystem::path dir = {}) : dir_(std::move(dir)) {}

    // The key of an SVG's text (a 64-bit content hash).
    static uint64_t Hash(std::string_view text);

    bool enabled() const { return !dir_.empty(); }
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path EntryPath(uint64_t key, int w, int h) const;

    // The stored raster (ARGB8888, the caller owns it) in the form asked for, or nullptr when
    // there is none or it is damaged.
    SDL_Surface* Load(uint64_t key, int w, int h, bool premultiplied = false);
    // Keeps an ARGB8888 raster, saying which form it is in; false when it could not be written.
    bool Store(uint64_t key, const SDL_Surface* surface, bool premultiplied = false);
    // The same for pictures whose size is known only once they are made (rendered texts, kept
    // straight): named by the key alone, their size read from the entry. An entry larger than
    // `maxSide` a side is refused (with a warning) as damaged: nothing the caller keeps is.
    SDL_Surface* LoadAnySize(uint64_t key, int maxSide) { return Load(key, 0, 0, false, maxSide); }
    bool StoreAnySize(uint64_t key, const SDL_Surface* surface) { return Store(key, surface, false, true); }
    // Whether no raster is kept at all (nothing kept here yet, or nowhere to keep them): a first
    // start, which makes every picture. Reads the folder's names only until the first entry.
    bool KeepsNothing() const;
    // Removes old entries, then the least recently used ones above `maxBytes`.
    void Prune(std::size_t maxBytes = kMaxBytes);

    // Warnings gathered since the last call (at most one per cache): log them on the main thread.
    std::string TakeWarning();

    int hits() const { return hits_; }
    int misses() const { return misses_; }
    int warnings() const { return warnings_; }

    static constexpr int kMaxAgeDays = 30;
    static constexpr std::size_t kMaxBytes = 256u << 20;

private:
    SDL_Surface* Load(uint64_t key, int w, int h, bool premultiplied, int maxSide);
    bool Store(uint64_t key, const SDL_Surface* surface, bool premultiplied, bool anySize);
    void Warn(const std::string& text);

    std::filesystem::path dir_;
    std::atomic<int> hits_{0}, misses_{0}, warnings_{0};
    std::atomic<bool> writeFailed_{false}, pruned_{false};
    std::atomic<uint64_t> tempCounter_{0};
    std::mutex warnMutex_;
    std::string pendingWarning_;
};

} // namespace cp::sdl
