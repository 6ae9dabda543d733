/*
 * Checks how cp::ReadClipLength turns WAV and Ogg Vorbis files into a length in seconds, and how
 * it refuses broken ones. WAV bytes are built in memory by MakeWav and damaged by hand, while Ogg
 * fixtures come from sox, so those tests skip themselves where it cannot make one. The fixture
 * class gives each test a folder of its own: bytes go to disk through Write, and the reader gets
 * the path. A refusal must return no length and leave an error naming both the file and the
 * reason.
 */
#include "platform/AudioClipInfo.h"
#include "support/RunName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Appends the lowest byte first, as RIFF fields need: 44100 (0xAC44) in 4 bytes becomes 44 AC 00
// 00. At most 4 bytes may be asked for, since value has 32 bits.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
}

struct WavShape {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 0;
    std::string chunkBeforeData; // a whole extra chunk, e.g. LIST
};

// Without chunkBeforeData the header takes 44 bytes, with the format at offset 20, the rate at 24
// and the samples from 44. The tests that damage a WAV rely on these offsets.
std::string MakeWav(const WavShape& w) {
    const uint32_t blockAlign = w.channels * w.bits / 8;
    const uint32_t dataSize = w.frames * blockAlign;
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk with its
    // header, the extra chunk, then 8 for the data header and the samples.
    PutLe(wav, 4 + 24 + uint32_t(w.chunkBeforeData.size()) + 8 + dataSize, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, w.format, 2);
    PutLe(wav, w.channels, 2);
    PutLe(wav, w.rate, 4);
    PutLe(wav, w.rate * blockAlign, 4);
    PutLe(wav, blockAlign, 2);
    PutLe(wav, w.bits, 2);
    wav += w.chunkBeforeData;
    wav += "data";
    PutLe(wav, dataSize, 4);
    for (uint32_t i = 0; i < dataSize; ++i) wav += char(i * 7);
    return wav;
}

// The stored size is 3 but 4 bytes follow, so a reader that skips only the stored size lands on
// the pad byte and misses the data chunk.
std::string OddListChunk() {
    std::string chunk = "LIST";
    PutLe(chunk, 3, 4);
    return chunk + "abc" + '\0'; // odd size, padded to even
}

class ClipLengthTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // A slash, as in the names of parameterised tests, would otherwise split the folder name
        // into nested folders.
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("cp-clips-" + cp::test::RunName() + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is handed out.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Makes an Ogg Vorbis tone with sox, or returns an empty path when sox is not there.
    fs::path MakeOgg(const std::string& name, int rate, int channels, double seconds) {
        if (std::system("command -v sox >/dev/null 2>&1") != 0) return {};
        const fs::path file = dir / name;
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " '" +
                                    file.string() + "' synth " + std::to_string(seconds) + " sine 440 2>/dev/null";
        // A sox that runs but fails, for instance without Ogg support, also gives an empty path,
        // so the caller skips instead of failing.
        return std::system(command.c_str()) == 0 ? file : fs::path();
    }

    fs::path dir;
};

TEST_F(ClipLengthTest, WavLengthIsFramesOverRate) {
    const struct {
        const char* name;
        WavShape shape;
    } cases[] = {
        {"mono16", {1, 1, 44100, 16, 22050, ""}},
        {"stereo8", {1, 2, 8000, 8, 12000, ""}},
        {"mono24OneFrame", {1, 1, 22050, 24, 1, ""}},
        {"stereoFloat", {3, 2, 48000, 32, 48000, ""}},
        {"extensible", {0xFFFE, 2, 44100, 16, 4410, ""}},
        {"chunkBeforeData", {1, 1, 44100, 16, 11025, OddListChunk()}},
        {"silentEmpty", {1, 1, 44100, 16, 0, ""}},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto length = cp::ReadClipLength(Write(std::string(c.name) + ".wav", MakeWav(c.shape)), error);
        // Tests that there is a length, not that it is above zero: silentEmpty must give 0.0. It
        // has to stop the test on failure because the next line dereferences the result.
        ASSERT_TRUE(length) << c.name << ": " << error;
        // For mono16 that is 22050 / 44100 = 0.5 s; for stereo8 it is 12000 / 8000 = 1.5 s, as a
        // frame holds one sample of each channel.
        EXPECT_DOUBLE_EQ(*length, double(c.shape.frames) / c.shape.rate) << c.name;
    }
}

TEST_F(ClipLengthTest, BrokenFilesAreRefusedWithTheFileAndTheReason) {
    const std::string wav = MakeWav({1, 1, 44100, 16, 100, ""});
    std::string notWave = wav;
    notWave.replace(8, 4, "AVI ");
    std::string dataFirst = "RIFF....WAVEdata";
    PutLe(dataFirst, 0, 4);
    std::string zeroRate = wav;
    // The zeros need an explicit count, since a "\0" literal would count as an empty string and
    // shorten the header.
    zeroRate.replace(24, 4, std::string(4, '\0'));
    std::string adpcm = wav;
    adpcm[20] = 2;
    const struct {
        const char* name;
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"empty", "", "neither a WAV nor an Ogg"},
        {"garbage", "hello, world", "neither a WAV nor an Ogg"},
        {"riffOnly", "RIFF", "not WAVE"},
        {"notWave", notWave, "not WAVE"},
        {"headerOnly", wav.substr(0, 12), "no data chunk"},
        {"cutInFmt", wav.substr(0, 30), "short fmt chunk"},
        {"dataBeforeFmt", dataFirst, "before the fmt chunk"},
        {"cutInData", wav.substr(0, wav.size() - 1), "truncated"},
        {"zeroRate", zeroRate, "sample rate"},
        {"compressed", adpcm, "not PCM (format 2)"},
        {"oggGarbage", "OggS" + std::string(100, 'x'), "broken first Ogg page"},
    };
    for (const auto& c : cases) {
        // The .bin ending gives no hint of the format, so the expected reasons have to come from
        // the bytes.
        const fs::path file = Write(std::string(c.name) + ".bin", c.bytes);
        std::string error;
        EXPECT_FALSE(cp::ReadClipLength(file, error)) << c.name;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(ClipLengthTest, MissingFileIsAnError) {
    std::string error;
    EXPECT_FALSE(cp::ReadClipLength(dir / "nothing.ogg", error));
    EXPECT_NE(error.find("nothing.ogg"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(ClipLengthTest, OggVorbisLengthComesFromTheLastGranule) {
    // The lengths come to 22050 and 26460 samples, so no rounding to a whole sample disturbs the
    // tight tolerance below.
    const struct {
        int rate, channels;
        double seconds;
    } cases[] = {{44100, 1, 0.5}, {22050, 2, 1.2}}; // whole numbers of samples
    for (const auto& c : cases) {
        const fs::path file = MakeOgg(std::to_string(c.rate) + ".ogg", c.rate, c.channels, c.seconds);
        if (file.empty()) GTEST_SKIP() << "sox with Ogg Vorbis support is needed to make the fixture";
        std::string error;
        const auto length = cp::ReadClipLength(file, error);
        ASSERT_TRUE(length) << error;
        EXPECT_NEAR(*length, c.seconds, 1e-9) << file;
    }
}

TEST_F(ClipLengthTest, DamagedOggIsRefused) {
    const fs::path good = MakeOgg("good.ogg", 44100, 1, 0.5);
    if (good.empty()) GTEST_SKIP() << "sox with Ogg Vorbis support is needed to make the fixture";
    const std::string ogg = Read(good);
    // Keeps the fixed offsets below inside the file; with a tiny file, size() - 10 would wrap
    // round.
    ASSERT_GT(ogg.size(), 200u);
    std::string lastPageFlipped = ogg;
    // XOR with a non-zero value is sure to change the byte, whatever sox wrote there.
    lastPageFlipped[ogg.size() - 10] ^= 0x55;
    std::string idFlipped = ogg;
    idFlipped[30] ^= 0x55; // inside the identification header, so the first page fails its checksum
    std::string garbageAfter = ogg + std::string(50, 'z');
    const struct {
        const char* name;
        std::string bytes;
        const char* problem; // nullptr: must still be read
    } cases[] = {
        {"half", ogg.substr(0, ogg.size() / 2), "truncated"},
        {"lastByteMissing", ogg.substr(0, ogg.size() - 1), "truncated"},
        {"headOnly", ogg.substr(0, 20), "broken first Ogg page"},
        {"lastPageDamaged", lastPageFlipped, "truncated"},
        {"idHeaderDamaged", idFlipped, "broken first Ogg page"},
        {"garbageAfterEnd", garbageAfter, nullptr},
    };
    for (const auto& c : cases) {
        const fs::path file = Write(std::string(c.name) + ".ogg", c.bytes);
        std::string error;
        const auto length = cp::ReadClipLength(file, error);
        // Must come before the checks for a refusal, because find() cannot take a null problem.
        // Bytes after the last page must leave the length at 0.5 s.
        if (!c.problem) {
            ASSERT_TRUE(length) << c.name << ": " << error;
            EXPECT_NEAR(*length, 0.5, 1e-9);
            continue;
        }
        EXPECT_FALSE(length) << c.name;
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << c.name << ": " << error;
    }
}

} // namespace
