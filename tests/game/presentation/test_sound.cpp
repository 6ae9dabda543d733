// The music keeps playing across scene changes, and the shared sound control only starts or
// stops a sound when that changes something.
#include <algorithm>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "game/presentation/sound/BgSoundController.h"
#include "game/presentation/CountingAudio.h"
#include "game/presentation/sound/SoundController.h"
#include "game/presentation/sound/SoundSwitch.h"
#include "platform/AudioSource.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// BgSound carries the controller and a looping source with playOnAwake side by side, so loading
// this scene is enough to start "music-loop"; the tests never start it themselves. Loading the
// scene again brings a second BgSound, which is what the survival test needs.
constexpr const char* kMenuWithMusic = R"({ "objects": [
  { "name": "BgSound", "components": [ { "type": "BgSoundController" },
      { "type": "AudioSource", "clip": "music-loop", "loop": true, "playOnAwake": true } ] },
  { "name": "Other" } ] })";

// PopSound has a source but does not ask to play on awake, so the counts for "pop" begin at zero.
// Silent exists without a source, which gives the second way a sound name can fail.
constexpr const char* kSceneWithPop = R"({ "objects": [
  { "name": "PopSound", "components": [ { "type": "AudioSource", "clip": "pop" } ] },
  { "name": "Silent" } ] })";

// Each test gets its own runtime and counting device. SetUp hands the device over before a scene
// is loaded, so sounds that start with the scene are counted too, and the fixture keeps a
// shared_ptr to read the counts afterwards.
struct SoundTest : ::testing::Test {
    test::TestRuntime t{test::GameContent()};
    std::shared_ptr<test::CountingAudio> audio = std::make_shared<test::CountingAudio>();
    void SetUp() override { t->SetAudioDevice(audio); }
    // Counts by component and not by name: the comparison gives 0 or 1 for each object, and the
    // sum is the number of music objects left.
    int MusicObjects() {
        int n = 0;
        t->ForEachObject([&](SceneObject& o) { n += o.GetComponent<BgSoundController>() != nullptr; }, false);
        return n;
    }
};

TEST_F(SoundTest, MusicSurvivesReloadsOfItsSceneWithoutRestartingOrDoubling) {
    t.Scene(kMenuWithMusic, 0);
    t.Frames(2);
    SceneObject* keeper = &BgSoundController::Instance()->object();
    EXPECT_TRUE(keeper->persistent());
    // Final scene -> Home: the menu with its music object comes again, twice over.
    for (int visit = 0; visit < 2; ++visit) {
        // Scene 8 has no music object, so the music can go on here only if the first BgSound
        // outlives its own scene. The menu that follows then brings a rival, which has to go.
        t.Scene(R"({ "objects": [ { "name": "Truck" } ] })", 8);
        t.Frames(3);
        t.Scene(kMenuWithMusic, 0);
        t.Frames(3);
    }
    EXPECT_EQ(MusicObjects(), 1);
    EXPECT_EQ(&BgSoundController::Instance()->object(), keeper);
    EXPECT_TRUE(keeper->GetComponent<AudioSource>()->isPlaying());
    // The menu is loaded three times in all, once before the loop and twice in it, yet one start
    // is counted. A second BgSound that played before it was dropped would raise this number.
    EXPECT_EQ(audio->plays["music-loop"], 1);
    EXPECT_EQ(audio->stops["music-loop"], 0);
}

TEST_F(SoundTest, SoundPlayingStartsOnlyASilentSourceAndSoundStopOnlyAPlayingOne) {
    t.Scene(kSceneWithPop);
    t.Frames(1);
    auto& sounds = SoundController::Inst();
    EXPECT_EQ(&sounds, &SoundController::Inst());

    sounds.SoundStop("PopSound"); // silent: nothing to stop
    EXPECT_EQ(audio->stops["pop"], 0);
    sounds.SoundPlaying("PopSound");
    // A frame passes so that the second request comes in a later frame than the first, while the
    // pop still sounds.
    t.Frames(1);
    sounds.SoundPlaying("PopSound"); // still playing: not restarted
    EXPECT_EQ(audio->plays["pop"], 1);
    sounds.SoundStop("PopSound");
    EXPECT_EQ(audio->stops["pop"], 1);
    EXPECT_FALSE(t->Find("PopSound")->GetComponent<AudioSource>()->isPlaying());
    t.Run(0.5); // the 0.12 s pop is over: it may play again
    sounds.SoundPlaying("PopSound");
    EXPECT_EQ(audio->plays["pop"], 2);
}

TEST_F(SoundTest, NamesWithoutASourceAreReportedAndChangeNothing) {
    t.Scene(kSceneWithPop);
    t.Frames(1);
    struct Case { const char* name; const char* logged; };
    for (Case c : {Case{"Nobody", "no active object named \"Nobody\""}, Case{"Silent", "\"Silent\" has no audio source"}}) {
        // The log is cleared for each name, so a line left by "Nobody" cannot satisfy the check
        // for "Silent".
        ClearLog();
        SoundController::Inst().SoundPlaying(c.name);
        SoundController::Inst().SoundStop(c.name);
        EXPECT_TRUE(LogContains(c.logged)) << c.name;
    }
    // Stronger than a zero for "pop": nothing was started under another name either.
    EXPECT_TRUE(audio->plays.empty());
}

TEST_F(SoundTest, AMissingSoundAskedForAgainIsNamedOnce) {
    t.Scene(kSceneWithPop);
    t.Frames(1);
    ClearLog();
    // Three rounds of one start and one stop make six failed requests, and together they may leave
    // one line. Both calls therefore have to share the memory of what was already reported.
    for (int i = 0; i < 3; ++i) {
        SoundController::Inst().SoundPlaying("Nobody");
        SoundController::Inst().SoundStop("Nobody");
    }
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [](const LogLine& l) { return l.text.find("no active object named \"Nobody\"") != std::string::npos; }),
              1);
}

// The stored sound switch as the next start reads it: only a stored 1 is "off"; whatever else
// the file holds (another number, a damaged file) leaves the sound on.
TEST(SoundSwitch, OnlyAStoredOneTurnsTheSoundOff) {
    struct Case { const char* file; bool muted; };
    const Case cases[] = {
        {"{}", false},
        {R"({ "Muted": 0 })", false},
        {R"({ "Muted": 1, "lock": 1 })", true},
        {R"({ "Muted": 7 })", false},
        {R"({ "Muted": -1 })", false},
        {R"({ "Muted": 2147483647 })", false},
        {R"({ "Muted": "yes" })", false},
        {R"({ "Muted": 1.5 })", false},
        {R"({ "Muted": 1 )", false}, // cut short
    };
    test::TestRuntime t;
    const auto file = t.dataDir() / "switch.json";
    std::filesystem::create_directories(t.dataDir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(file);
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before Settings opens it on the next line.
        std::ofstream(file) << c.file;
        Settings settings(file);
        EXPECT_EQ(sound::StoredMuted(settings), c.muted);
    }
}

TEST_F(SoundTest, TheSwitchIsStoredFollowsANewDeviceAndHoldsAtTheNextStart) {
    // One call has two effects, checked one after the other: the present device goes quiet and a 1
    // is stored under "Muted".
    sound::SetMuted(t.rt(), true);
    EXPECT_TRUE(audio->muted());
    EXPECT_EQ(t->settings().GetInt("Muted"), 1);
    // a window's sound device arrives after the start: it stays quiet
    auto windowAudio = std::make_shared<test::CountingAudio>();
    t->SetAudioDevice(windowAudio);
    EXPECT_TRUE(windowAudio->muted());
    // the next start, from the same settings file
    {
        RuntimeConfig cfg;
        cfg.contentDir = test::GameContent();
        // The settings file is the one link between the two runtimes, so the mute seen below can
        // come from nowhere else.
        cfg.settingsFile = t->settings().File();
        Runtime next(cfg);
        sound::ApplyStoredMute(next);
        EXPECT_TRUE(next.audio().muted());
    }
    // The second runtime is gone by now; t is made the current one again before the switch is used
    // on it.
    t->MakeCurrent();
    sound::ToggleMute(t.rt());
    EXPECT_FALSE(windowAudio->muted());
    EXPECT_EQ(t->settings().GetInt("Muted"), 0);
    // Applying a stored 0 has to leave the sound on, so a start after switching back is not quiet.
    sound::ApplyStoredMute(t.rt());
    EXPECT_FALSE(windowAudio->muted());
}

} // namespace
