#pragma once
// A headless run with its sound: the clips are mixed as in a window and written to a file by
// SDL's disk driver (raw 16-bit stereo at 44.1 kHz), faster than real time, and the game keeps
// pace with the sound written, so every clip starts where it would in play. For measuring the
// mix (tools/mix-peak); nothing of it is in a window's game.
#include <chrono>
#include <filesystem>
#include <memory>

namespace cp::sdl {

class SdlAudioDevice;

class SoundRecording {
public:
    static constexpr int kFrequency = 44100, kChannels = 2, kBytesPerSample = 2;

    // Points SDL's disk driver at `file` and opens the sound device on it.
    SoundRecording(const std::filesystem::path& soundsDir, const std::filesystem::path& file);
    ~SoundRecording();
    SoundRecording(const SoundRecording&) = delete;
    SoundRecording& operator=(const SoundRecording&) = delete;

    std::shared_ptr<SdlAudioDevice> device() const { return device_; }
    // Waits until the sound written reaches `gameSeconds` (a game that waits for nothing runs
    // far ahead). Gives up, with one warning, when the file stops growing.
    void Pace(double gameSeconds);
    // Seconds of sound written so far.
    double secondsWritten() const;

private:
    std::filesystem::path file_;
    std::shared_ptr<SdlAudioDevice> device_;
    bool stalled_ = false;
};

} // namespace cp::sdl
