#pragma once
// A runtime for tests: fixture content, no window, settings in a fresh temporary folder.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Runtime.h"
#include "platform/SceneLoader.h"

namespace cp::test {

std::filesystem::path FixtureContent();

class TestRuntime {
public:
    explicit TestRuntime(std::filesystem::path content = FixtureContent(), double fps = 60);
    ~TestRuntime();
    Runtime& rt() { return *rt_; }
    Runtime* operator->() { return rt_.get(); }
    // Builds a scene from JSON text (fails the test on a loader error).
    void Scene(const std::string& json, int index = 0);
    void Frames(int n, InputState input = {});
    // Frames for `seconds` of game time.
    void Run(double seconds, InputState input = {});
    double dt() const { return dt_; }
    const std::filesystem::path& dataDir() const { return dir_; }

private:
    std::filesystem::path dir_;
    double dt_;
    std::unique_ptr<Runtime> rt_;
};

} // namespace cp::test
