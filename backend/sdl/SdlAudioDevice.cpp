#include "backend/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "backend/sdl/SdlLibraries.h"
#include "platform/Log.h"
#include "platform/compat/Threads.h"

namespace cp::sdl {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kMaxChannels = 256;
// Clips whose file is at least this large are decoded on a worker thread.
constexpr std::uintmax_t kDecodeAsideBytes = 64 * 1024;

int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

SdlAudioDevice::SdlAudioDevice(std::filesystem::path soundsDir, bool openLater) : dir_(std::move(soundsDir)), openLater_(openLater) {
    if (!openLater) Open();
}

void SdlAudioDevice::Open() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (openTried_) return;
        openTried_ = true;
    }
    // The slow part (the library and its codecs loaded, the device opened) runs unlocked:
    // openLater_ still holds, so voices asked for meanwhile wait in waiting_.
    const SoundLibrary* mix = SoundLib(); // says once in the log when it cannot be had
    bool systemStarted = false, deviceOpened = false;
    std::string warning;
    if (mix) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            warning = std::string("no sound: the audio system did not start: ") + SDL_GetError();
        } else {
            systemStarted = true;
            mix->Init(MIX_INIT_OGG);
            if (mix->OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSamples) != 0) {
                warning = std::string("no sound: no audio device could be opened: ") + Mix_GetError();
                mix->Quit();
            } else {
                deviceOpened = true;
            }
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    openLater_ = false;
    // Voices asked for before the device was open start now, or never when it does not open.
    auto early = std::move(waiting_);
    waiting_.clear();
    if (!warning.empty()) LogWarning(warning);
    if (!deviceOpened) {
        // Stopping the audio system waits for its device-watching thread (up to a tenth of a
        // second): left to the end, so that a start without sound is not held up.
        audioSystemStarted_ = systemStarted;
        return;
    }
    mix_ = mix;
    opened_ = true;
    channels_ = mix_->AllocateChannels(kInitialChannels);
    voiceOnChannel_.assign(channels_, 0);
    if (muted()) mix_->MasterVolume(0);
    for (const auto& [voice, w] : early) {
        bool pending = false;
        Mix_Chunk* chunk = Chunk(w.clip, pending);
        if (pending) waiting_[voice] = w;
        else if (chunk) StartChannel(chunk, w.loop, w.volume, voice);
    }
    if (pausedEarly_) mix_->Pause(-1);
}

void SdlAudioDevice::OpenAside() {
    if (!compat::kThreads) { // in a page: opened on the browser's main thread, as it must be
        Open();
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (openTried_ || opener_.joinable()) return;
    opener_ = std::thread([this] { Open(); });
}

void SdlAudioDevice::WaitForOpen() {
    std::thread opener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opener.swap(opener_);
    }
    if (opener.joinable()) opener.join();
}

void SdlAudioDevice::WaitForDecoding() {
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [clip, file] : held_) StartDecoding(clip, file);
        held_.clear();
        running.swap(decoders_);
    }
    for (auto& t : running) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    FlushWarnings();
}

SdlAudioDevice::~SdlAudioDevice() {
    WaitForOpen();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.clear(); // never started: nothing to wait for
    }
    WaitForDecoding();
    if (audioSystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (!opened_) return;
    mix_->HaltChannel(-1);
    for (auto& [name, chunk] : chunks_) mix_->FreeChunk(chunk);
    mix_->CloseAudio();
    mix_->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::FlushWarnings() {
    for (const auto& w : warnings_) LogWarning(w);
    warnings_.clear();
}

Mix_Chunk* SdlAudioDevice::Chunk(const std::string& clip, bool& pending) {
    pending = false;
    FlushWarnings();
    if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
    if (decoding_.count(clip)) {
        pending = true;
        return nullptr;
    }
    if (missing_.count(clip)) return nullptr;
    for (const char* ext : {".ogg", ".wav"}) {
        const auto file = dir_ / (clip + ext);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;
        // Without threads a long clip is decoded here, like a short one.
        if (compat::kThreads && std::filesystem::file_size(file, ec) >= kDecodeAsideBytes && !ec) {
            decoding_.insert(clip);
            if (holding_) held_.emplace_back(clip, file);
            else StartDecoding(clip, file);
            pending = true;
            return nullptr;
        }
        if (Mix_Chunk* chunk = mix_->LoadWavRw(SDL_RWFromFile(file.string().c_str(), "rb"), 1)) {
            chunks_[clip] = chunk;
            return chunk;
        }
        LogWarning("sound '" + clip + "' (" + file.string() + ") could not be read: " + Mix_GetError());
        missing_.insert(clip);
        return nullptr;
    }
    LogWarning("sound '" + clip + "' not found in " + dir_.string());
    missing_.insert(clip);
    return nullptr;
}

void SdlAudioDevice::StartDecoding(const std::string& clip, const std::filesystem::path& file) {
    decoders_.emplace_back([this, clip, file] {
        Mix_Chunk* chunk = mix_->LoadWavRw(SDL_RWFromFile(file.string().c_str(), "rb"), 1);
        const std::string error = chunk ? "" : "sound '" + clip + "' (" + file.string() + ") could not be read: " + Mix_GetError();
        Decoded(clip, chunk, error);
    });
}

void SdlAudioDevice::HoldDecoding(bool hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = hold;
    if (hold) return;
    for (const auto& [clip, file] : held_) StartDecoding(clip, file);
    held_.clear();
}

void SdlAudioDevice::Decoded(const std::string& clip, Mix_Chunk* chunk, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    decoding_.erase(clip);
    if (chunk) chunks_[clip] = chunk;
    else {
        missing_.insert(clip);
        warnings_.push_back(error);
    }
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.clip != clip) {
            ++it;
            continue;
        }
        if (chunk) StartChannel(chunk, it->second.loop, it->second.volume, it->first);
        it = waiting_.erase(it);
    }
}

int SdlAudioDevice::StartChannel(Mix_Chunk* chunk, bool loop, float volume, int voice) {
    int channel = mix_->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel < 0 && channels_ < kMaxChannels) {
        channels_ = mix_->AllocateChannels(std::min(channels_ * 2, kMaxChannels));
        voiceOnChannel_.resize(channels_, 0);
        channel = mix_->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    }
    if (channel < 0 || channel >= channels_) return 0;
    mix_->Volume(channel, MixVolume(volume));
    voiceOnChannel_[channel] = voice;
    return voice;
}

int SdlAudioDevice::Play(const std::string& clip, bool loop, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openLater_) { // sounds once the device is open
        waiting_[++nextVoice_] = {clip, loop, volume};
        return nextVoice_;
    }
    if (!opened_) return ++nextVoice_;
    bool pending = false;
    Mix_Chunk* chunk = Chunk(clip, pending);
    if (pending) {
        waiting_[++nextVoice_] = {clip, loop, volume};
        return nextVoice_;
    }
    if (!chunk) return 0;
    return StartChannel(chunk, loop, volume, nextVoice_ + 1) ? ++nextVoice_ : 0;
}

int SdlAudioDevice::ChannelOf(int voice) const {
    if (voice <= 0) return -1;
    auto it = std::find(voiceOnChannel_.begin(), voiceOnChannel_.end(), voice);
    return it == voiceOnChannel_.end() ? -1 : static_cast<int>(it - voiceOnChannel_.begin());
}

void SdlAudioDevice::Stop(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.erase(voice) || !opened_) return;
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    mix_->HaltChannel(channel);
    voiceOnChannel_[channel] = 0;
}

void SdlAudioDevice::SetVolume(int voice, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = waiting_.find(voice); it != waiting_.end()) {
        it->second.volume = volume;
        return;
    }
    if (!opened_) return;
    if (const int channel = ChannelOf(voice); channel >= 0) mix_->Volume(channel, MixVolume(volume));
}

bool SdlAudioDevice::IsPlaying(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.count(voice)) return true;
    if (!opened_) return false;
    const int channel = ChannelOf(voice);
    return channel >= 0 && mix_->Playing(channel) != 0;
}

void SdlAudioDevice::SetMuted(bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    AudioDevice::SetMuted(muted);
    if (opened_) mix_->MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void SdlAudioDevice::Pause(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openLater_) pausedEarly_ = paused;
    if (!opened_) return;
    if (paused) mix_->Pause(-1);
    else mix_->Resume(-1);
}

} // namespace cp::sdl
