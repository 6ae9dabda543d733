/*
 * Measures the sound's progress purely by the size of the output file. The constructor sets SDL's
 * environment and opens the device; Pace then polls the file's size and blocks its caller until
 * the bytes cover the game's time.
 */
#include "backend/sdl/SoundRecording.h"

#include <cstdlib>
#include <thread>

#include "backend/sdl/SdlAudioDevice.h"
#include "platform/Log.h"

namespace cp::sdl {
namespace {
// Milliseconds the disk driver waits per buffer of 1024 samples (23 ms of sound): about six
// times real time, slow enough for the game to keep up.
constexpr const char* kDiskDelayMs = "4";
constexpr auto kStalled = std::chrono::seconds(3);
} // namespace

SoundRecording::SoundRecording(const std::filesystem::path& soundsDir, const std::filesystem::path& file) : file_(file) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", kDiskDelayMs, 1);
    // SDL reads these variables when it starts audio, so they must be set before the device is
    // made.
    device_ = std::make_shared<SdlAudioDevice>(soundsDir);
    if (!device_->opened()) LogWarning("sound recording: no sound device on the disk driver; nothing is recorded");
}

SoundRecording::~SoundRecording() = default;

double SoundRecording::secondsWritten() const {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file_, ec);
    // An unreadable or missing file counts as 0 s; otherwise 441000 bytes / (44100 * 2 * 2) gives
    // 2.5 s.
    return ec ? 0.0 : static_cast<double>(bytes) / (kFrequency * kChannels * kBytesPerSample);
}

void SoundRecording::Pace(double gameSeconds) {
    if (stalled_ || !device_->opened()) return;
    double last = secondsWritten();
    auto grewAt = std::chrono::steady_clock::now();
    while (last < gameSeconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double now = secondsWritten();
        if (now > last) {
            last = now;
            // Each growth restarts the kStalled wait, so slow writing alone doesn't end the
            // pacing.
            grewAt = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - grewAt > kStalled) {
            LogWarning("sound recording: the sound stopped being written; the rest plays unpaced");
            // Stays set, so later calls return at once instead of waiting again.
            stalled_ = true;
            return;
        }
    }
}

} // namespace cp::sdl
