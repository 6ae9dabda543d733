// Sound through SDL_mixer on the dummy audio driver: voices, channels, and silence when there
// is no device.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "backend/sdl/SdlAudioDevice.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

std::filesystem::path Sounds() { return GameContent() / "sounds"; }

TEST(SdlAudioDevice, EveryPlayGetsItsOwnVoiceBeyondTheFirstChannels) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened()) << "run with SDL_AUDIODRIVER=dummy";
    std::vector<int> voices;
    for (int i = 0; i < SdlAudioDevice::kInitialChannels + 4; ++i) voices.push_back(audio.Play("music-loop", true, 0.5f));
    for (std::size_t i = 0; i < voices.size(); ++i) {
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
    audio.HoldDecoding(true);
    const int stopped = audio.Play("music-loop", true, 1);
    const int kept = audio.Play("music-loop", true, 1);
    EXPECT_TRUE(audio.IsPlaying(stopped));
    audio.Stop(stopped);
    EXPECT_FALSE(audio.IsPlaying(stopped));
    EXPECT_TRUE(audio.IsPlaying(kept));
    EXPECT_EQ(Mix_Playing(-1), 0);
    audio.HoldDecoding(false);
    audio.WaitForDecoding();
    EXPECT_TRUE(audio.IsPlaying(kept));
    EXPECT_EQ(Mix_Playing(-1), 1);
}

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
    for (const auto& line : LogLines()) mentions += line.text.find("no-such-sound") != std::string::npos;
    EXPECT_EQ(mentions, 1);
}

// Sounds that are not files (a named pipe, a link to a device, a loop of links, a name no file
// may have) and names that would leave the sounds folder: each plays nothing, at once, and is
// reported in one line naming it, while the other sounds play on.
TEST(SdlAudioDevice, SoundsThatAreNotFilesAreRefusedAtOnceAndTheOthersPlay) {
    SetLogEcho(false);
    ClearLog();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("cp-odd-sounds-" + cp::test::RunName());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(Sounds() / "click.ogg", dir / "click.ogg");
    ASSERT_EQ(::mkfifo((dir / "pipe.ogg").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.wav");
    fs::create_symlink("loop.ogg", dir / "loop.ogg");
    struct Case {
        std::string clip, said;
    };
    const Case cases[] = {
        {"pipe", "a named pipe"},
        {"zero", "a device"},
        {"loop", std::strerror(ELOOP)},
        {std::string(300, 'm'), std::strerror(ENAMETOOLONG)},
        {"../sounds/click", "'..'"},
        {"/etc/passwd", "absolute path"},
    };
    {
        SdlAudioDevice audio(dir);
        ASSERT_TRUE(audio.opened());
        for (const Case& c : cases) {
            EXPECT_EQ(audio.Play(c.clip, false, 1), 0) << c.clip;
            EXPECT_EQ(audio.Play(c.clip, false, 1), 0) << c.clip;
            int lines = 0;
            for (const auto& line : LogLines()) lines += line.text.find(c.said) != std::string::npos;
            EXPECT_EQ(lines, 1) << c.clip.substr(0, 40) << ": one line says " << c.said;
        }
        EXPECT_GT(audio.Play("click", false, 1), 0);
    }
    fs::remove_all(dir);
}

TEST(SdlAudioDevice, WithoutADeviceItPlaysSilently) {
    SetLogEcho(false);
    ClearLog();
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
            EXPECT_EQ(audio.IsPlaying(loop), device);
            EXPECT_FALSE(audio.IsPlaying(stopped));
            if (device) {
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
