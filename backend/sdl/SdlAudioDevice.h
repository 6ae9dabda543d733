#pragma once
// Sound through SDL_mixer: clips (OGG or WAV under content/sounds) are loaded once and cached
// by name; each play gets a voice number and a mixer channel, more channels being allocated as
// needed. Without a sound device it reports that once and plays silently, like a silent device.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

struct Mix_Chunk;

namespace cp::sdl {

class SdlAudioDevice : public AudioDevice {
public:
    explicit SdlAudioDevice(std::filesystem::path soundsDir);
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
    int channelCount() const { return channels_; }
    // Suspends and resumes all output (the app going to the background and back).
    void Pause(bool paused);

    static constexpr int kInitialChannels = 16;

private:
    Mix_Chunk* Chunk(const std::string& clip);
    int ChannelOf(int voice) const; // -1 when the voice no longer owns a channel

    std::filesystem::path dir_;
    bool opened_ = false;
    int channels_ = 0;
    int nextVoice_ = 0;
    std::vector<int> voiceOnChannel_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::set<std::string> missing_;
};

} // namespace cp::sdl
