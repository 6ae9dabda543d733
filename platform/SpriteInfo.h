#pragma once
// A sprite's size and nine-slice borders, read from its file without decoding any pixels,
// so that layout and colliders can be built with no renderer at all.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace cp {

// The largest sprite files read: our SVGs are tens of kilobytes (the rasteriser reads all of the
// file); a PNG of the largest size a sprite may have stays well below the other.
inline constexpr std::size_t kMaxSvgBytes = 4 << 20;
inline constexpr std::size_t kMaxPngBytes = 64 << 20;

// 100 SVG units (or PNG pixels) make one world unit.
inline constexpr float kSpriteUnitsPerWorldUnit = 100.f;

struct SpriteInfo {
    std::string path;            // resource path, e.g. "Mixing/water"
    std::filesystem::path file;  // the file found
    float widthUnits = 0, heightUnits = 0; // size in SVG units / pixels
    float borderLeft = 0, borderTop = 0, borderRight = 0, borderBottom = 0; // SVG units
    bool sliced() const { return borderLeft > 0 || borderTop > 0 || borderRight > 0 || borderBottom > 0; }
    float worldWidth() const { return widthUnits / kSpriteUnitsPerWorldUnit; }
    float worldHeight() const { return heightUnits / kSpriteUnitsPerWorldUnit; }
};

// Finds `<spritesDir>/<resourcePath>.svg` (else `.png`) and reads the root <svg> element's
// width/height (plain numbers or "px"; each missing one falls back to the viewBox, as the SVG
// loader does) and `data-slice="L T R B"`, or a PNG's IHDR size. On any problem returns
// std::nullopt and sets `error` to a message naming the file (or path) and what is wrong.
std::optional<SpriteInfo> ReadSpriteInfo(const std::filesystem::path& spritesDir, const std::string& resourcePath,
                                         std::string& error);

// Caches results by resource path; logs one warning per missing or broken sprite and returns
// nullptr for it. Pointers stay valid for the library's lifetime.
class SpriteLibrary {
public:
    explicit SpriteLibrary(std::filesystem::path spritesDir) : dir_(std::move(spritesDir)) {}
    const SpriteInfo* Find(const std::string& resourcePath);
    const std::filesystem::path& Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::map<std::string, std::optional<SpriteInfo>> cache_;
};

} // namespace cp
