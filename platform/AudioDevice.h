#pragma once
// The sound output a back end provides. Clips are named by their path under content/sounds
// without the extension ("music-loop" is content/sounds/music-loop.ogg).
#include <string>

namespace cp {

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Starts a clip; returns a voice number (> 0), or 0 when nothing could be played.
    virtual int Play(const std::string& clip, bool loop, float volume) = 0;
    virtual void Stop(int voice) = 0;
    virtual void SetVolume(int voice, float volume) = 0;
    virtual void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

private:
    bool muted_ = false;
};

// No sound device: a headless run keeps the same audio-source state without output.
class SilentAudioDevice : public AudioDevice {
public:
    int Play(const std::string&, bool, float) override { return ++last_; }
    void Stop(int) override {}
    void SetVolume(int, float) override {}

private:
    int last_ = 0;
};

} // namespace cp
