// The banner strip along the top of the view covers nothing a child needs: no button, no piece
// with a collider, and none of the pictures that tell the stages apart (the flavour badges of the
// filling machines, the final ribbon and the bars just made), wherever the camera stands.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/SpritePixels.h"
#include "platform/Ads.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

namespace fs = std::filesystem;

namespace cp {
namespace {

struct BannerScene {
    int scene;
    double play;                    // seconds played before looking (everything come in)
    std::vector<float> cameraX;     // where the camera stands while the banner is up
    std::vector<std::string> named; // pictures that matter beyond buttons and pieces
};

class BannerClear : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }

    // Whether a visible pixel of the sprite lies in the strip (canvas units, the camera at camX).
    bool UnderBanner(const SpriteRenderer& r, float camX) {
        if (r.drawColor().a <= 0) return false;
        const Vec2 c = LocalAdsSdk::kBannerCenter, h = LocalAdsSdk::kBannerSize * 0.5f;
        for (Vec3 w : pixels_.Of(r))
            if (std::abs(w.x - camX - c.x) < h.x && std::abs(w.y - c.y) < h.y) return true;
        return false;
    }

    test::SpritePixels pixels_;
};

TEST_F(BannerClear, NothingAChildNeedsLiesUnderTheBanner) {
    const std::vector<BannerScene> scenes = {
        {0, 4, {0}, {}},
        {1, 2, {0}, {}},
        {2, 4, {0}, {"Bar1"}},
        {4, 1, {0, 6.82f, 13.62f}, {"Machine1Badge", "Machine2Badge", "Machine3Badge"}},
        {5, 6, {0}, {}},
        {7, 2, {0}, {}},
        {8, 9, {13.46f}, {"Ribbon", "MadeBar1", "MadeBar2", "MadeBar3"}},
    };
    const Vec2 c = LocalAdsSdk::kBannerCenter, h = LocalAdsSdk::kBannerSize * 0.5f;
    for (const BannerScene& b : scenes) {
        SCOPED_TRACE("scene " + std::to_string(b.scene));
        test::TestRuntime t(fs::path(CHILLY_SOURCE_CONTENT));
        ASSERT_TRUE(t->LoadSceneNow(b.scene));
        t.Run(b.play);
        Runtime& rt = t.rt();
        for (float camX : b.cameraX) {
            rt.ForEachObject([&](SceneObject& o) {
                if (auto* button = o.GetComponent<Button>()) {
                    if (auto* image = o.GetComponent<Image>(); image && image->color.a > 0) {
                        const UiRect r = image->rect();
                        EXPECT_FALSE(std::abs(r.center.x - c.x) < r.half.x + h.x && std::abs(r.center.y - c.y) < r.half.y + h.y)
                            << "the button " << o.name() << " lies under the banner";
                    }
                    (void)button;
                }
                if (o.GetComponent<BoxCollider2D>())
                    if (auto* r = o.GetComponent<SpriteRenderer>())
                        EXPECT_FALSE(UnderBanner(*r, camX)) << "the piece " << o.name() << " lies under the banner, camera at " << camX;
            }, true);
            for (const std::string& name : b.named) {
                SceneObject* o = rt.Find(name);
                ASSERT_NE(o, nullptr) << name;
                auto* r = o->GetComponent<SpriteRenderer>();
                ASSERT_NE(r, nullptr) << name;
                EXPECT_FALSE(UnderBanner(*r, camX)) << name << " lies under the banner, camera at " << camX;
            }
        }
    }
}

} // namespace
} // namespace cp
