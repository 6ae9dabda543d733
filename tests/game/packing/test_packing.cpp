// The packing stage on its real scene: the counters shared with the drags start afresh every
// time the scene starts, and a scene that lacks pieces is reported piece by piece, once each,
// without stopping the stage.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/stages/packing/Packing.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr int kPackingScene = 6;

struct Stage {
    Stage() : t(std::filesystem::path(CHILLY_SOURCE_CONTENT)) {
        GameManager::Instance().IceCreams = 1;
        EXPECT_TRUE(t->LoadSceneNow(kPackingScene));
        t.Frames(1);
    }

    SceneObject& Obj(const std::string& name) {
        SceneObject* o = t->Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    Packing& controller() { return *Obj("Packing").GetComponent<Packing>(); }
    Vec2 CentreOf(const std::string& name) {
        Vec3 c = Obj(name).GetComponent<SpriteRenderer>()->bounds().center();
        return {c.x, c.y};
    }
    InputState Pointer(Vec2 world, bool held) {
        Vec3 s = t->mainCamera()->WorldToScreenPoint({world.x, world.y, 0});
        return {{s.x, s.y}, held};
    }
    void Tap(const std::string& name) {
        Vec2 at = CentreOf(name);
        t.Frames(2, Pointer(at, true));
        t.Frames(1, Pointer(at, false));
    }
    // Press on `name`, move to the centre of `target` over a few frames, let go.
    void Drag(const std::string& name, const std::string& target) {
        Vec2 from = CentreOf(name), to = CentreOf(target);
        for (int i = 0; i <= 10; ++i) {
            float f = i / 10.0f;
            t.Frames(1, Pointer({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, true));
        }
        t.Frames(1, Pointer(to, false));
    }
    void Wait(double seconds) { t.Run(seconds, Pointer({0, 4.5f}, false)); }

    // The first mold from the closed freezer to the table, cover off.
    void FirstMoldOnTheTable() {
        Wait(0.6);
        Tap("FreezerLeft");
        Wait(1.6);
        Drag("Mold1", "D1Mold");
        Wait(1.1);
        Tap("D1MoldStickCover1");
        Wait(1.1);
    }
    void PackBar(int m, int k) {
        const std::string bar = Packing::TableBar(m, k), wrapper = Packing::Wrapper(m, k);
        Tap(bar);
        Wait(0.7);
        Drag(bar, wrapper);
        Tap(wrapper);
        Drag(wrapper, Packing::Box(m));
        Wait(0.6);
    }

    test::TestRuntime t;
};

TEST(PackingStage, PlayingTheStageAgainStartsWithTheFirstMoldAndItsFirstBar) {
    Stage s;
    s.FirstMoldOnTheTable();
    for (int k = 1; k <= 3; ++k) s.PackBar(1, k);
    s.Tap("box-open1");
    s.Wait(2.3);
    ASSERT_EQ(Packing::MoldCount, 2);
    s.PackBar(2, 1); // not yet: mold 2 is still waiting to be dragged
    s.Drag("Mold2", "D2Mold");
    s.Wait(1.1);
    s.Tap("D2MoldStickCover2");
    s.Wait(1.1);
    s.PackBar(2, 1);
    ASSERT_EQ(Packing::Ice, 2);

    // The child comes back to the stage later in the same run.
    ASSERT_TRUE(s.t->LoadSceneNow(kPackingScene));
    s.t.Frames(1);
    EXPECT_EQ(Packing::MoldCount, 1);
    EXPECT_EQ(Packing::Ice, 1);
    EXPECT_FALSE(s.controller().Next);
    EXPECT_FALSE(s.controller().FreezerDoor);

    // Mold 1 and its first bar are the ones that answer again, right to the box.
    s.FirstMoldOnTheTable();
    EXPECT_EQ(s.Obj("D1Mold").GetComponent<SpriteRenderer>()->color.a, 1.0f);
    EXPECT_EQ(s.Obj("D2Mold").GetComponent<SpriteRenderer>()->color.a, 0.0f);
    s.PackBar(1, 1);
    EXPECT_EQ(s.Obj("M1Wrap1").GetComponent<SpriteRenderer>()->sortingOrder, 3);
    EXPECT_EQ(Packing::Ice, 2);
}

TEST(PackingStage, MissingPiecesAreReportedOnceEachAndTheStageGoesOn) {
    test::TestRuntime t(std::filesystem::path(CHILLY_SOURCE_CONTENT));
    GameManager::Instance().IceCreams = 2;
    ClearLog();
    t.Scene(R"({"name": "bare", "objects": [
        {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
        {"name": "Packing", "components": [{"type": "Packing"}]},
        {"name": "FreezerLeft", "components": [{"type": "SpriteRenderer", "sprite": "Packing/freezer-lid"}]}
    ]})", kPackingScene);
    t.Run(0.7);
    // The lid opens even without an arrow; the mold that should come out is not there.
    Vec3 lid = t->mainCamera()->WorldToScreenPoint(t->Find("FreezerLeft")->transform().position());
    for (int i = 0; i < 3; ++i) {
        t.Frames(1, {{lid.x, lid.y}, true});
        t.Frames(1, {{lid.x, lid.y}, false});
    }
    t.Run(1.5);
    EXPECT_NEAR(t->Find("FreezerLeft")->transform().localPosition().x, 1.04f, 1e-4);
    auto mentions = [](const std::string& what) {
        return std::count_if(LogLines().begin(), LogLines().end(), [&](const LogLine& l) {
            return l.text.rfind("Packing:", 0) == 0 && l.text.find("\"" + what + "\"") != std::string::npos;
        });
    };
    EXPECT_EQ(mentions("Arrow"), 1);
    EXPECT_TRUE(LogContains("Moves: no active object named \"Mold1\""));
    EXPECT_EQ(mentions("D2Mold2Ice3"), 1);
    EXPECT_EQ(mentions("DoorSound"), 1);
}

} // namespace
