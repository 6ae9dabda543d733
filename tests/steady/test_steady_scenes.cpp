// Every scene of the game, left running as a child who does nothing leaves it, asks the heap for
// nothing in its steady frames: after the warm-up (the scene's first two seconds) and for twenty
// seconds on, in which each stage's idle hand comes and goes, the menu's Play button starts to
// swing, the hint arrows move and the end scene's truck arrives. Every operator new of this
// binary is counted (steady/support/HeapCount), on the runner's thread and on the others.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/flow/Scenes.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/IdleHint.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "steady/support/HeapCount.h"
#include "support/TestRuntime.h"

namespace cp {
namespace {

std::filesystem::path GameContent() { return std::filesystem::path(CHILLY_TEST_DIR) / ".." / "content"; }

constexpr double kWarmUpSeconds = 2, kSteadySeconds = 20;

struct SteadyScene : ::testing::TestWithParam<Scene> {};

TEST_P(SteadyScene, AsksTheHeapForNothing) {
    const int index = static_cast<int>(GetParam());
    test::TestRuntime t{GameContent(), 60};
    ASSERT_TRUE(t->LoadSceneNow(index));
    t.Run(kWarmUpSeconds);
    const long long before = test::HeapBlocks();
    bool handShown = false;
    const int frames = static_cast<int>(kSteadySeconds * 60);
    for (int i = 0; i < frames; ++i) {
        t.Frames(1);
        const SceneObject* hand = i % 15 == 0 ? t->Find(IdleHint::kHand) : nullptr;
        if (hand && hand->activeInHierarchy()) handShown = true;
    }
    EXPECT_EQ(test::HeapBlocks() - before, 0) << "scene " << index;
    // It was the same scene all along, and it did what it does while nobody touches it.
    EXPECT_EQ(t->sceneIndex(), index);
    if (GetParam() == Scene::MainMenu) {
        const SceneObject* play = t->Find("PlayBtn");
        ASSERT_NE(play, nullptr);
        EXPECT_NE(play->GetComponent<ButtonEffect>(), nullptr) << "the Play button swings";
    }
    if (GetParam() >= Scene::Milking && GetParam() <= Scene::TruckLoading) {
        EXPECT_TRUE(handShown) << "the idle hand came";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SteadyScene,
                         ::testing::Values(Scene::MainMenu, Scene::Selection, Scene::Milking, Scene::Mixing, Scene::Filling,
                                           Scene::Freezer, Scene::Packing, Scene::TruckLoading, Scene::Final),
                         [](const auto& info) { return "Scene" + std::to_string(static_cast<int>(info.param)); });

} // namespace
} // namespace cp
