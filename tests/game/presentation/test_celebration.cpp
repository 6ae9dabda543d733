// The task-done celebration: one star burst, one praise and one chime, picked from the full
// ranges (both ends included), and a scene without them is reported, not fatal.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "game/presentation/effects/Celebration.h"
#include "game/presentation/CountingAudio.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Builds the scene text from the same constants the effect code uses, numbering from 1. The bursts
// are children of TaskParit and move with it, while the sound objects stand beside it. Clip names
// differ by number so that the counting device can tell them apart.
std::string CelebrationScene() {
    std::string objects = R"({ "name": "TaskParit", "position": [1, 1, 1], "children": [)";
    // The comma goes in front of every child but the first, since JSON allows none at the end. The
    // two later loops need no such test, because TaskParit already stands before them.
    for (int i = 1; i <= kTaskEffects; ++i)
        objects += std::string(i > 1 ? "," : "") + R"({ "name": "TaskP)" + std::to_string(i) +
                   R"(", "components": [ { "type": "ParticleSystem", "burst": 3 } ] })";
    objects += "] }";
    for (int i = 1; i <= kPraiseVoices; ++i)
        objects += R"(, { "name": "Front)" + std::to_string(i) + R"(", "components": [ { "type": "AudioSource", "clip": "praise)" +
                   std::to_string(i) + R"(" } ] })";
    for (int i = 1; i <= kChimes; ++i)
        objects += R"(, { "name": "Task)" + std::to_string(i) + R"(", "components": [ { "type": "AudioSource", "clip": "chime)" +
                   std::to_string(i) + R"(" } ] })";
    return R"({ "objects": [ )" + objects + " ] }";
}

struct CelebrationTest : ::testing::Test {
    test::TestRuntime t;
    // The test holds on to the device it hands to the runtime, so it can read the counts
    // afterwards.
    std::shared_ptr<test::CountingAudio> audio = std::make_shared<test::CountingAudio>();
    void SetUp() override {
        t->SetAudioDevice(audio);
        t.Scene(CelebrationScene());
        t.Frames(1);
    }
    std::set<int> EmittingEffects() {
        std::set<int> on;
        for (int i = 1; i <= kTaskEffects; ++i)
            if (t->Find("TaskP" + std::to_string(i))->GetComponent<ParticleSystem>()->isEmitting()) on.insert(i);
        return on;
    }
};

TEST_F(CelebrationTest, PlaysOneOfEachAtThePlaceGiven) {
    PlayTaskDone(-2, 3);
    Vec3 p = t->Find("TaskParit")->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, -2);
    EXPECT_FLOAT_EQ(p.y, 3);
    // The call passes x and y alone. The holder started at z 1, so 10 shows that depth is set as
    // well.
    EXPECT_FLOAT_EQ(p.z, 10);
    EXPECT_EQ(EmittingEffects().size(), 1u);
    int praises = 0, chimes = 0;
    // rfind with position 0 tests for a prefix. Whatever does not begin with "praise" counts as a
    // chime, so a stray clip would fail the chime count.
    for (auto& [clip, n] : audio->plays) (clip.rfind("praise", 0) == 0 ? praises : chimes) += n;
    EXPECT_EQ(praises, 1);
    EXPECT_EQ(chimes, 1);
}

TEST_F(CelebrationTest, InPlaceLeavesTheHolderWhereItIs) {
    PlayTaskDoneInPlace();
    Vec3 p = t->Find("TaskParit")->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, 1);
}

TEST_F(CelebrationTest, EveryEffectPraiseAndChimeCanComeUpAndNothingBeyond) {
    std::set<int> effects;
    // The picks vary from round to round; 400 rounds make it very unlikely that an even pick
    // leaves one out.
    for (int i = 0; i < 400; ++i) {
        PlayTaskDoneInPlace();
        for (int e : EmittingEffects()) effects.insert(e);
        // No frame runs in this loop, so time does not end a burst. Stopping them here lets the
        // next round report just its own pick.
        for (int e = 1; e <= kTaskEffects; ++e) t->Find("TaskP" + std::to_string(e))->GetComponent<ParticleSystem>()->Stop();
    }
    EXPECT_EQ(effects.size(), static_cast<std::size_t>(kTaskEffects));
    std::set<std::string> clips;
    for (auto& [clip, n] : audio->plays) clips.insert(clip);
    EXPECT_EQ(clips.size(), static_cast<std::size_t>(kPraiseVoices + kChimes));
    EXPECT_FALSE(LogContains("no active object")); // never "TaskP15", "Front12" or "Task0"
}

TEST(CelebrationWithoutObjects, IsReportedByName) {
    test::TestRuntime t;
    t.Scene(R"({ "objects": [ { "name": "Nothing" } ] })");
    t.Frames(1);
    PlayTaskDone(0, 0);
    EXPECT_TRUE(LogContains("no active object named \"TaskParit\""));
    EXPECT_TRUE(LogContains("no active object named \"TaskP"));
    // The praise number varies, so the text stops before it and has no closing quote. Finding it
    // also shows that the missing holder did not keep the praise from being looked for.
    EXPECT_TRUE(LogContains("no active object named \"Front"));
}

} // namespace
