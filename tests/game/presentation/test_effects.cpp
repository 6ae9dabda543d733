// The decorative effects: each motion's range and rhythm, and the cases where a wrong start
// value or a missing piece would show on screen.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/Done_BGScroller.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/presentation/effects/ReadyEffect.h"
#include "game/presentation/effects/RotateAxix.h"
#include "game/presentation/effects/bgScrollling.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Tween.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

void ExpectVec(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Signed z angle in (-180, 180].
float SignedZ(SceneObject& o) {
    // 355 degrees becomes -5, so a swing about zero gives a lowest and a highest value that can be
    // compared directly.
    float z = o.transform().eulerAngles().z;
    return z > 180 ? z - 360 : z;
}

// 64 frames a second: frame times add up exactly, so waits land on whole seconds.
struct EffectTest : ::testing::Test {
    // 1/64 is a power of two and has an exact binary form, so 32 frames make exactly 0.5 s with no
    // rounding to push a wait into the next frame.
    test::TestRuntime t{test::FixtureContent(), 64};
    // Places the object before the caller adds a component, so an effect that takes its start pose
    // from the object finds the intended one.
    SceneObject* Make(const std::string& name, Vec3 pos = {}) {
        SceneObject* o = t->CreateObject(name);
        o->transform().SetPosition(pos);
        return o;
    }
};

TEST_F(EffectTest, ButtonEffectJumpsToPlusFiveThenSwingsBetweenPlusAndMinusFive) {
    SceneObject* button = Make("PlayBtn");
    button->AddComponent<ButtonEffect>();
    t.Frames(1);
    EXPECT_NEAR(SignedZ(*button), 5, 0.5f);
    float lo = 180, hi = -180;
    for (int i = 0; i < 128; ++i) { // two seconds: about nine swings
        t.Frames(1);
        lo = std::min(lo, SignedZ(*button));
        hi = std::max(hi, SignedZ(*button));
    }
    // The angle is sampled once a frame and can miss the exact turning point, hence the wide
    // tolerance here. The two checks below are tight because a swing must not go past 5 degrees.
    EXPECT_NEAR(lo, -5, 0.6f);
    EXPECT_NEAR(hi, 5, 0.6f);
    EXPECT_LT(hi, 5.01f);
    EXPECT_GT(lo, -5.01f);
}

TEST_F(EffectTest, DownArrowBobsDownToTheSceneFloorAndBack) {
    SceneObject* arrow = Make("Arrow", {1, 2, 3});
    arrow->AddComponent<DownArrowEffect>();
    t.Frames(1); // starts; the tween reads its start at the next step
    t.Run(0.5);
    // Half a second is the bottom of the bob: y is down by 0.2, from 2 to 1.8, and z has gone from
    // 3 to 0. The second half brings both back.
    ExpectVec(arrow->transform().position(), {1, 1.8f, 0});
    t.Run(0.5);
    ExpectVec(arrow->transform().position(), {1, 2, 3});
}

TEST_F(EffectTest, ADownBobReplacesARunningSidewaysBob) {
    SceneObject* arrow = Make("Arrow", {0, 0, 0});
    arrow->AddComponent<LeftArrowEffect>();
    t.Run(0.25);
    arrow->RemoveComponent<LeftArrowEffect>();
    arrow->transform().SetPosition({4, 1, 0}); // moved on to the next hint, as the stages do
    arrow->AddComponent<DownArrowEffect>();
    t.Frames(1);
    t.Run(0.5);
    // A count of one shows that the sideways tween has ended. Left running beside the new one, it
    // would go on pulling x away from 4.
    EXPECT_EQ(t->tweens().CountFor(*arrow), 1u);
    Vec3 p = arrow->transform().position();
    EXPECT_NEAR(p.y, 0.8f, 1e-3f);
    EXPECT_NEAR(p.x, 4.0f, 0.25f); // no longer pulled towards the old sideways target
}

TEST_F(EffectTest, BackgroundTileSlidesLeftAndJumpsBackEachTile) {
    SceneObject* tile = Make("Tile", {0, 1, 5});
    auto* scroller = tile->AddComponent<Done_BGScroller>();
    scroller->scrollSpeed = 2;
    scroller->tileSizeZ = 10;
    struct At { double time; float x; };
    // The shift is time times speed, wrapped at the tile size: 2.5 s gives 5, 5 s gives 10 and
    // wraps to 0, and 6 s gives 12 and wraps to 2. It is taken off the starting x of 0. The times
    // count from the start of the run, so they must ascend.
    for (At at : {At{1, -2}, At{2.5, -5}, At{5, 0}, At{6, -2}}) {
        // Runs just the frames still missing: from 1 s to 2.5 s that is 1.5 * 64 = 96.
        t.Frames(static_cast<int>(std::lround((at.time - t->time()) * 64)));
        ASSERT_DOUBLE_EQ(t->time(), at.time);
        ExpectVec(tile->transform().position(), {at.x, 1, 5});
    }
}

TEST_F(EffectTest, BackgroundTileWithoutATileSizeStaysAndSaysSo) {
    SceneObject* tile = Make("Tile", {3, 1, 5});
    // The tile size is left at its default while a speed is set, so a shift would show if the
    // effect still moved the tile.
    tile->AddComponent<Done_BGScroller>()->scrollSpeed = 2;
    t.Run(1);
    ExpectVec(tile->transform().position(), {3, 1, 5});
    EXPECT_TRUE(LogContains("\"Tile\" has no tile size"));
}

TEST_F(EffectTest, ReadyEffectKeepsItsSceneColourThenFlashesEveryFifthOfASecond) {
    SceneObject* sign = Make("Ready");
    auto* sprite = sign->AddComponent<SpriteRenderer>();
    // Half transparent differs from both flash values, 1 and 0, so the first sample can tell an
    // untouched colour from a flash.
    sprite->color = {1, 1, 1, 0.5f};
    sign->AddComponent<ReadyEffect>();
    t.Frames(1);
    // Counting from frame 1, waits of 12.8 frames end in frames 14, 27, 40 and 53. The samples at
    // 16, 28, 41 and 54 come shortly after those changes, and the one at 8 comes before the first.
    struct At { int frame; float alpha; };
    // 0.2 s is 12.8 frames: each change lands on the first frame at or after it.
    for (At at : {At{8, 0.5f}, At{16, 1}, At{28, 0}, At{41, 1}, At{54, 0}}) {
        t.Frames(at.frame - static_cast<int>(t->frameCount()));
        EXPECT_FLOAT_EQ(sprite->color.a, at.alpha) << "frame " << at.frame;
    }
}

TEST_F(EffectTest, ScrollingTextureIsPutBackWhenDisabled) {
    t.Scene(R"({ "objects": [
      { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
      { "name": "Sky", "components": [ { "type": "SpriteRenderer", "sprite": "Fixture/box", "material": "Sky" },
                                        { "type": "bgScrollling", "speed": 0.25 } ] },
      { "name": "Cloud", "components": [ { "type": "SpriteRenderer", "sprite": "Fixture/box", "material": "Sky" } ] },
      { "name": "collision", "components": [ { "type": "ParticleSystem", "loop": true } ] } ] })");
    auto sky = t->SharedMaterial("Sky");
    // Set before the first frame so that the effect finds this offset when it starts and has a
    // value other than zero to put back.
    sky->mainTextureOffset = {0.1f, 0.7f};
    t.Run(1.5);
    // Read through Cloud, which names the same material, to show that the shared one scrolls.
    // After 1.5 s at speed 0.25 the offset is 0.375: it follows the time and does not add the 0.1
    // set above.
    EXPECT_NEAR(t->Find("Cloud")->GetComponent<SpriteRenderer>()->sharedMaterial().mainTextureOffset.x,
                std::fmod(t->time() * 0.25, 1.0), 1e-4);
    EXPECT_TRUE(LogContains("X1 :"));
    // The effect looks up other objects by name. The scene has "collision" but no "partical1", so
    // this checks that the one present is set up although the other is missing.
    EXPECT_EQ(t->Find("collision")->GetComponent<ParticleSystem>()->sortingOrder, 50);
    EXPECT_TRUE(t->Find("collision")->GetComponent<ParticleSystem>()->isPlaying());
    EXPECT_TRUE(LogContains("no active object named \"partical1\""));
    t->Find("Sky")->GetComponent<bgScrollling>()->SetEnabled(false);
    EXPECT_FLOAT_EQ(sky->mainTextureOffset.x, 0.1f);
    EXPECT_FLOAT_EQ(sky->mainTextureOffset.y, 0.7f);
}

struct RotateAxixTest : EffectTest {
    SceneObject* wheel = nullptr;
    void SetUp() override {
        t.Scene(R"({ "objects": [
          { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
          { "name": "Wheel", "position": [2, 1, 0], "rotation": 30,
            "components": [ { "type": "SpriteRenderer", "sprite": "Fixture/box" }, { "type": "BoxCollider2D", "size": [3, 3] },
                            { "type": "RotateAxix" } ] } ] })");
        t.Frames(1);
        wheel = t->Find("Wheel");
    }
    // Input is given in pixels, so the world point goes through the camera first. This needs the
    // scene's Main Camera to be loaded.
    InputState At(float x, float y, bool held = true) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({x, y, 0});
        return InputState{{s.x, s.y}, held};
    }
};

TEST_F(RotateAxixTest, PressingDoesNotTurnTheWheel) {
    t.Frames(1, At(3, 2)); // grab 45 degrees up-right of the centre
    // The pointer stays at 45 degrees while the wheel stays at 30, so holding still does not snap
    // the wheel to the pointer's angle.
    t.Frames(5, At(3, 2));
    EXPECT_TRUE(LogContains("123"));
    EXPECT_NEAR(SignedZ(*wheel), 30, 1e-3f);
}

TEST_F(RotateAxixTest, TheWheelFollowsThePointerKeepingTheGrabAngle) {
    t.Frames(1, At(3, 2));  // pointer at 45 degrees
    t.Frames(1, At(1, 2));  // now at 135 degrees: a quarter turn
    // The grab fixes the difference between wheel and pointer at 30 - 45 = -15 degrees. The
    // pointer at 135 then gives 120, and at -90 it gives -105.
    EXPECT_NEAR(SignedZ(*wheel), 120, 1e-2f);
    t.Frames(1, At(2, 0));  // at -90 degrees
    EXPECT_NEAR(SignedZ(*wheel), -105, 1e-2f);
    // Released at the same point first, so that the later move to (5, 5) happens entirely with the
    // pointer up.
    t.Frames(1, At(2, 0, false));
    t.Frames(1, At(5, 5, false)); // released: moving on does nothing
    EXPECT_NEAR(SignedZ(*wheel), -105, 1e-2f);
}

TEST_F(EffectTest, TriggerAreaRemovesWhatEntersIt) {
    t.Scene(R"({ "objects": [
      { "name": "Bin", "components": [ { "type": "BoxCollider2D", "size": [2, 2], "isTrigger": true }, { "type": "CollisionScript" } ] },
      { "name": "Box", "position": [5, 0, 0], "components": [ { "type": "BoxCollider2D" } ] } ] })");
    t.Frames(2);
    SceneObject* box = t->Find("Box");
    ASSERT_TRUE(box);
    // The bin is 2 wide around the origin and reaches x = 1, so a box centred at 0.5 overlaps it.
    // At x = 5 it started well outside.
    box->transform().SetPosition({0.5f, 0, 0});
    t.Frames(1);
    // Looked up again by name, since the old pointer must not be used once the object has been
    // removed.
    EXPECT_FALSE(t->Find("Box"));
    EXPECT_TRUE(LogContains("Trigger Bin"));
    EXPECT_TRUE(LogContains("Trigger Box"));
}

} // namespace
