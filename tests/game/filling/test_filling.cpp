// The filling stage on its real scene where a walkthrough cannot show it: the advert asked for at
// the Next button, the product sprites for every value of the product, a mold that is already
// full when its fill starts, and a scene that lacks the objects the stage names.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/ads/MobAdsNetwork.h"
#include "game/flow/GameManager.h"
#include "game/stages/filling/Filling.h"
#include "platform/Ads.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr int kFillingScene = 4;

// Reports a fixed loaded state and counts the calls to Show, so a test can tell whether an advert
// was shown without any network.
class FakeInterstitial : public InterstitialAd {
public:
    explicit FakeInterstitial(bool loaded) : loaded_(loaded) {}
    bool IsLoaded() const override { return loaded_; }
    void Show() override { ++shown; }
    int shown = 0;

private:
    bool loaded_;
};

struct Stage {
    explicit Stage(int product = 1, bool withAdService = false) : t(std::filesystem::path(CHILLY_SOURCE_CONTENT)) {
        // The product is set before the scene loads, so the stage already finds it when it starts.
        GameManager::Instance().IceCreams = product;
        if (withAdService) {
            // The advert service comes from a scene of its own that runs for a frame before the
            // filling scene replaces it. The advert test then relies on the service outliving that
            // change.
            t.Scene(R"({"objects": [{"name": "AdsService", "components": [{"type": "MobAdsNetwork", "PackageName": "io.chillypops.game"}]}]})");
            t.Frames(1);
        }
        EXPECT_TRUE(t->LoadSceneNow(kFillingScene));
        t.Frames(1);
    }
    SceneObject& Obj(const std::string& name) {
        SceneObject* o = t->Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    Filling& controller() { return *Obj("Filling").GetComponent<Filling>(); }
    SpriteRenderer& Renderer(const std::string& name) { return *Obj(name).GetComponent<SpriteRenderer>(); }
    // Builds input from a world position through the main camera, so it must be called after the
    // camera has moved; otherwise the pointer lands elsewhere on the screen.
    InputState At(Vec3 world, bool held) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint(world);
        return {{s.x, s.y}, held};
    }
    // The Next button arrived in the last view, then tapped.
    void TapNextOnceArrived() {
        // Camera and button are put in place by hand, which spares the test from filling the
        // machines and waiting for the pans. The button's centre is taken after the move.
        Obj("Main Camera").transform().SetLocalPosition({13.62f, 0, -10});
        Obj("NextBtn").transform().SetLocalPosition({18.66f, -2.62f, 0});
        controller().Next = true;
        Vec3 at = Renderer("NextBtn").bounds().center();
        // A tap needs two frames: one with the pointer held and one with it released at the same
        // point.
        t.Frames(1, At(at, true));
        t.Frames(1, At(at, false));
    }

    test::TestRuntime t;
};

TEST(FillingStage, NextAsksForTheAdvertAndGoesOnWhetherOrNotOneIsReady) {
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "advert loaded" : "no advert yet");
        Stage s(1, true);
        ASSERT_NE(MobAdsNetwork::instance, nullptr);
        // The test keeps its own shared pointer, so it can still read the count after the tap has
        // led to another scene.
        auto ad = std::make_shared<FakeInterstitial>(loaded);
        MobAdsNetwork::interstitial = ad;
        s.TapNextOnceArrived();
        // The advert is shown once only when loaded, but scene 5 is reached in both cases.
        EXPECT_EQ(ad->shown, loaded ? 1 : 0);
        EXPECT_EQ(s.t->sceneIndex(), 5);
    }
}

TEST(FillingStage, ProductSpritesFollowTheChoiceAndAnyOtherValueKeepsTheScenes) {
    struct Case { int product; const char* section; const char* mold2; const char* mold3; };
    const Case cases[] = {
        {1, "Filling/ornge", "Filling/Layer 3", "Filling/Layer 2"},
        {2, "Filling/mango", "Filling/ice-cream-3", "Filling/ice-cream-2"},
        {3, "Filling/ornge", "Filling/Layer 3", "Filling/Layer 2"}, // the scene's own
        {0, "Filling/ornge", "Filling/Layer 3", "Filling/Layer 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        Stage s(c.product);
        // Each product is checked on the three numbered objects of each kind, so one left with the
        // wrong sprite is caught.
        for (int k = 1; k <= 3; ++k) {
            const std::string n = std::to_string(k);
            EXPECT_EQ(s.Renderer("Mango" + n + "L").sprite(), c.section);
            EXPECT_EQ(s.Renderer("Mold2Ice" + n).sprite(), c.mold2);
            EXPECT_EQ(s.Renderer("Mold3Ice" + n).sprite(), c.mold3);
        }
    }
}

TEST(FillingStage, AMoldAlreadyFullFinishesAtOnceWithoutEmptyingItsSection) {
    Stage s;
    // The mold starts at the full height of 1.6 and its section at 1.2. The checks below expect
    // both heights unchanged, which shows that nothing was poured.
    s.Renderer("Mold1Ice2").SetSize({0.96f, 1.6f});
    s.Renderer("Strawbery2L").SetSize({1.05f, 1.2f});
    s.Obj("Filling").CallMethod("M1MoldFill2");
    // The flag is still down after 0.45 s and up by 0.55 s, so even a full mold takes a short
    // while to be counted.
    s.t.Run(0.45);
    EXPECT_FALSE(s.controller().M1Mold2);
    s.t.Run(0.1);
    EXPECT_TRUE(s.controller().M1Mold2);
    EXPECT_FLOAT_EQ(s.Renderer("Strawbery2L").size().y, 1.2f);
    EXPECT_FLOAT_EQ(s.Renderer("Mold1Ice2").size().y, 1.6f);
    EXPECT_EQ(s.Obj("Machine1FillBtn2").GetComponent<Image>()->sprite, "Filling/off-filler");
    Vec3 anchor = s.Obj("TaskParit").transform().localPosition();
    EXPECT_FLOAT_EQ(anchor.x, -0.96f);
    EXPECT_FLOAT_EQ(anchor.y, -2.22f);
    // The melting sound started and stopped again; the other molds of the machine wait.
    EXPECT_FALSE(s.Obj("M1MeltingLayer2").GetComponent<AudioSource>()->isPlaying());
    EXPECT_FALSE(s.controller().M1Mold1);
    EXPECT_FALSE(s.controller().M1MoldAll);
}

TEST(FillingStage, TheCameraPansOnceWhenTheThirdMoldOfAMachineIsFull) {
    Stage s;
    Filling& f = s.controller();
    // Two of the three molds are marked as full, and two seconds pass to show that this alone does
    // not move the camera.
    f.M1Mold1 = f.M1Mold3 = true;
    s.t.Run(2);
    EXPECT_FLOAT_EQ(s.Obj("Main Camera").transform().localPosition().x, 0);
    f.M1Mold2 = true;
    s.t.Frames(1);
    EXPECT_TRUE(f.M1MoldAll);
    // Long enough for the pan to finish; the camera then stands at 6.82, give or take 1e-4.
    s.t.Run(1.6);
    EXPECT_NEAR(s.Obj("Main Camera").transform().localPosition().x, 6.82f, 1e-4);
    // Moved by hand after the pan, the camera stays: the pan is not started again.
    s.Obj("Main Camera").transform().SetLocalPosition({1, 0, -10});
    s.t.Run(2);
    EXPECT_FLOAT_EQ(s.Obj("Main Camera").transform().localPosition().x, 1);
}

TEST(FillingStage, MissingObjectsAreNamedOnceAndTheStageGoesOn) {
    test::TestRuntime t;
    SetLogEcho(false);
    // Emptied first, so that the counts below cover only what this scene logs.
    ClearLog();
    // The scene holds just a camera, the stage and one mold, whose height of 1.3 is below the full
    // 1.6 and leaves something to fill.
    t.Scene(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Filling", "components": [{"type": "Filling"}]},
      {"name": "Mold1Ice1", "components": [{"type": "SpriteRenderer", "sprite": "Fixture/panel", "drawMode": "sliced", "size": [0.96, 1.3]}]}
    ]})");
    t.Frames(2);
    SceneObject& filling = *t->Find("Filling");
    // Each step of the first machine called in turn, as their tweens would have.
    for (const char* step : {"StrawbryBtlD", "StrawbryBottleRot", "StrawbryParticle", "MachineBtnsAL", "StrawbryBottleBack"})
        filling.CallMethod(step);
    filling.CallMethod("Machine1Btns", 1);
    // Started by hand after the other steps; the two seconds that follow give the fill time to
    // complete.
    filling.CallMethod("M1MoldFill1");
    t.Run(2);
    Filling& f = *filling.GetComponent<Filling>();
    EXPECT_TRUE(f.M1Mold1); // the mold filled and counted although everything around it is missing
    // Counts log entries that contain the text. The names are given with their closing quote, so a
    // longer name with the same beginning is not counted.
    auto lines = [](const std::string& text) {
        int n = 0;
        for (auto& l : LogLines()) n += l.text.find(text) != std::string::npos;
        return n;
    };
    EXPECT_EQ(lines("Filling: no active object named \"Arrow\""), 1);
    EXPECT_EQ(lines("Filling: no active object named \"Strawbery1L\""), 1);
    EXPECT_EQ(lines("Filling: no active object named \"Strawbery3L\""), 1);
    EXPECT_EQ(lines("Filling: no active object named \"Machine1FillBtn1\""), 1);
    EXPECT_EQ(lines("Filling: no active object named \"StrawberryBottle\""), 1);
    // At least one entry is asked for here, not exactly one, and the text leaves out the "Filling:
    // " prefix, so an entry from another component also counts.
    EXPECT_GE(lines("no active object named \"ConvairBelt\""), 1);
    // The echo setting is shared by the whole process, so it is turned back on for the tests that
    // follow.
    SetLogEcho(true);
}

} // namespace
