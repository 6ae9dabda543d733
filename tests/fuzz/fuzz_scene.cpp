// Any bytes as a scene file: a clear error, or a scene that builds and runs a few frames.
#include "game/GameComponents.h"
#include "platform/Animator.h"
#include "platform/DrawList.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static cp::Runtime* rt = [] {
        cp::SetLogEcho(false);
        cp::RegisterPlatformComponents();
        cp::RegisterGameComponents();
        cp::RuntimeConfig config;
        config.contentDir = CHILLY_SOURCE_CONTENT;
        config.deterministicLoads = true;
        return new cp::Runtime(config);
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The same bytes as an animation clip.
    std::string clipError;
    (void)cp::ClipLibrary::Parse(text, "fuzz", clipError);

    cp::SceneReadResult read = cp::ParseScene(text, "fuzz.json");
    if (read.data) {
        rt->ReplaceScene(*read.data, 0);
        for (int i = 0; i < 3; ++i) {
            rt->Frame(1.0 / 60, {});
            (void)cp::BuildDrawList(*rt);
        }
    }
    cp::ClearLog();
    return 0;
}
