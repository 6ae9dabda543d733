// Scene changes with a scene preparer (a back end that draws): the next scene is read in the
// background, built aside and shown to the preparer while the running scene plays on; the swap comes at a
// frame's end once the preparer is ready, or after Runtime::kMaxSwapWait whatever it says. A
// broken or missing scene is reported and the running one stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/headless/Walkthrough.h"
#include "platform/DrawList.h"
#include "platform/Log.h"
#include "platform/ScenePreparer.h"
#include "platform/SpriteInfo.h"
#include "support/TestRuntime.h"
#include "support/RunName.h"

using namespace cp;
namespace fs = std::filesystem;

namespace {

// Notes what it was shown; ready once told so, or after `readyAfterAsks` questions.
class NotingPreparer : public ScenePreparer {
public:
    void Begin(const DrawList& everything) override {
        std::vector<std::string> sprites;
        for (const auto* items : {&everything.world, &everything.ui})
            for (const DrawItem& d : *items) sprites.push_back(d.kind == DrawItem::Kind::Text ? "text:" + d.text : d.sprite);
        std::sort(sprites.begin(), sprites.end());
        shown.push_back(sprites);
        notShownNow.clear();
        for (const auto* items : {&everything.world, &everything.ui})
            for (const DrawItem& d : *items)
                if (!d.shown) notShownNow.push_back(d.kind == DrawItem::Kind::Text ? "text:" + d.text : d.sprite);
        asks = 0;
        infosValid = std::all_of(everything.world.begin(), everything.world.end(),
                                 [](const DrawItem& d) { return d.sprite.empty() || (d.info && d.info->path == d.sprite); });
        // Built aside: the running scene is still the one that runs, and nothing of the new one is
        // found by name yet.
        Runtime* rt = Runtime::CurrentOrNull();
        sceneDuringBegin = rt ? rt->sceneIndex() : -2;
        newSceneFoundDuringBegin = rt && rt->FindAny("Crate");
    }
    bool Ready() override { return ready || (readyAfterAsks >= 0 && ++asks > readyAfterAsks); }

    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> notShownNow; // the items of the last Begin that a frame drawn now would not show
    bool ready = false;
    int readyAfterAsks = -1;
    int asks = 0;
    bool infosValid = false;
    int sceneDuringBegin = -1;
    bool newSceneFoundDuringBegin = false;
};

struct SwapFixture {
    test::TestRuntime t;
    std::shared_ptr<NotingPreparer> preparer = std::make_shared<NotingPreparer>();
    explicit SwapFixture(double fps = 60, fs::path content = test::FixtureContent()) : t(std::move(content), fps) {
        EXPECT_TRUE(t->LoadSceneNow(0));
        t.Frames(1);
        t->SetScenePreparer(preparer);
    }
};

TEST(SceneSwap, TheRunningScenePlaysOnUntilThePreparerIsReady) {
    SwapFixture f;
    f.t->LoadScene(3);
    f.t.Frames(3);
    EXPECT_EQ(f.t->sceneIndex(), 0);
    EXPECT_TRUE(f.t->sceneSwapWaiting());
    EXPECT_NE(f.t->Find("Box1"), nullptr) << "still running";
    EXPECT_EQ(f.t->FindAny("Crate"), nullptr) << "the scene shown to the preparer is not the runtime's";
    EXPECT_EQ(&Runtime::Current(), &f.t.rt());
    ASSERT_EQ(f.preparer->shown.size(), 1u);
    // Everything it may show, hidden objects and texts too, with the runtime's sprite infos.
    EXPECT_EQ(f.preparer->shown[0], (std::vector<std::string>{"Fixture/box", "Fixture/panel", "text:Hello"}));
    EXPECT_TRUE(f.preparer->infosValid);
    EXPECT_EQ(f.preparer->notShownNow, (std::vector<std::string>{"Fixture/panel"})) << "the hidden lid is marked";
    EXPECT_EQ(f.preparer->sceneDuringBegin, 0) << "built aside, not swapped in";
    EXPECT_FALSE(f.preparer->newSceneFoundDuringBegin);

    f.preparer->ready = true;
    f.t.Frames(1);
    EXPECT_EQ(f.t->sceneIndex(), 3);
    EXPECT_FALSE(f.t->sceneSwapWaiting());
    EXPECT_EQ(f.t->Find("Box1"), nullptr);
    EXPECT_NE(f.t->Find("Crate"), nullptr);
    EXPECT_NE(f.t->FindAny("Lid"), nullptr);
}

TEST(SceneSwap, AReadyPreparerSwapsInTheFrameTheSceneWasAskedFor) {
    SwapFixture f; // as without a preparer: a scene whose pictures are all there waits for nothing
    f.preparer->ready = true;
    f.t->LoadScene(3);
    f.t.Frames(1);
    EXPECT_EQ(f.t->sceneIndex(), 3);
    f.t->LoadScene(2);
    f.t.Frames(1);
    EXPECT_EQ(f.t->sceneIndex(), 2);
    EXPECT_EQ(f.preparer->shown.size(), 2u);
}

class SwapWait : public ::testing::TestWithParam<double> {};

TEST_P(SwapWait, APreparerThatIsNeverReadyHoldsTheSwapForTheLongestWaitOnly) {
    const double fps = GetParam();
    SwapFixture f(fps);
    f.t->LoadScene(3);
    int frames = 0;
    while (f.t->sceneIndex() == 0 && frames < 10 * fps) {
        f.t.Frames(1);
        ++frames;
    }
    EXPECT_EQ(f.t->sceneIndex(), 3);
    // The request's frame, then the wait, counted in game time.
    EXPECT_EQ(frames, 1 + static_cast<int>(std::ceil(Runtime::kMaxSwapWait * fps - 1e-6)));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, SwapWait, ::testing::Values(30.0, 60.0, 144.0));

TEST(SceneSwap, AskingAgainChangesNothingAndAnotherSceneTakesItsPlace) {
    SwapFixture f;
    f.t->LoadScene(3);
    f.t.Frames(1);
    f.t->LoadScene(3); // a second tap on the same button
    f.t.Frames(1);
    EXPECT_EQ(f.preparer->shown.size(), 1u);
    f.t->LoadScene(2); // the home button, meanwhile
    f.t.Frames(1);
    ASSERT_EQ(f.preparer->shown.size(), 2u);
    EXPECT_TRUE(f.preparer->shown[1].empty()) << "scene 2 shows nothing";
    f.preparer->ready = true;
    f.t.Frames(1);
    EXPECT_EQ(f.t->sceneIndex(), 2);
    EXPECT_NE(f.t->Find("Truck"), nullptr);
    f.t.Frames(30);
    EXPECT_EQ(f.t->sceneIndex(), 2) << "the scene given up is not swapped in later";
}

TEST(SceneSwap, ABrokenOrMissingSceneIsReportedAndTheRunningOneStays) {
    // The fixture content and one scene whose animation calls a method its object lacks.
    const fs::path content = fs::temp_directory_path() / ("chillypops-swap-" + cp::test::RunName());
    fs::remove_all(content);
    fs::copy(test::FixtureContent(), content, fs::copy_options::recursive);
    std::ofstream(content / "scenes" / "4-event.json")
        << R"({ "objects": [ { "name": "Spinner", "components": [ { "type": "Animator", "states": { "Spin": "fixture/once" } } ] } ] })";
    struct Case {
        int scene;
        const char* message;
    };
    const Case cases[] = {
        {1, "1-broken.json: object \"Cow\": component \"SpriteRenderer\": field \"sortingOrder\""},
        {7, "there is no scene 7 in "},
        {4, "4-event.json: object \"Spinner\": animator state \"Spin\": clip \"fixture/once\" calls Ping"},
    };
    for (const Case& c : cases) {
        SwapFixture f(60, content);
        f.t->LoadScene(c.scene);
        f.t.Frames(1);
        EXPECT_FALSE(f.t->sceneSwapWaiting()) << c.scene;
        f.t.Frames(30);
        EXPECT_EQ(f.t->sceneIndex(), 0) << c.scene;
        EXPECT_NE(f.t->Find("Box1"), nullptr) << c.scene;
        EXPECT_TRUE(f.preparer->shown.empty()) << c.scene;
        EXPECT_TRUE(LogContains(c.message)) << c.scene;
        EXPECT_TRUE(LogContains("; the current scene stays")) << c.scene;
    }
    fs::remove_all(content);
}

// A walkthrough's script waits for a scene on its way: its next line reaches the new scene, as
// it would with no wait, and the frames the old scene played meanwhile are not the script's.
TEST(SceneSwap, AWalkthroughHoldsItsScriptWhileASceneIsOnItsWay) {
    SwapFixture f;
    f.preparer->readyAfterAsks = 5;
    Walkthrough walk(f.t.rt(), 60);
    f.t->LoadScene(3);
    const double before = f.t->time();
    ASSERT_TRUE(walk.RunText("frames 1\nexpect scene 3\nexpect Crate active true\n", "swap.walk")) << walk.failure();
    EXPECT_NEAR(f.t->time() - before, 6 / 60.0, 1e-9) << "the script's frame and five while the scene was made ready";
}

} // namespace
