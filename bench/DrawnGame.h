#pragma once
// The game at its main menu as a window starts it, for the benchmarks that play it through: a
// fresh data folder, online, no adverts, the first frame drawn off-screen, the next scenes'
// pictures made aside while the running one plays (as a window makes them), settings written on
// their own thread. Each frame is then drawn with `off->renderer()->Draw(*rt)`.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "backend/sdl/OffscreenRenderer.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/SceneAhead.h"
#include "platform/Ads.h"
#include "platform/AppServices.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"

namespace cp::bench {

struct DrawnGame {
    std::filesystem::path data;
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<sdl::OffscreenRenderer> off;
    std::string error; // why it did not start; empty when it did

    explicit DrawnGame(const std::string& name)
        : data(std::filesystem::temp_directory_path() / ("chilly-bench-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(data);
        RuntimeConfig config;
        config.contentDir = CHILLY_SOURCE_CONTENT;
        config.settingsFile = data / "settings.json";
        config.deterministicLoads = true;
        rt = std::make_unique<Runtime>(config);
        rt->app().SetOnline(true);
        if (auto* local = dynamic_cast<LocalAdsSdk*>(&rt->ads())) local->SetMode(LocalAdsMode::None);
        if (!rt->LoadSceneNow(0)) {
            error = "the main menu could not be loaded";
            return;
        }
        off = std::make_unique<sdl::OffscreenRenderer>();
        rt->StartPendingComponents();  // as a window's start does before its first frame
        if (!off->Render(*rt, error)) return; // the first frame, as a window's start draws it
        rt->SetScenePreparer(off->renderer()->sceneAhead());
        rt->settings().WriteInBackground();
    }
    ~DrawnGame() {
        off.reset();
        rt.reset();
        std::filesystem::remove_all(data);
    }
    DrawnGame(const DrawnGame&) = delete;
    DrawnGame& operator=(const DrawnGame&) = delete;
};

} // namespace cp::bench
