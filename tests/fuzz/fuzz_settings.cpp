// Any bytes as the settings file: the game starts with what can be read, keeps the rest aside,
// and goes on storing values.
#include <cstdlib>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const bool quiet = (cp::SetLogEcho(false), true);
    (void)quiet;
    const fs::path dir = cp::fuzz::Folder() / "settings";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.json";
    cp::fuzz::WriteFile(file, data, size);
    {
        cp::Settings settings(file);
        for (const auto& [key, value] : settings.Values())
            if (key.empty()) std::abort();
        if (!settings.SetInts({{"ConsentSet", 1}, {"Concent", 1}})) std::abort(); // a damaged file is kept aside, never in the way
    }
    cp::Settings again(file);
    if (again.GetInt("ConsentSet") != 1 || again.GetInt("Concent") != 1) std::abort();
    cp::ClearLog();
    return 0;
}
