#pragma once
// Where the game keeps its files, in the folders the system gives the app for its identifier
// (SDL_GetPrefPath: ~/.local/share/<id> on Linux, the app's own storage on a phone): the
// settings there, rasters and notes that may be lost under its "cache" folder. Earlier versions
// kept the settings in $XDG_DATA_HOME/chillypops or ~/.local/share/chillypops; that file is
// copied over the first time, and stays where it was.
#include <filesystem>
#include <string>

namespace cp::sdl {

struct AppFolders {
    std::filesystem::path data;  // empty when the system gives none
    std::filesystem::path cache; // empty likewise
};

// The folders for the app `appId` (made when missing).
AppFolders FoldersFor(const std::string& appId);

// Where earlier versions kept the settings; empty when no home folder is known.
std::filesystem::path LegacyDataDir();

// The settings file of `dataDir`. When it has none and `legacyDir` holds one, that file is copied
// in first (atomically; the old file is left as it is); when the copy cannot be made, the old
// file itself is used, so a player's settings are never lost on the way.
std::filesystem::path SettingsFileIn(const std::filesystem::path& dataDir, const std::filesystem::path& legacyDir);

// The raster cache folder: $CHILLY_RASTER_CACHE when set (empty or "off": none), else
// `cache`/raster (none when `cache` is empty).
std::filesystem::path RasterCacheDir(const std::filesystem::path& cache);

} // namespace cp::sdl
