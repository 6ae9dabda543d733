#pragma once
// Sound through SDL_mixer: clips (OGG or WAV under content/sounds) are loaded once and cached
// by name; each play gets a voice number and a mixer channel, more channels being allocated as
// needed. Without a sound device it reports that once and plays silently, like a silent device.
// The device may be opened a little later than it is made (see Open).
// A long clip (music) is decoded on a worker thread the first time it is played, so that start-up
// does not wait for it: its voice exists at once and starts sounding when the clip is ready.
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"

struct Mix_Chunk;

namespace cp::sdl {

class SdlAudioDevice : public AudioDevice {
public:
    // `openLater`: the device is opened by Open (the app does it once its first frame is on
    // screen: opening a sound device takes milliseconds); voices asked for before then wait.
    explicit SdlAudioDevice(std::filesystem::path soundsDir, bool openLater = false);
    void Open();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int Play(const std::string& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetMuted(bool muted) override;

    bool opened() const { return opened_; }
    // True while the voice is still sounding (always false when silent).
    bool IsPlaying(int voice) const;
    int channelCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return channels_;
    }
    // Returns once every clip being decoded aside is ready (its waiting voices sounding).
    void WaitForDecoding();
    // While held, long clips asked for wait to be decoded (their voices wait too) until the hold
    // is lifted: the app holds them until its first frame is on screen.
    void HoldDecoding(bool hold);
    // Suspends and resumes all output (the app going to the background and back).
    void Pause(bool paused);

    static constexpr int kInitialChannels = 16;

private:
    // Callers hold mutex_. nullptr when the clip is missing or still being decoded (`pending`).
    Mix_Chunk* Chunk(const std::string& clip, bool& pending);
    int StartChannel(Mix_Chunk* chunk, bool loop, float volume, int voice);
    void Decoded(const std::string& clip, Mix_Chunk* chunk, const std::string& error);
    void StartDecoding(const std::string& clip, const std::filesystem::path& file); // callers hold mutex_
    void FlushWarnings();
    int ChannelOf(int voice) const; // -1 when the voice no longer owns a channel

    std::filesystem::path dir_;
    bool opened_ = false;
    bool audioSystemStarted_ = false; // started without a device: stopped at the end
    bool openLater_ = false;          // not opened yet: Open will
    bool openTried_ = false;
    bool pausedEarly_ = false;        // the app went to the background before Open
    int channels_ = 0;
    int nextVoice_ = 0;
    std::vector<int> voiceOnChannel_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> missing_;
    struct Waiting {
        std::string clip;
        bool loop;
        float volume;
    };
    std::map<int, Waiting> waiting_;     // voices whose clip is being decoded
    std::set<std::string> decoding_;
    std::vector<std::thread> decoders_;
    bool holding_ = false;
    std::vector<std::pair<std::string, std::filesystem::path>> held_; // clips to decode once the hold is lifted
    std::vector<std::string> warnings_; // from decoders, logged on the caller's thread
    mutable std::mutex mutex_;
};

} // namespace cp::sdl
