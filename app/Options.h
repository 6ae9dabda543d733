#pragma once
// The command line of chillypops.
#include <filesystem>
#include <optional>
#include <string>

namespace cp {

struct Options {
    bool help = false;
    bool headless = false;
    std::filesystem::path script;       // walkthrough to run (headless)
    std::filesystem::path recordSound;  // headless: play the script with its sound, recorded here
    std::filesystem::path screenshot;   // render off-screen to this PNG and exit
    double screenshotAt = 2.0;          // seconds of play before the screenshot
    std::filesystem::path dataDir;      // empty: the user's data folder
    std::filesystem::path contentDir;   // empty: found next to the program
    std::filesystem::path sceneFile;    // a scene file to start with instead of a build index
    double fps = 60;
    unsigned seed = 1;
    int scene = 0;
    int product = 0;                    // 0: as the selection screen sets it
    std::optional<bool> online;
    std::string ads;                    // fill | fail | none; empty: fill in a window, none off-screen
    std::string links;                  // all | web | none: which links open without a window (empty: all)
    std::string lang;                   // a language code; empty: the grown-ups' choice, else the system's
    int width = 1280, height = 723;
    bool windowGiven = false;           // --window: that size as it is, not fitted to the screen
    bool fullscreen = false;
    bool firstFrameOnly = false;        // present one frame, say so and exit (start-up benchmark)
    bool probeGraphics = false;         // say what draws with the accelerated renderer and exit
    bool debugLog = false;              // debug lines (written every frame) too
    std::optional<unsigned long long> monkey; // play random input from this seed, headless
    long long monkeyEvents = 10000;
    int monkeyDrawEvery = 0;            // also draw off-screen every N events (0: never)
    bool monkeyTrace = false;
};

// Reads argv; false with `error` set on a bad option.
bool ParseOptions(int argc, char** argv, Options& out, std::string& error);
const char* Usage();

} // namespace cp
