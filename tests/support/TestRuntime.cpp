/*
 * Gives a test its own runtime with a cleared log and a settings folder, then loads scenes into it
 * and steps it by a fixed time per frame.
 */
#include "support/TestRuntime.h"

#include <cmath>
#include <unistd.h>

#include <gtest/gtest.h>

#include "game/GameComponents.h"
#include "platform/Log.h"
#include "platform/PlatformComponents.h"
#include "support/FixtureComponents.h"
#include "support/RunName.h"

namespace cp::test {

std::filesystem::path FixtureContent() { return std::filesystem::path(CHILLY_TEST_DIR) / "fixtures" / "content"; }

TestRuntime::TestRuntime(std::filesystem::path content, double fps) : dt_(1.0 / fps) {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() / ("chillypops-test-" + cp::test::RunName() + "-" + std::to_string(++counter));
    // Process ids come round again, so a run that was killed may have left settings under this
    // name.
    std::filesystem::remove_all(dir_);
    RegisterPlatformComponents();
    RegisterGameComponents();
    RegisterFixtureComponents();
    SetLogEcho(false);
    SetDebugLog(true);
    ClearLog();
    RuntimeConfig cfg;
    cfg.contentDir = std::move(content);
    cfg.settingsFile = dir_ / "settings.json";
    cfg.deterministicLoads = true;
    rt_ = std::make_unique<Runtime>(cfg);
}

TestRuntime::~TestRuntime() {
    // The runtime goes before its folder, so nothing it writes while closing is left behind.
    rt_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TestRuntime::Scene(const std::string& json, int index) {
    auto r = ParseScene(json, "test scene");
    ASSERT_TRUE(r.data) << r.error;
    ASSERT_TRUE(rt_->ReplaceScene(*r.data, index)) << LogLines().back().text;
}

void TestRuntime::Frames(int n, InputState input) {
    for (int i = 0; i < n; ++i) rt_->Frame(dt_, input);
}

// Part frames round up: 0.51 seconds at 60 a second is 30.6, so 31 frames. The 1e-6 keeps a
// quotient a hair over 120 from giving 121.
void TestRuntime::Run(double seconds, InputState input) { Frames(static_cast<int>(std::ceil(seconds / dt_ - 1e-6)), input); }

} // namespace cp::test
