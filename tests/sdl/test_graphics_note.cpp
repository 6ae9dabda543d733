// What draws fastest here: the note that spares later starts finding out, and the check made
// aside in a child process, which must answer safely whatever the graphics driver does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "backend/sdl/GraphicsProbe.h"
#include "backend/sdl/SdlApp.h"
#include "backend/sdl/Renderer.h"
#include "platform/Log.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named after the case and the run. The path is cleared but
// not created, so a test that needs the folder there must make it first; those that start with
// GraphicsNote::Write rely on it to do so.
fs::path NoteDir(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("chillypops-graphics-note-" + name + "-" + cp::test::RunName());
    fs::remove_all(dir);
    return dir;
}

// Counts only what was logged since the last ClearLog, so callers clear right before the step they
// judge.
int WarningsNaming(const std::string& text) {
    int n = 0;
    for (const auto& line : LogLines()) n += line.level == LogLevel::Warning && line.text.find(text) != std::string::npos;
    return n;
}

// One row: a note is written, given an age, then read back, perhaps for another video driver.
// `name` also becomes the test's name and part of its folder's, hence letters, digits and
// underscores only.
struct NoteCase {
    const char* name;
    const char* writtenFor; // video driver the note was written for; nullptr: no note
    Graphics written;
    // Taken from the present time, so a negative age dates the note ahead: -48 hours means two
    // days from now.
    std::chrono::hours age;
    const char* askedFor;
    Graphics read;
};

class GraphicsNoteAge : public ::testing::TestWithParam<NoteCase> {};

TEST_P(GraphicsNoteAge, HoldsForTheSameVideoDriverForAWeek) {
    const NoteCase& c = GetParam();
    const fs::path dir = NoteDir(c.name);
    if (c.writtenFor) {
        GraphicsNote::Write(dir, c.writtenFor, c.written, "llvmpipe (LLVM 15.0.6, 256 bits)");
        // The age is the file's modification time, so a week passes without waiting. This must
        // follow Write, which would otherwise leave the file dated now, and stay inside the
        // condition, as setting the time of a missing file throws.
        fs::last_write_time(dir / GraphicsNote::kFile, fs::file_time_type::clock::now() - c.age);
    }
    SetLogEcho(false);
    ClearLog();
    EXPECT_EQ(GraphicsNote::Read(dir, c.askedFor), c.read);
    // A missing, outdated or foreign note is an ordinary thing to find, so it is passed over in
    // silence, unlike the damaged ones below.
    EXPECT_EQ(WarningsNaming("graphics note"), 0);
    fs::remove_all(dir);
}

// The week is bracketed from both sides: 6 days (144 hours) still holds, 8 days (192 hours) does
// not. Broken is read back like any other answer, so a driver that failed is remembered too.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsNoteAge,
    ::testing::Values(NoteCase{"none", nullptr, Graphics::Unknown, std::chrono::hours(0), "x11", Graphics::Unknown},
                      NoteCase{"fresh", "x11", Graphics::CpuOpenGl, std::chrono::hours(1), "x11", Graphics::CpuOpenGl},
                      NoteCase{"six_days_old", "x11", Graphics::CpuOpenGl, std::chrono::hours(24 * 6), "x11", Graphics::CpuOpenGl},
                      NoteCase{"eight_days_old", "x11", Graphics::CpuOpenGl, std::chrono::hours(24 * 8), "x11", Graphics::Unknown},
                      NoteCase{"written_in_the_future", "x11", Graphics::Gpu, -std::chrono::hours(48), "x11", Graphics::Unknown},
                      NoteCase{"another_video_driver", "offscreen", Graphics::CpuOpenGl, std::chrono::hours(1), "x11", Graphics::Unknown},
                      NoteCase{"a_graphics_processor", "wayland", Graphics::Gpu, std::chrono::hours(1), "wayland", Graphics::Gpu},
                      NoteCase{"a_driver_that_broke", "x11", Graphics::Broken, std::chrono::hours(1), "x11", Graphics::Broken}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsNoteFile, ADamagedNoteIsIgnoredWithOneLineNamingIt) {
    SetLogEcho(false);
    const fs::path dir = NoteDir("damaged");
    fs::create_directories(dir);
    const fs::path file = dir / GraphicsNote::kFile;
    // A good note has the video driver on its first line and the answer's word on its second;
    // these rows spoil one or both. The explicit length 11 takes in the literal's ending zero
    // byte, and the huge one is 1 MiB without a line break.
    const std::vector<std::pair<const char*, std::string>> damages = {
        {"garbage", std::string("\x01\x02garbage\xff", 11)},
        {"cut short", "x11\n"},
        {"unknown answer", "x11\nquantum\n"},
        {"no driver", "\ngpu\n"},
        {"huge", std::string(1 << 20, 'g')},
    };
    for (const auto& [what, text] : damages) {
        SCOPED_TRACE(what);
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before Read opens it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        // Cleared for each damage, since the count below must be exactly one for this text and not
        // a running total.
        ClearLog();
        EXPECT_EQ(GraphicsNote::Read(dir, "x11"), Graphics::Unknown);
        EXPECT_EQ(WarningsNaming(file.string()), 1);
    }
    // The file has to go first: a folder cannot be created where a regular file stands.
    fs::remove(file);
    fs::create_directories(file); // a folder where the note belongs
    ClearLog();
    EXPECT_EQ(GraphicsNote::Read(dir, "x11"), Graphics::Unknown);
    EXPECT_EQ(WarningsNaming(file.string()), 1);
    fs::remove_all(dir);
}

TEST(GraphicsNoteFile, IsForgottenWhenUnknownAndNeverWrittenWithoutAFolder) {
    const fs::path dir = NoteDir("forget");
    GraphicsNote::Write(dir, "x11", Graphics::CpuOpenGl, "llvmpipe");
    ASSERT_EQ(GraphicsNote::Read(dir, "x11"), Graphics::CpuOpenGl);
    // Writing Unknown takes the earlier note away. Read alone could not tell a deleted note from
    // an unreadable one, so the folder is checked to be empty as well.
    GraphicsNote::Write(dir, "x11", Graphics::Unknown, "");
    EXPECT_EQ(GraphicsNote::Read(dir, "x11"), Graphics::Unknown);
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);

    GraphicsNote::Write({}, "x11", Graphics::Gpu, "a card"); // no cache folder: nothing kept
    EXPECT_EQ(GraphicsNote::Read({}, "x11"), Graphics::Unknown);
}

// The check as a child process: whatever the driver does in it (answers, crashes, hangs, prints
// nonsense), the game gets an answer that keeps it drawing, and later starts find it noted.
struct ProbeCase {
    const char* name;
    std::string script; // run by /bin/sh
    // Expected twice over: from Wait and from the note read back afterwards.
    Graphics answer;
    const char* renderer;
};

class GraphicsCheck : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(GraphicsCheck, AnswersAndNotesWhateverTheChildDoes) {
    const ProbeCase& c = GetParam();
    SetLogEcho(false);
    const fs::path dir = NoteDir(std::string("probe-") + c.name);
    // The 400 ms limit is what ends the scripts that sleep for 30 s; the other scripts have to
    // finish within it too.
    GraphicsProbe probe({"/bin/sh", "-c", c.script}, dir, "x11", std::chrono::milliseconds(400));
    probe.Start();
    EXPECT_EQ(probe.Wait(), c.answer);
    EXPECT_EQ(GraphicsNote::Read(dir, "x11"), c.answer);
    // Read does not return the renderer's name, so the note's third line is read directly. It
    // stays empty for Broken, even where the child had named a renderer before failing.
    std::ifstream note(dir / GraphicsNote::kFile);
    std::string driver, word, renderer;
    std::getline(note, driver);
    std::getline(note, word);
    std::getline(note, renderer);
    EXPECT_EQ(renderer, c.renderer);
    fs::remove_all(dir);
}

// An answer counts only if the child then exits with success in time. `exec` puts sleep in the
// shell's place, so ending the child leaves no sleep behind. Sending its output to /dev/null ends
// the child's output while the process lives on, so the limit must cover the exit as well as the
// reading.
INSTANTIATE_TEST_SUITE_P(
    Children, GraphicsCheck,
    ::testing::Values(ProbeCase{"a_graphics_processor", "echo 'graphics: gpu AMD Radeon (radeonsi)'", Graphics::Gpu, "AMD Radeon (radeonsi)"},
                      ProbeCase{"opengl_on_the_cpu", "echo 'driver chatter'; echo 'graphics: cpu-opengl llvmpipe (LLVM 15)'",
                                Graphics::CpuOpenGl, "llvmpipe (LLVM 15)"},
                      ProbeCase{"no_acceleration", "echo 'graphics: no-acceleration'", Graphics::NoAcceleration, ""},
                      ProbeCase{"crashes", "kill -SEGV $$", Graphics::Broken, ""},
                      ProbeCase{"crashes_after_answering", "echo 'graphics: gpu X'; kill -ABRT $$", Graphics::Broken, ""},
                      ProbeCase{"fails", "echo 'graphics: gpu X'; exit 3", Graphics::Broken, ""},
                      ProbeCase{"hangs", "exec sleep 30", Graphics::Broken, ""},
                      ProbeCase{"hangs_after_answering", "echo 'graphics: gpu X'; exec sleep 30 >/dev/null", Graphics::Broken, ""},
                      ProbeCase{"says_nonsense", "echo 'graphics: splendid'", Graphics::Broken, ""},
                      ProbeCase{"says_nothing", "true", Graphics::Broken, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicsCheckStart, ACheckThatCannotStartOrIsEndedEarlyNotesNothing) {
    SetLogEcho(false);
    const fs::path dir = NoteDir("cannot-start");
    ClearLog();
    {
        // A check that never ran says nothing about the driver, so the answer is Unknown rather
        // than Broken and no note is left to steer later starts.
        GraphicsProbe probe({"/nonexistent/chillypops", "--probe-graphics"}, dir, "x11");
        probe.Start();
        EXPECT_EQ(probe.Wait(), Graphics::Unknown);
    }
    EXPECT_EQ(WarningsNaming("/nonexistent/chillypops"), 1);
    {
        GraphicsProbe probe({"/bin/sh", "-c", "exec sleep 30"}, dir, "x11");
        probe.Start();
    } // the game quit first: the child is ended at once
    // Both probes above used this folder, so one look covers the failed start and the early end.
    EXPECT_FALSE(fs::exists(dir / GraphicsNote::kFile));
    fs::remove_all(dir);
}

TEST(GraphicsCheckStart, TheGamesOwnCheckAnswers) {
    SetLogEcho(false);
    const fs::path dir = NoteDir("real");
    // Starting a real driver can be slow, hence 30 s. Which answer is right depends on the
    // machine, so only Broken and Unknown are ruled out.
    GraphicsProbe probe({CHILLY_GAME_EXE, "--probe-graphics"}, dir, "offscreen", std::chrono::seconds(30));
    probe.Start();
    const Graphics answer = probe.Wait();
    EXPECT_NE(answer, Graphics::Broken);
    EXPECT_NE(answer, Graphics::Unknown);
    fs::remove_all(dir);
}

// Which device folders hold a graphics device the check must start a driver to learn about; with
// none it answers without one (and stays small).
TEST(GraphicsCheckStart, KnowsAGraphicsDeviceByItsNode) {
    struct Case {
        const char* name;
        // Paths under the device folder; one ending in a slash is made as a folder with nothing in
        // it.
        std::vector<std::string> nodes;
        bool device;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"dri_without_nodes", {"dri/by-path/"}, false},
        {"render_node", {"dri/renderD128"}, true},
        {"card", {"dri/card0"}, true},
        {"nvidia", {"nvidia0"}, true},
        {"other_devices", {"null", "tty0", "fb0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = NoteDir(std::string("devices-") + c.name);
        fs::create_directories(dir);
        for (const std::string& node : c.nodes) {
            // For "dri/card0" this makes "dri"; for "dri/by-path/" the parent is "dri/by-path"
            // itself, so the folder exists and the next line adds no file. Plain files stand in
            // for devices, so the answer has to come from names, not file types.
            fs::create_directories((dir / node).parent_path());
            if (node.back() != '/') std::ofstream(dir / node).put('\n');
        }
        EXPECT_EQ(HasGraphicsDevice(dir), c.device);
        fs::remove_all(dir);
    }
}

// A window starts on the software renderer until the check has answered, and a note that says
// "graphics processor" when the accelerated renderer turns out to draw on the CPU (or not to
// start at all) is corrected: the window still opens and draws.
TEST(GraphicsChoice, StartsOnTheSoftwareRendererAndCorrectsAWrongNote) {
    SetLogEcho(false);
    for (const Graphics noted : {Graphics::Unknown, Graphics::CpuOpenGl, Graphics::Gpu}) {
        SCOPED_TRACE(GraphicsWord(noted));
        const fs::path dir = NoteDir(std::string("choice-") + GraphicsWord(noted));
        // For Unknown this leaves no note, which gives the start that knows nothing yet.
        GraphicsNote::Write(dir, "offscreen", noted, "");
        SdlAppOptions options;
        options.contentDir = fs::path(CHILLY_TEST_DIR) / ".." / "content";
        // The app looks for the note in its raster cache folder, so this is what makes it find the
        // one just written.
        options.rasterCacheDir = dir;
        SdlApp app(options);
        std::string error;
        ASSERT_TRUE(app.Init(error)) << error;
        if (noted != Graphics::Gpu) {
            EXPECT_TRUE(app.renderer()->software());
            // Starting on the software renderer must leave the note as it was.
            EXPECT_EQ(GraphicsNote::Read(dir, "offscreen"), noted);
        } else if (app.renderer()->software()) { // this machine's OpenGL draws on the CPU, or there is none
            // Reached only when the note promised a graphics processor and the app fell back; if
            // the accelerated renderer held, there is nothing to correct.
            const Graphics now = GraphicsNote::Read(dir, "offscreen");
            EXPECT_TRUE(now == Graphics::CpuOpenGl || now == Graphics::NoAcceleration) << GraphicsWord(now);
        }
        fs::remove_all(dir);
    }
}

} // namespace
} // namespace cp::sdl::test
