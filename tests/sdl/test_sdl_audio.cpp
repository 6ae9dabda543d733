// Sound through SDL_mixer on the dummy audio driver: voices, channels, the music stream, and
// silence when there is no device; the music as it is heard, through the disk driver.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "backend/sdl/SdlAudioDevice.h"
#include "tests/sdl/SdlTestSupport.h"
#include "support/RunName.h"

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
    EXPECT_TRUE(audio.IsStreamed(kept)) << "the music plays on the stream, not decoded whole";
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// The long music plays on the one music stream, at a channel's volume (with the headroom), muted
// with the rest and paused with the rest; a second voice of it at the same time is decoded whole
// onto a channel, and once the stream is free again a new voice takes it.
TEST(SdlAudioDevice, TheMusicIsStreamedAndASecondVoiceOfItIsDecodedWhole) {
    SdlAudioDevice audio(Sounds());
    ASSERT_TRUE(audio.opened());
    ASSERT_NE(audio.limiter(), nullptr);
    const int music = audio.Play("music-loop", true, 0.7f);
    const int click = audio.Play("click", false, 1);
    audio.WaitForDecoding();
    EXPECT_TRUE(audio.IsStreamed(music));
    EXPECT_FALSE(audio.IsStreamed(click));
    audio.Stop(click);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    // A channel at 0.7 sums at 64 * 90 / 128: the stream too.
    EXPECT_EQ(Mix_VolumeMusic(-1), 45);
    audio.SetVolume(music, 0.25f);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64 * 32 / 128);
    audio.SetMuted(true);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_EQ(Mix_MasterVolume(-1), 0);
    EXPECT_TRUE(audio.IsPlaying(music)) << "muted, the music goes on unheard, as the channels do";
    audio.SetMuted(false);
    EXPECT_EQ(Mix_VolumeMusic(-1), 64 * 32 / 128);
    audio.Pause(true);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    audio.Pause(false);
    EXPECT_EQ(Mix_PausedMusic(), 0);

    const int second = audio.Play("music-loop", true, 1);
    EXPECT_TRUE(audio.IsPlaying(second)) << "waits for its whole decode";
    audio.WaitForDecoding();
    EXPECT_TRUE(audio.IsPlaying(second));
    EXPECT_FALSE(audio.IsStreamed(second));
    EXPECT_TRUE(audio.IsStreamed(music));
    EXPECT_EQ(Mix_Playing(-1), 1);
    audio.Stop(music);
    EXPECT_FALSE(audio.IsPlaying(music));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(audio.IsPlaying(second));
    audio.Stop(music); // a stale voice stops nothing
    const int third = audio.Play("music-loop", false, 1);
    EXPECT_TRUE(audio.IsStreamed(third)) << "the free stream is taken again, at once";
    audio.Stop(second);
    EXPECT_TRUE(audio.IsPlaying(third));
    EXPECT_EQ(Mix_Playing(-1), 0);
}

// What a recording of the output holds: 16-bit stereo frames, the left channel kept (the music is
// one channel put on both).
std::vector<int16_t> RecordedLeft(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> frames;
    for (int16_t lr[2]; in.read(reinterpret_cast<char*>(lr), sizeof lr);) frames.push_back(lr[0]);
    return frames;
}

// Waits until the disk driver has written `seconds` of sound to `file`.
bool WaitForRecorded(const std::filesystem::path& file, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(file, ec);
        if (!ec && static_cast<double>(bytes) >= seconds * 44100 * 4) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::size_t FirstSound(const std::vector<int16_t>& frames, std::size_t from = 0) {
    for (std::size_t i = from; i < frames.size(); ++i)
        if (frames[i] != 0) return i;
    return frames.size();
}

// The music as it is heard, written by SDL's disk driver as fast as it mixes: streamed, it is
// sample for sample what the whole decode of the same clip sounds like on a channel at the same
// volume, through the same limiter; its second pass follows the first without a seam; the sound
// switch silences it, and it comes back where it would have been.
TEST(SdlAudioDevice, TheStreamedMusicSoundsAsTheWholeDecodeAndLoopsWithoutASeam) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("cp-music-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    constexpr std::size_t kLoop = 32 * 44100; // music-loop.ogg's frames
    constexpr std::size_t kSecond = 44100;
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "disk", SDL_HINT_OVERRIDE);
    // Streamed, with the switch turned off and on again after a pass and a half.
    std::size_t offAt = 0, onAt = 0, endAt = 0;
    {
        ::setenv("SDL_DISKAUDIOFILE", (dir / "streamed.raw").c_str(), 1);
        SdlAudioDevice audio(Sounds());
        ASSERT_TRUE(audio.opened());
        const int music = audio.Play("music-loop", true, 0.7f);
        audio.WaitForDecoding();
        ASSERT_TRUE(audio.IsStreamed(music));
        ASSERT_TRUE(WaitForRecorded(dir / "streamed.raw", 36));
        audio.SetMuted(true);
        offAt = fs::file_size(dir / "streamed.raw") / 4;
        ASSERT_TRUE(WaitForRecorded(dir / "streamed.raw", offAt / 44100.0 + 1.5));
        audio.SetMuted(false);
        onAt = fs::file_size(dir / "streamed.raw") / 4;
        ASSERT_TRUE(WaitForRecorded(dir / "streamed.raw", onAt / 44100.0 + 1.5));
        endAt = fs::file_size(dir / "streamed.raw") / 4; // the device's end silences what follows
    }
    // Decoded whole: a first voice takes the stream, unheard; the second, on a channel, is heard.
    {
        ::setenv("SDL_DISKAUDIOFILE", (dir / "whole.raw").c_str(), 1);
        SdlAudioDevice audio(Sounds());
        ASSERT_TRUE(audio.opened());
        const int unheard = audio.Play("music-loop", true, 0);
        const int heard = audio.Play("music-loop", true, 0.7f);
        audio.WaitForDecoding();
        ASSERT_TRUE(audio.IsStreamed(unheard));
        ASSERT_FALSE(audio.IsStreamed(heard));
        ASSERT_TRUE(audio.IsPlaying(heard));
        const std::size_t startedAt = fs::file_size(dir / "whole.raw") / 4;
        ASSERT_TRUE(WaitForRecorded(dir / "whole.raw", startedAt / 44100.0 + 34));
    }
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, nullptr, SDL_HINT_OVERRIDE);
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    const std::vector<int16_t> streamed = RecordedLeft(dir / "streamed.raw"), whole = RecordedLeft(dir / "whole.raw");
    fs::remove_all(dir);

    const std::size_t s = FirstSound(streamed), w = FirstSound(whole);
    ASSERT_LT(s + kLoop + 2 * kSecond, offAt);
    ASSERT_LE(w + kLoop + kSecond, whole.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < kLoop + kSecond; ++i) differ += streamed[s + i] != whole[w + i];
    EXPECT_EQ(differ, 0u) << "frames where the stream and the whole decode differ, over a pass and a second";
    std::size_t seams = 0;
    for (std::size_t i = 0; i < 2 * kSecond; ++i) seams += streamed[s + kLoop + i] != streamed[s + i];
    EXPECT_EQ(seams, 0u) << "the second pass repeats the first from its first frame";
    // Off: silent once what was mixed before the switch is out (the buffer being written, the
    // file's own buffer, the limiter's look-ahead: well under this); on: the music where it
    // would have been had it never gone quiet.
    const std::size_t lag = 8192;
    std::size_t heard = 0;
    for (std::size_t i = offAt + lag; i < onAt; ++i) heard += streamed[i] != 0;
    EXPECT_EQ(heard, 0u) << "frames heard while the sound is off";
    std::size_t resumed = 0, checked = 0;
    for (std::size_t i = onAt + lag; i < endAt; ++i, ++checked) resumed += streamed[i] == streamed[i - kLoop];
    EXPECT_GT(checked, kSecond);
    EXPECT_EQ(resumed, checked) << "back on, the music goes on at its own place, not from where it went quiet";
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
