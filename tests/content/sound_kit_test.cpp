// The sound kit: every committed sound decodes with SDL2_mixer and lasts as long as its use needs
// (loops long enough not to stutter, effects short enough to stay out of the way).

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// CHILLY_TEST_DIR comes from the build, so the test finds the sounds whatever folder it is run
// from.
const fs::path kSounds = fs::path(CHILLY_TEST_DIR) / ".." / "content" / "sounds";

struct Expected {
    const char* name;
    double minSeconds;
    double maxSeconds;
    bool music = false;  // played as a stream (Mix_LoadMUS) rather than a chunk
};

// Names are file names without ".ogg", and both limits are inclusive. Rows that leave out the last
// field are loaded as chunks.
const Expected kExpected[] = {
    {"music-loop", 20, 40, true},
    {"click", 0.02, 0.3}, {"pop", 0.05, 0.4}, {"press", 0.02, 0.3}, {"not-yet", 0.1, 0.5},
    {"water-pour-loop", 1, 4}, {"mixer-loop", 1, 4}, {"truck-motor-loop", 1, 4}, {"melting", 0.8, 3},
    {"sugar-scoop", 0.1, 0.8}, {"sugar-pour", 0.5, 2.5}, {"cream-scoop", 0.1, 0.8},
    {"milk-squirt", 0.1, 0.8}, {"freezer-door", 0.3, 1.5}, {"box-close", 0.1, 1}, {"wrapper", 0.2, 1},
    {"praise-great", 0.3, 2}, {"praise-yummy", 0.3, 2}, {"praise-well-done", 0.3, 2}, {"praise-super", 0.3, 2},
    {"praise-wow", 0.3, 2}, {"praise-awesome", 0.3, 2}, {"praise-hooray", 0.3, 2}, {"praise-nice", 0.3, 2},
    {"praise-fantastic", 0.3, 2}, {"praise-good-job", 0.3, 2}, {"praise-delicious", 0.3, 2},
    {"praise-lots-of-milk", 0.3, 2},
    {"sparkle-1", 0.2, 1.5}, {"sparkle-2", 0.2, 1.5}, {"sparkle-3", 0.2, 1.5}, {"sparkle-4", 0.2, 1.5},
    {"sparkle-5", 0.2, 1.5}, {"sparkle-6", 0.2, 1.5}, {"sparkle-7", 0.2, 1.5}, {"sparkle-8", 0.2, 1.5},
    {"sparkle-9", 0.2, 1.5}, {"sparkle-10", 0.2, 1.5}, {"sparkle-11", 0.2, 1.5},
};

class SoundKit : public ::testing::Test {
protected:
    // The device is opened once for the suite, and before a test loads a chunk, because SDL_mixer
    // converts chunks to the format of the open device.
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        // Mix_Init returns a mask of the decoders that are ready, so the Ogg bit is picked out
        // instead of comparing the whole value.
        ASSERT_NE(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG, 0) << Mix_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    static void TearDownTestSuite() {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_Quit();
    }
};

// Works from the format of the open device, not of the file, since that is how the loaded samples
// are stored. In 16-bit mono a frame is 2 bytes, so 88200 bytes at 44100 Hz last one second.
double chunkSeconds(const Mix_Chunk* chunk) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    const int bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    return static_cast<double>(chunk->alen) / bytesPerFrame / frequency;
}

TEST_F(SoundKit, EverySoundDecodesAndLastsAsLongAsItsUseNeeds) {
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.name);
        const fs::path file = kSounds / (std::string(e.name) + ".ogg");
        // Stops the test at the first missing file, whereas a length out of range further down is
        // noted and the loop goes on to the next sound.
        ASSERT_TRUE(fs::exists(file)) << file;
        double seconds = 0;
        if (e.music) {
            Mix_Music* music = Mix_LoadMUS(file.c_str());
            ASSERT_NE(music, nullptr) << Mix_GetError();
            // SDL_mixer gives a negative duration when it cannot tell, which then fails the
            // minimum below.
            seconds = Mix_MusicDuration(music);
            Mix_FreeMusic(music);
        } else {
            Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
            ASSERT_NE(chunk, nullptr) << Mix_GetError();
            seconds = chunkSeconds(chunk);
            Mix_FreeChunk(chunk);
        }
        EXPECT_GE(seconds, e.minSeconds);
        EXPECT_LE(seconds, e.maxSeconds);
    }
}

// A sound added without a length range would escape the check above.
TEST_F(SoundKit, EveryCommittedSoundIsInTheTable) {
    // Checks the other direction: from the folder to the table. Only files directly in the folder
    // are visited, and those with another extension are passed over.
    std::set<std::string> known;
    for (const auto& e : kExpected) known.insert(e.name);
    for (const auto& entry : fs::directory_iterator(kSounds)) {
        if (entry.path().extension() != ".ogg") continue;
        EXPECT_TRUE(known.count(entry.path().stem().string())) << entry.path().filename() << " has no expected length";
    }
}

// Each language's recording of every praise, decoding and about as long as the English one's use
// allows (a language's words may take longer), so that no child hears the English voice in a
// language that has its own.
TEST_F(SoundKit, EveryLanguageSpeaksEveryPraise) {
    int languages = 0;
    for (const auto& po : fs::directory_iterator(kSounds / ".." / "locale")) {
        if (po.path().extension() != ".po") continue;
        const std::string lang = po.path().stem().string();
        ++languages;
        for (const auto& e : kExpected) {
            const std::string name = e.name;
            if (name.rfind("praise-", 0) != 0) continue;
            SCOPED_TRACE(lang + "/" + name);
            const fs::path file = kSounds / lang / (name + ".ogg");
            ASSERT_TRUE(fs::exists(file)) << file;
            Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
            ASSERT_NE(chunk, nullptr) << Mix_GetError();
            const double seconds = chunkSeconds(chunk);
            Mix_FreeChunk(chunk);
            EXPECT_GE(seconds, 0.3);
            EXPECT_LE(seconds, 2.6);
        }
        for (const auto& entry : fs::directory_iterator(kSounds / lang))
            EXPECT_EQ(entry.path().filename().string().rfind("praise-", 0), 0u) << entry.path() << ": only the voices are recorded per language";
    }
    EXPECT_EQ(languages, 12);
}

}  // namespace
