#pragma once
// An audio device that counts what the game asked it to play and stop.
#include <filesystem>
#include <map>
#include <string>

#include "platform/AudioDevice.h"

namespace cp::test {

class CountingAudio : public AudioDevice {
public:
    int Play(const std::string& clip, bool, float) override {
        ++plays[clip];
        voices[++last_] = clip;
        return last_;
    }
    void Stop(int voice) override { ++stops[voices[voice]]; }
    void SetVolume(int, float) override {}
    std::map<std::string, int> plays, stops;

private:
    std::map<int, std::string> voices;
    int last_ = 0;
};

inline std::filesystem::path GameContent() { return std::filesystem::path(CHILLY_TEST_DIR) / ".." / "content"; }

} // namespace cp::test
