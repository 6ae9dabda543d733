// The window's first size on screens of every size: shrunk, its shape kept, to fit the usable
// area with room for a title bar; never grown.
#include <gtest/gtest.h>

#include "backend/sdl/WindowPlacement.h"

namespace cp::sdl {
namespace {

TEST(WindowPlacement, TheFirstSizeFitsTheUsableAreaInItsShape) {
    const struct { const char* name; int usableW, usableH, wantW, wantH; } cases[] = {
        {"a large screen: as asked", 1920, 1040, 1280, 723},
        {"an 800-px screen without a panel: room for the title bar already", 1280, 800, 1280, 723},
        {"an 800-px screen with a panel", 1280, 740, 1239, 700},
        {"a 720-px screen", 1280, 720, 1204, 680},
        {"a narrow screen: the width decides", 1024, 768, 1024, 578},
        {"unknown: as asked", 0, 0, 1280, 723},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 1280, h = 723;
        FitWithin(c.usableW, c.usableH, w, h);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        if (c.usableW > 0) {
            EXPECT_LE(w, c.usableW);
            EXPECT_LE(h + kTitleBarRoom, c.usableH);
            EXPECT_NEAR(static_cast<double>(w) / h, 85.0 / 48, 0.003);
        }
    }
}

} // namespace
} // namespace cp::sdl
