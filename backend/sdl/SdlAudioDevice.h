#pragma once
// Sound through SDL_mixer (opened on first use, SdlLibraries.h; without it the device is silent):
// clips (OGG or WAV under content/sounds) are loaded once and cached
// by name; each play gets a voice number and a mixer channel, more channels being allocated as
// needed. Without a sound device it reports that once and plays silently, like a silent device.
// The device may be opened a little later than it is made (see Open).
// A long clip (music) is decoded on a worker thread the first time it is played, so that start-up
// does not wait for it: its voice exists at once and starts sounding when the clip is ready.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backend/sdl/MixLimiter.h"
#include "platform/AudioDevice.h"

struct Mix_Chunk;

namespace cp::sdl {

struct SoundLibrary;

class SdlAudioDevice : public AudioDevice {
public:
    // `openLater`: the device is opened by Open (the app does it once its first frame is on
    // screen: opening a sound device takes milliseconds); voices asked for before then wait.
    explicit SdlAudioDevice(std::filesystem::path soundsDir, bool openLater = false);
    // Loads SDL_mixer and opens the sound device, here and now; voices asked for meanwhile (from
    // other threads) wait for it rather than for the lock.
    void Open();
    // The same on a thread of its own, so that loading the mixer and its codecs never sits on
    // the frame path; WaitForOpen (or the destructor) waits for it. Without threads (a page) it
    // is Open, on the browser's main thread, where a page's sound must start.
    void OpenAside();
    void WaitForOpen();
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int Play(const std::string& clip, bool loop, float volume) override;
    void Stop(int voice) override;
    void SetVolume(int voice, float volume) override;
    void SetMuted(bool muted) override;

    bool opened() const { return opened_.load(); }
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
    // The mixer sums the clips at this master volume (of MIX_MAX_VOLUME, 128): 6 dB of room
    // for clips that sound together, given back by the limiter on the summed stream.
    static constexpr int kHeadroomVolume = 64;
    // The limiter on the summed stream (nullptr when silent); its figures for tests.
    const MixLimiter* limiter() const { return limiter_.get(); }

private:
    // Callers hold mutex_. nullptr when the clip is missing or still being decoded (`pending`).
    Mix_Chunk* Chunk(const std::string& clip, bool& pending);
    Mix_Chunk* Decode(const std::string& bytes) const; // a whole file's bytes
    std::string SoundName(const std::string& clip, const std::string& ext) const; // for messages
    int StartChannel(Mix_Chunk* chunk, bool loop, float volume, int voice);
    void Decoded(const std::string& clip, Mix_Chunk* chunk, const std::string& error);
    void StartDecoding(const std::string& clip, const std::filesystem::path& file); // callers hold mutex_
    void FlushWarnings();
    int ChannelOf(int voice) const; // -1 when the voice no longer owns a channel

    std::filesystem::path dir_;
    const SoundLibrary* mix_ = nullptr; // set once opened
    std::atomic<bool> opened_{false};
    bool audioSystemStarted_ = false; // started without a device: stopped at the end
    bool openLater_ = false;          // not opened yet: Open will
    bool openTried_ = false;
    std::thread opener_; // OpenAside's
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
    std::unique_ptr<MixLimiter> limiter_; // runs on the mixer's thread, set before it starts
    mutable std::mutex mutex_;
};

} // namespace cp::sdl
