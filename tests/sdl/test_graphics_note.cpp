// The note that spares later starts the cost of finding out that OpenGL draws on the CPU.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "backend/sdl/SdlApp.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

struct NoteCase {
    const char* name;
    const char* writtenFor; // video driver the note was written for; nullptr: no note
    std::chrono::hours age;
    const char* askedFor;
    bool noted;
};

class GraphicsNote : public ::testing::TestWithParam<NoteCase> {};

TEST_P(GraphicsNote, HoldsForTheSameVideoDriverForAWeek) {
    const NoteCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("chillypops-graphics-note-" + std::string(c.name));
    fs::remove_all(dir);
    if (c.writtenFor) {
        SdlApp::NoteCpuOpenGl(dir, c.writtenFor, "llvmpipe (LLVM 15.0.6, 256 bits)");
        const fs::path file = *fs::directory_iterator(dir);
        fs::last_write_time(file, fs::file_time_type::clock::now() - c.age);
    }
    EXPECT_EQ(SdlApp::CpuOpenGlNoted(dir, c.askedFor), c.noted);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, GraphicsNote,
                         ::testing::Values(NoteCase{"none", nullptr, std::chrono::hours(0), "x11", false},
                                           NoteCase{"fresh", "x11", std::chrono::hours(1), "x11", true},
                                           NoteCase{"six_days_old", "x11", std::chrono::hours(24 * 6), "x11", true},
                                           NoteCase{"eight_days_old", "x11", std::chrono::hours(24 * 8), "x11", false},
                                           NoteCase{"another_video_driver", "offscreen", std::chrono::hours(1), "x11", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsNoteFile, IsForgottenOnceOpenGlHasADriverAndNeverWrittenWithoutAFolder) {
    const fs::path dir = fs::temp_directory_path() / "chillypops-graphics-note-forget";
    fs::remove_all(dir);
    SdlApp::NoteCpuOpenGl(dir, "x11", "llvmpipe");
    ASSERT_TRUE(SdlApp::CpuOpenGlNoted(dir, "x11"));
    SdlApp::NoteCpuOpenGl(dir, "x11", "");
    EXPECT_FALSE(SdlApp::CpuOpenGlNoted(dir, "x11"));
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);

    SdlApp::NoteCpuOpenGl({}, "x11", "llvmpipe"); // no cache folder: nothing kept
    EXPECT_FALSE(SdlApp::CpuOpenGlNoted({}, "x11"));
}

} // namespace
} // namespace cp::sdl::test
