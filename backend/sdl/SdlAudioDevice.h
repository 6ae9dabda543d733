#pragma once
// Sound through SDL_mixer (opened on first use, SdlLibraries.h; without it the device is silent):
// clips (OGG or WAV under content/sounds) are loaded once and cached
// by name; each play gets a voice number and a mixer channel, more channels being allocated as
// needed. Without a sound device it reports that once and plays silently, like a silent device.
// The device may be opened a little later than it is made (see Open).
// A large clip is read on a worker thread the first time it is played, so that start-up does not
// wait for it: its voice exists at once and starts sounding when the clip is ready. A long one
// (kStreamSeconds or more: the music) is not decoded whole but kept as its file's bytes,
// compressed, and played on SDL_mixer's music stream, decoded a piece at a time as the mixer
// needs it: the same samples, at the same volume, looped without a seam, through the same
// limiter, for a fraction of the memory. The stream holds one clip at a time: a second long clip
// sounding meanwhile is decoded whole and played on a channel like a short one.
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
    // Clips that play this long or longer (and whose file is large enough to be read aside) are
    // streamed rather than decoded whole: 5 s of stereo at 44.1 kHz is 0.9 MB decoded.
    static constexpr double kStreamSeconds = 5.0;
    // True while the voice plays on the music stream (for tests).
    bool IsStreamed(int voice) const;
    // The mixer sums the clips at this master volume (of MIX_MAX_VOLUME, 128): 6 dB of room
    // for clips that sound together, given back by the limiter on the summed stream.
    static constexpr int kHeadroomVolume = 64;
    // The limiter on the summed stream (nullptr when silent); its figures for tests.
    const MixLimiter* limiter() const { return limiter_.get(); }

private:
    struct Stream; // a long clip: its file's bytes and SDL_mixer's music over them
    // What a clip plays from: a stream (long clips), a chunk (short ones, and a long one decoded
    // whole for a second voice), or nothing (missing).
    struct Sound {
        Stream* stream = nullptr;
        Mix_Chunk* chunk = nullptr;
    };
    // A clip read and made ready: streamed when it is long, else decoded.
    struct Loaded {
        std::unique_ptr<Stream> stream;
        Mix_Chunk* chunk = nullptr;
    };
    enum class Start { Started, Failed, Waits };

    // Callers hold mutex_. Nothing when the clip is missing or still being made ready (`pending`).
    Sound Find(const std::string& clip, bool& pending);
    Mix_Chunk* Decode(const std::string& bytes) const; // a whole file's bytes
    Loaded Load(std::string bytes) const;              // a large file's bytes: streamed or decoded
    std::string SoundName(const std::string& clip, const std::string& ext) const; // for messages
    // Starts the voice on the stream when the clip has one and the stream is free, else on a
    // channel; a long clip whose stream is taken is decoded whole first (Waits). Callers hold mutex_.
    Start StartVoice(const std::string& clip, const Sound& sound, bool loop, float volume, int voice);
    int StartChannel(Mix_Chunk* chunk, bool loop, float volume, int voice);
    bool StartStream(Stream& stream, bool loop, float volume, int voice);
    bool StreamFree() const;
    int StreamVolume() const; // the music stream's mixer volume: as a channel's, with the master's
    void Ready(const std::string& clip, Loaded loaded, const std::string& error);
    void StartDecoding(const std::string& clip, const std::filesystem::path& file); // callers hold mutex_
    void DecodeWhole(const std::string& clip, const Stream& stream);              // callers hold mutex_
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
    std::map<std::string, std::unique_ptr<Stream>> streams_;
    int streamVoice_ = 0; // the voice last started on the music stream
    float streamVolume_ = 1;
    std::set<std::string> missing_;
    struct Waiting {
        std::string clip;
        bool loop;
        float volume;
    };
    std::map<int, Waiting> waiting_;     // voices whose clip is being made ready
    std::set<std::string> decoding_;
    std::vector<std::thread> decoders_;
    bool holding_ = false;
    std::vector<std::pair<std::string, std::filesystem::path>> held_; // clips to decode once the hold is lifted
    std::vector<std::string> warnings_; // from decoders, logged on the caller's thread
    std::unique_ptr<MixLimiter> limiter_; // runs on the mixer's thread, set before it starts
    mutable std::mutex mutex_;
};

} // namespace cp::sdl
