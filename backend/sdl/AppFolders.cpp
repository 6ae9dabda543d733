#include "backend/sdl/AppFolders.h"

#include <SDL_error.h>
#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace cp::sdl {
namespace {
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kLegacyFolder = "chillypops";

bool Absolute(const char* path) { return path && path[0] == '/'; }

// The XDG rules: an empty or relative XDG_DATA_HOME is ignored, as if unset (SDL would otherwise
// use it as it is: a folder at the root of the file system, or under wherever the game was
// started). With no absolute HOME either, the user's home folder from the system stands in.
void IgnoreInvalidDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && !Absolute(xdg)) {
        LogWarning(std::string("XDG_DATA_HOME \"") + xdg + "\" is not an absolute path: ignored");
        ::unsetenv("XDG_DATA_HOME");
    }
    if (std::getenv("XDG_DATA_HOME") || Absolute(std::getenv("HOME"))) return;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && Absolute(pw->pw_dir))
        ::setenv("XDG_DATA_HOME", (fs::path(pw->pw_dir) / ".local" / "share").c_str(), 1);
    else
        ::unsetenv("HOME"); // SDL then gives no folder, rather than one relative to here
}
} // namespace

AppFolders FoldersFor(const std::string& appId) {
    AppFolders folders;
#if defined(__linux__) && !defined(__ANDROID__)
    IgnoreInvalidDataHome();
#endif
    char* pref = SDL_GetPrefPath("", appId.c_str());
    if (!pref) {
        LogWarning(std::string("the system gives no folder for the game's files (") + SDL_GetError() + ")");
        return folders;
    }
    folders.data = pref;
    SDL_free(pref);
    folders.cache = folders.data / "cache";
    return folders;
}

fs::path LegacyDataDir() {
    // A relative XDG_DATA_HOME is invalid and was ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); Absolute(xdg)) return fs::path(xdg) / kLegacyFolder;
    if (const char* home = std::getenv("HOME"); Absolute(home)) return fs::path(home) / ".local" / "share" / kLegacyFolder;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && Absolute(pw->pw_dir)) return fs::path(pw->pw_dir) / ".local" / "share" / kLegacyFolder;
    return {};
}

fs::path SettingsFileIn(const fs::path& dataDir, const fs::path& legacyDir) {
    const fs::path file = dataDir / kSettingsFile;
    std::error_code ec;
    if (legacyDir.empty() || fs::exists(file, ec)) return file;
    const fs::path old = legacyDir / kSettingsFile;
    // Both paths may name one folder, for instance through a symlink, and then there is nothing to
    // copy. A missing data folder makes the comparison fail, which counts as different.
    if (!fs::is_regular_file(old, ec) || fs::equivalent(old.parent_path(), dataDir, ec)) return file;
    fs::create_directories(dataDir, ec);
    // The temporary sits in the same folder as the target because a rename replaces a file in one
    // step only within one filesystem.
    const fs::path temp = dataDir / (std::string(kSettingsFile) + ".moving");
    fs::copy_file(old, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        LogWarning("could not copy the settings of " + old.string() + " to " + file.string() + ": using them where they are");
        return old;
    }
    Log("settings of " + old.string() + " copied to " + file.string());
    return file;
}

fs::path RasterCacheDir(const fs::path& cache) {
    if (const char* env = std::getenv("CHILLY_RASTER_CACHE")) {
        if (!*env || std::strcmp(env, "off") == 0) return {};
        return env;
    }
    return cache.empty() ? fs::path() : cache / "raster";
}

} // namespace cp::sdl
