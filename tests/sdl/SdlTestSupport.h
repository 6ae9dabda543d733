#pragma once
// Shared by the SDL back end's tests: a runtime over the fixture content, built from a scene
// written inline, and colour checks for rendered pixels.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <SDL_pixels.h>

#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

namespace cp::sdl::test {

inline std::filesystem::path FixtureContent() { return std::filesystem::path(CHILLY_TEST_DIR) / "sdl" / "fixtures" / "content"; }
inline std::filesystem::path GameContent() { return std::filesystem::path(CHILLY_TEST_DIR) / ".." / "content"; }

// A runtime of `w` x `h` pixels running `sceneJson` (the "objects" array's contents), after
// one frame so that every component has started.
inline std::unique_ptr<Runtime> MakeScene(const std::string& objectsJson, int w = 1280, int h = 723,
                                          const std::filesystem::path& content = FixtureContent()) {
    static const bool registered = (RegisterPlatformComponents(), true);
    (void)registered;
    SetLogEcho(false);
    RuntimeConfig config;
    config.contentDir = content;
    config.screenWidth = w;
    config.screenHeight = h;
    auto rt = std::make_unique<Runtime>(config);
    const std::string text = R"({ "objects": [ { "name": "Main Camera", "position": [0, 0, -10],
        "components": [ { "type": "Camera", "backgroundColor": [1, 1, 1, 1] } ] } )" +
                             std::string(objectsJson.empty() ? "" : ", ") + objectsJson + "] }";
    SceneReadResult read = ParseScene(text, "inline scene");
    EXPECT_TRUE(read.data) << read.error;
    if (read.data) rt->ReplaceScene(*read.data, 0);
    rt->Frame(1.0 / 60, {});
    return rt;
}

// The top-left pixel (x right, y down) that shows world point `p`.
inline void WorldToPixel(Runtime& rt, Vec2 p, int& x, int& y) {
    const Vec3 s = rt.mainCamera()->WorldToScreenPoint({p.x, p.y, 0});
    x = static_cast<int>(std::floor(s.x));
    y = rt.screenHeight() - 1 - static_cast<int>(std::floor(s.y));
}

inline ::testing::AssertionResult ColourNear(SDL_Color got, SDL_Color want, int tolerance = 6) {
    auto off = [&](Uint8 a, Uint8 b) { return std::abs(int(a) - int(b)) > tolerance; };
    if (off(got.r, want.r) || off(got.g, want.g) || off(got.b, want.b))
        return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), want ("
                                             << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
    return ::testing::AssertionSuccess();
}

} // namespace cp::sdl::test
