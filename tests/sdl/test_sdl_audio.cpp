// Sound through SDL_mixer on the dummy audio driver: voices, channels, and silence when there
// is no device.
#include <SDL.h>
#include <SDL_mixer.h>

#include "backend/sdl/SdlAudioDevice.h"
#include "tests/sdl/SdlTestSupport.h"

namespace cp::sdl::test {
namespace {

// Follows the voice numbers that Play returns through Stop, IsPlaying and the mixer's own count of
// sounding channels, with a new SdlAudioDevice over the game's sounds in each test. Music is
// decoded aside, so a voice can count as playing before it has a channel; HoldDecoding and
// WaitForDecoding let a test look at either side of that moment. The log and the audio driver hint
// belong to the whole process, so tests that read the log clear it first, and those that name a
// bad driver take it away again.
std::filesystem::path Sounds() { return GameContent() / "sounds"; }

TEST(SdlAudioDevice, EveryPlayGetsItsOwnVoiceBeyondTheFirstChannels) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened()) << "run with SDL_AUDIODRIVER=dummy";
    std::vector<int> voices;
    // Four loops more than the first channels can hold, so the device has to add channels. They
    // are looped so that none ends by itself before the checks below.
    for (int i = 0; i < SdlAudioDevice::kInitialChannels + 4; ++i) voices.push_back(audio.Play("music-loop", true, 0.5f));
    for (std::size_t i = 0; i < voices.size(); ++i) {
        // A clip that cannot be played gives 0, so a real voice is above it; strictly rising
        // numbers also rule out duplicates.
        EXPECT_GT(voices[i], 0);
        if (i) {
            EXPECT_GT(voices[i], voices[i - 1]);
        }
        EXPECT_TRUE(audio.IsPlaying(voices[i]));
    }
    audio.WaitForDecoding(); // the music is decoded aside; its voices then take their channels
    for (int voice : voices) EXPECT_TRUE(audio.IsPlaying(voice));
    EXPECT_GE(audio.channelCount(), static_cast<int>(voices.size()));
}

TEST(SdlAudioDevice, HeldMusicWaitsWithItsVoicesUntilTheHoldIsLifted) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened());
    // Held before the first Play, so that neither voice can reach a channel early.
    audio.HoldDecoding(true);
    const int stopped = audio.Play("music-loop", true, 1);
    const int kept = audio.Play("music-loop", true, 1);
    EXPECT_TRUE(audio.IsPlaying(stopped));
    audio.Stop(stopped);
    EXPECT_FALSE(audio.IsPlaying(stopped));
    EXPECT_TRUE(audio.IsPlaying(kept));
    // IsPlaying speaks of the voice, Mix_Playing(-1) of all mixer channels: the kept voice is
    // alive though nothing sounds yet.
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio.HoldDecoding(false);
    audio.WaitForDecoding();
    EXPECT_TRUE(audio.IsPlaying(kept));
    // Exactly one: two would mean that the voice stopped during the hold came back once its music
    // was decoded.
    EXPECT_EQ(Mix_Playing(-1), 1);
}

// The hold is not lifted here, so the device is destroyed with a looped voice still waiting, and
// its teardown has to finish in that state.
TEST(SdlAudioDevice, ADeviceGoneWhileItsMusicIsHeldDecodesNothing) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened());
    audio.HoldDecoding(true);
    EXPECT_GT(audio.Play("music-loop", true, 1), 0);
}

TEST(SdlAudioDevice, StoppingAVoiceLeavesTheOthersAndAStaleVoiceStopsNothing) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened());
    const int first = audio.Play("music-loop", true, 1);
    const int second = audio.Play("mixer-loop", true, 1);
    audio.Stop(first);
    EXPECT_FALSE(audio.IsPlaying(first));
    EXPECT_TRUE(audio.IsPlaying(second));
    // The freed channel is taken by a new voice; the old number must not reach it.
    const int third = audio.Play("music-loop", true, 1);
    audio.Stop(first);
    EXPECT_TRUE(audio.IsPlaying(third));
}

TEST(SdlAudioDevice, AMissingClipPlaysNothingAndIsReportedOnce) {
    SetLogEcho(false);
    ClearLog();
    SdlAudioDevice audio(Sounds());
    EXPECT_EQ(audio.Play("no-such-sound", false, 1), 0);
    EXPECT_EQ(audio.Play("no-such-sound", false, 1), 0);
    int mentions = 0;
    // Adds one per line that names the clip, however often the name stands in it.
    for (const auto& line : LogLines()) mentions += line.text.find("no-such-sound") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

TEST(SdlAudioDevice, WithoutADeviceItPlaysSilently) {
    SetLogEcho(false);
    ClearLog();
    // The override priority is needed to win over an SDL_AUDIODRIVER set in the environment, such
    // as the dummy driver.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    {
        SdlAudioDevice audio(Sounds());
        EXPECT_FALSE(audio.opened());
        const int a = audio.Play("pop", false, 1), b = audio.Play("pop", true, 1);
        EXPECT_GT(a, 0);
        EXPECT_GT(b, a);
        audio.Stop(a);
        audio.SetMuted(true);
        EXPECT_TRUE(audio.muted());
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, nullptr, SDL_HINT_OVERRIDE);
    EXPECT_TRUE(LogContains("no sound"));
}

// The app opens the device once its first frame is on screen: what the first scene asked for
// before then sounds as it opens (and nothing, silently, when there is no device).
TEST(SdlAudioDevice, VoicesAskedForBeforeTheDeviceOpensSoundOnceItDoes) {
    SetLogEcho(false);
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "a device" : "no device");
        ClearLog();
        if (!device) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
        {
            // With true the constructor leaves the device closed until Open is called.
            SdlAudioDevice audio(Sounds(), true);
            EXPECT_FALSE(audio.opened());
            const int click = audio.Play("click", false, 1), stopped = audio.Play("pop", true, 1), loop = audio.Play("mixer-loop", true, 0.5f);
            EXPECT_GT(click, 0);
            EXPECT_GT(stopped, click);
            EXPECT_GT(loop, stopped);
            audio.Stop(stopped);
            audio.SetVolume(loop, 0.25f);
            EXPECT_TRUE(audio.IsPlaying(loop));
            EXPECT_FALSE(audio.IsPlaying(stopped));
            EXPECT_FALSE(LogContains("no sound"));
            audio.Open();
            EXPECT_EQ(audio.opened(), device);
            // A waiting voice counts as playing until Open has tried; with no device it is then
            // dropped.
            EXPECT_EQ(audio.IsPlaying(loop), device);
            EXPECT_FALSE(audio.IsPlaying(stopped));
            if (device) {
                // Only the loop is sure to sound still; the short click may be over.
                EXPECT_GE(Mix_Playing(-1), 1);
            }
            EXPECT_EQ(LogContains("no sound"), !device);
            audio.Open(); // once only
        }
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, nullptr, SDL_HINT_OVERRIDE);
    }
}

} // namespace
} // namespace cp::sdl::test
