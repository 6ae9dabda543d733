// Where the game keeps its files: the app's folders from the system, the settings of earlier
// versions found and kept, the raster cache's folder, and the log lines handed to SDL's log.
#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "backend/sdl/AppFolders.h"
#include "backend/sdl/SdlLog.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "support/RunName.h"

namespace cp::sdl::test {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts them back after it.
class Environment : public ::testing::Test {
protected:
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) saved_[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("chillypops-folders-" + cp::test::RunName());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void Write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::map<std::string, std::optional<std::string>> saved_;
    fs::path root_;
};

using AppFoldersTest = Environment;

TEST_F(AppFoldersTest, AreTheSystemsFoldersForTheAppIdentifier) {
    // Points the system's data folder into the test's own root, because FoldersFor creates the
    // folder and would otherwise do so in the user's real one.
    Set("XDG_DATA_HOME", (root_ / "share").c_str());
    const AppFolders folders = FoldersFor("io.chillypops.game");
    EXPECT_EQ(fs::weakly_canonical(folders.data), fs::weakly_canonical(root_ / "share" / "io.chillypops.game"));
    EXPECT_TRUE(fs::is_directory(folders.data));
    EXPECT_EQ(folders.cache, folders.data / "cache");
}

TEST_F(AppFoldersTest, EarlierVersionsFolderFollowsXdgThenHome) {
    Set("HOME", "/home/kid");
    Set("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(LegacyDataDir(), fs::path("/data/xdg/chillypops"));
    // A relative path counts as if the variable were unset, so the folder under HOME is used.
    Set("XDG_DATA_HOME", "relative/is/ignored");
    EXPECT_EQ(LegacyDataDir(), fs::path("/home/kid/.local/share/chillypops"));
    Set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(LegacyDataDir(), fs::path("/home/kid/.local/share/chillypops"));
}

// The XDG rules: an empty or relative XDG_DATA_HOME is ignored, as if unset. Taken as it is, an
// empty one made the folder at the root of the file system, a relative one wherever the game
// was started.
TEST_F(AppFoldersTest, AnEmptyOrRelativeDataHomeIsIgnored) {
    Set("HOME", (root_ / "home").c_str());
    const fs::path here = fs::current_path();
    fs::current_path(root_);
    for (const char* invalid : {"", "relative/share"}) {
        Set("XDG_DATA_HOME", invalid);
        const AppFolders folders = FoldersFor("io.chillypops.game");
        EXPECT_EQ(fs::weakly_canonical(folders.data), fs::weakly_canonical(root_ / "home" / ".local" / "share" / "io.chillypops.game"))
            << "XDG_DATA_HOME=\"" << invalid << "\"";
    }
    EXPECT_FALSE(fs::exists(root_ / "relative"));
    fs::current_path(here);
}

TEST_F(AppFoldersTest, EarlierSettingsAreCopiedOnceAndKept) {
    const fs::path old = root_ / "old", fresh = root_ / "new";
    Write(old / "settings.json", R"({"lock": 1, "Concent": 1})");
    // First start of this version: the old file is copied, and stays.
    const fs::path file = SettingsFileIn(fresh, old);
    EXPECT_EQ(file, fresh / "settings.json");
    // Each Settings object here is built anew from the path, so the value comes from the file and
    // not from an earlier object's memory.
    EXPECT_EQ(Settings(file).GetInt("lock"), 1);
    EXPECT_EQ(Read(old / "settings.json"), R"({"lock": 1, "Concent": 1})");
    // Later starts keep what this version wrote.
    ASSERT_TRUE(Settings(file).SetInt("lock", 0));
    // The old file still says 1, so reading 0 proves that a second call does not copy over a file
    // that already exists.
    EXPECT_EQ(Settings(SettingsFileIn(fresh, old)).GetInt("lock"), 0);
    // No file under the temporary name may remain once the copy is in place.
    EXPECT_FALSE(fs::exists(fresh / "settings.json.moving"));
}

TEST_F(AppFoldersTest, WithoutEarlierSettingsOrAPlaceToCopyThem) {
    const fs::path old = root_ / "old", fresh = root_ / "new";
    EXPECT_EQ(SettingsFileIn(fresh, old), fresh / "settings.json"); // a first run: nothing to copy
    // An empty old folder means that there is no earlier place to look in.
    EXPECT_EQ(SettingsFileIn(fresh, {}), fresh / "settings.json");
    Write(old / "settings.json", R"({"lock": 1})");
    EXPECT_EQ(SettingsFileIn(old, old), old / "settings.json"); // the same folder: nothing to do
    Write(fresh, "a file where the folder should be"); // nothing can be copied in
    EXPECT_EQ(SettingsFileIn(fresh, old), old / "settings.json"); // read where they are
}

TEST_F(AppFoldersTest, RasterCacheFolderFromTheEnvironmentOrTheCacheFolder) {
    Set("CHILLY_RASTER_CACHE", "/tmp/somewhere");
    EXPECT_EQ(RasterCacheDir("/c"), fs::path("/tmp/somewhere"));
    Set("CHILLY_RASTER_CACHE", "off");
    EXPECT_TRUE(RasterCacheDir("/c").empty());
    Set("CHILLY_RASTER_CACHE", "");
    EXPECT_TRUE(RasterCacheDir("/c").empty());
    Set("CHILLY_RASTER_CACHE", nullptr);
    EXPECT_EQ(RasterCacheDir("/c"), fs::path("/c/raster"));
    // Without a cache folder the result is empty too, not a "raster" folder relative to wherever
    // the game was started.
    EXPECT_TRUE(RasterCacheDir({}).empty());
}

struct SdlLine {
    SDL_LogPriority priority;
    std::string text;
};

// SDL passes back the pointer it was registered with, here the vector. The text is copied into a
// string because the line is read long after this call returns.
void Capture(void* lines, int, SDL_LogPriority priority, const char* text) {
    static_cast<std::vector<SdlLine>*>(lines)->push_back({priority, text});
}

TEST(SdlLog, LinesReachSdlsLogAtTheirLevelAndDebugLinesOnlyWhenOn) {
    SDL_LogOutputFunction savedFn = nullptr;
    void* savedData = nullptr;
    // The output function is process-wide, and Capture writes to a local vector, so the earlier
    // function must be back before the test returns.
    SDL_LogGetOutputFunction(&savedFn, &savedData);
    std::vector<SdlLine> lines;
    SDL_LogSetOutputFunction(Capture, &lines);
    SetLogEcho(true);
    ClearLog();

    SetDebugLog(false);
    UseSdlLog();
    Log("Network is ok!");
    LogWarning("a warning");
    LogError("an error");
    LogDebug("X1 :0.25"); // off: neither passed on nor kept
    EXPECT_FALSE(LogContains("X1 :"));
    // UseSdlLog is called again after debug lines are turned on, as it also was after they were
    // turned off.
    SetDebugLog(true);
    UseSdlLog();
    LogDebug("X1 :0.5");
    StopSdlLog();
    Log("after"); // back on stderr

    // Everything global is put back before the ASSERT below, which leaves the test at once when it
    // fails.
    SDL_LogSetOutputFunction(savedFn, savedData);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_APPLICATION, SDL_LOG_PRIORITY_INFO);
    SetLogEcho(false);
    // Four lines: information, warning, error and the second debug line. The first debug line and
    // "after" must be missing. The indexing below relies on this count.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].priority, SDL_LOG_PRIORITY_INFO);
    EXPECT_EQ(lines[0].text, "Network is ok!");
    EXPECT_EQ(lines[1].priority, SDL_LOG_PRIORITY_WARN);
    EXPECT_EQ(lines[2].priority, SDL_LOG_PRIORITY_ERROR);
    EXPECT_EQ(lines[3].priority, SDL_LOG_PRIORITY_DEBUG);
    EXPECT_EQ(lines[3].text, "X1 :0.5");
    EXPECT_TRUE(LogContains("X1 :0.5")); // kept for `expect log` too
}

} // namespace
} // namespace cp::sdl::test
