// Any bytes as a sprite file (a PNG when they start like one, an SVG otherwise): its size, or a
// clear error.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/SpriteInfo.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = cp::fuzz::Folder() / "sprites";
    static const bool made = fs::create_directories(dir) || true;
    (void)made;
    const bool png = size >= 4 && std::memcmp(data, "\x89PNG", 4) == 0;
    fs::remove(dir / "s.svg");
    fs::remove(dir / "s.png");
    cp::fuzz::WriteFile(dir / (png ? "s.png" : "s.svg"), data, size);
    std::string error;
    if (auto info = cp::ReadSpriteInfo(dir, "s", error)) {
        if (!(info->widthUnits > 0) || !(info->heightUnits > 0) || !std::isfinite(info->widthUnits * info->heightUnits)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
