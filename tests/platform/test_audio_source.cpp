// Audio sources keep their playing state on game time, and what they fired once outlives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/AudioSource.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Checks how long a source counts as playing and which voices stop when its object goes. The
// recording device makes no sound: it numbers voices 1, 2, 3 in the order Play is called and keeps
// each number given to Stop, so a test can ask about a voice by its number.
class RecordingDevice : public AudioDevice {
public:
    std::vector<int> stopped;
    int Play(const std::string&, bool, float) override { return ++last; }
    void Stop(int voice) override { stopped.push_back(voice); }
    void SetVolume(int, float) override {}
    int last = 0;
    bool WasStopped(int v) const { return std::find(stopped.begin(), stopped.end(), v) != stopped.end(); }
};

TEST(AudioSources, PlayingFollowsTheClipLengthAndLoopsUntilStopped) {
    test::TestRuntime t;
    auto device = std::make_shared<RecordingDevice>();
    t->SetAudioDevice(device);
    auto* once = t->CreateObject("Pop")->AddComponent<AudioSource>();
    once->clip = "beep"; // 0.5 s
    auto* loop = t->CreateObject("Music")->AddComponent<AudioSource>();
    loop->clip = "beep";
    loop->loop = true;
    once->Play();
    loop->Play();
    // The 0.5 s clip fills 30 frames at 60 a second, so it still plays after 29 and is over after
    // one more.
    t.Frames(29);
    EXPECT_TRUE(once->isPlaying());
    t.Frames(1);
    EXPECT_FALSE(once->isPlaying());
    t.Frames(120);
    EXPECT_TRUE(loop->isPlaying());
    loop->Stop();
    EXPECT_FALSE(loop->isPlaying());
}

TEST(AudioSources, AClipFiredOnceFinishesAfterItsSourceIsGone) {
    test::TestRuntime t;
    auto device = std::make_shared<RecordingDevice>();
    t->SetAudioDevice(device);
    SceneObject* pop = t->CreateObject("PopSound");
    auto* src = pop->AddComponent<AudioSource>();
    src->clip = "beep";
    // A loop has no end of its own, so the stop of voice 1 seen below must come from destroying
    // the object.
    src->loop = true;
    src->Play();                // voice 1: the source's own clip
    src->PlayOneShot("beep");   // voice 2: a click
    pop->Destroy();             // as when the scene changes in this frame
    t.Frames(1);
    EXPECT_TRUE(device->WasStopped(1));
    EXPECT_FALSE(device->WasStopped(2));
}

} // namespace
