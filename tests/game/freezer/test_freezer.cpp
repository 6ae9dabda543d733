// The freezer stage on its real scene, where a walkthrough cannot show it: objects the scene has
// lost are named once in the log and the stage still goes on.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "game/stages/freezer/DragFreezer.h"
#include "game/stages/freezer/FreezerScene.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

constexpr int kFreezerScene = 5;

long Mentions(const std::string& who, const std::string& what) {
    return std::count_if(LogLines().begin(), LogLines().end(), [&](const LogLine& l) {
        return l.text.rfind(who, 0) == 0 && l.text.find(what) != std::string::npos;
    });
}

TEST(FreezerStage, MissingObjectsAreReportedOnceAndTheStageGoesOn) {
    test::TestRuntime t(std::filesystem::path(CHILLY_SOURCE_CONTENT));
    ASSERT_TRUE(t->LoadSceneNow(kFreezerScene));
    t->Find("Arrow")->Destroy();
    ClearLog();
    t.Run(6); // the conveyor stops at 5.5 s; the hint would point at the door now
    SceneObject* door = t->Find("FreezerLeft");
    ASSERT_NE(door, nullptr);
    Vec3 c = door->GetComponent<SpriteRenderer>()->bounds().center();
    Vec3 px = t->mainCamera()->WorldToScreenPoint({c.x, c.y, 0});
    t.Frames(1, {{px.x, px.y}, true});
    t.Run(1.2, {{px.x, px.y}, false});
    EXPECT_NEAR(door->transform().localPosition().x, 1.04f, 1e-4) << "the door opens without its hint";
    EXPECT_NE(t->Find("MoldStick1")->GetComponent<DragFreezer>(), nullptr) << "and the first mold is ready";
    EXPECT_EQ(Mentions("FreezerScene:", "\"Arrow\""), 1);
}

} // namespace
