#include "backend/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "backend/sdl/SdlLibraries.h"
#include "platform/AudioClipInfo.h"
#include "platform/InputFile.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/compat/Threads.h"

namespace cp::sdl {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChunkSamples = 1024;
constexpr int kMaxChannels = 256;
// Clips whose file is at least this large are decoded on a worker thread.
constexpr std::uintmax_t kDecodeAsideBytes = 64 * 1024;

constexpr float kHeadroom = static_cast<float>(MIX_MAX_VOLUME) / SdlAudioDevice::kHeadroomVolume;

void Limit(void* limiter, Uint8* stream, int bytes) {
    auto* l = static_cast<MixLimiter*>(limiter);
    const int channels = std::max(1, l->channels());
    l->Process(reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(bytes) / (sizeof(int16_t) * channels));
}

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
    mix_->MasterVolume(muted() ? 0 : kHeadroomVolume);
    // The clips are summed at the headroom; the limiter gives it back without clipping.
    int rate = kFrequency, outChannels = 2;
    Uint16 format = 0;
    if (mix_->QuerySpec(&rate, &format, &outChannels) && format == AUDIO_S16SYS) {
        limiter_ = std::make_unique<MixLimiter>(rate, outChannels, kHeadroom);
        mix_->SetPostMix(&Limit, limiter_.get());
    } else {
        mix_->MasterVolume(muted() ? 0 : MIX_MAX_VOLUME); // no limiter: no headroom either
    }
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
    // The mixer keeps its post-mix step over a close and a later open: it is taken back here,
    // so that a device opened later never calls a limiter that is gone.
    if (limiter_) mix_->SetPostMix(nullptr, nullptr);
    mix_->CloseAudio(); // the limiter's last call has returned
    if (limiter_ && limiter_->saturatedFrames() > 0)
        LogWarning("sound: the summed clips reached full scale in " + std::to_string(limiter_->saturatedFrames()) +
                   " frames before the limiter");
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
    if (std::string why = ContentNameProblem(clip); !why.empty()) {
        LogWarning("sound \"" + OneLine(clip, 2 * kQuotedChars) + "\" is refused: " + why + "; it must name a file inside " + dir_.string());
        missing_.insert(clip);
        return nullptr;
    }
    for (const char* ext : {".ogg", ".wav"}) {
        const auto file = dir_ / (clip + ext);
        std::string problem;
        const PathState state = StateOf(file, problem);
        if (state == PathState::Missing) continue;
        // Opened without blocking and only when it is a regular file of a sound's size: a named
        // pipe or a device in its place is refused at once, never waited on under the lock.
        InputFile in;
        std::string bytes;
        if (state == PathState::Present && in.Open(file, kMaxSoundBytes, problem)) {
            // Without threads (a page) a long clip is decoded here, like a short one.
            if (compat::kThreads && in.size() >= kDecodeAsideBytes) {
                decoding_.insert(clip);
                if (holding_) held_.emplace_back(clip, file);
                else StartDecoding(clip, file);
                pending = true;
                return nullptr;
            }
            if (in.ReadAll(kMaxSoundBytes, bytes, problem)) {
                if (Mix_Chunk* chunk = Decode(bytes)) {
                    chunks_[clip] = chunk;
                    return chunk;
                }
                problem = std::string("could not be read: ") + Mix_GetError();
            }
        }
        LogWarning(SoundName(clip, ext) + " " + problem);
        missing_.insert(clip);
        return nullptr;
    }
    LogWarning("sound '" + OneLine(clip, 2 * kQuotedChars) + "' not found in " + dir_.string());
    missing_.insert(clip);
    return nullptr;
}

Mix_Chunk* SdlAudioDevice::Decode(const std::string& bytes) const {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return rw ? mix_->LoadWavRw(rw, 1) : nullptr;
}

std::string SdlAudioDevice::SoundName(const std::string& clip, const std::string& ext) const {
    return "sound '" + OneLine(clip, 2 * kQuotedChars) + "' (" + dir_.string() + "/" + OneLine(clip, 2 * kQuotedChars) + ext + ")";
}

void SdlAudioDevice::StartDecoding(const std::string& clip, const std::filesystem::path& file) {
    decoders_.emplace_back([this, clip, file] {
        std::string bytes, problem;
        Mix_Chunk* chunk = nullptr;
        if (ReadInputFile(file, kMaxSoundBytes, bytes, problem)) {
            chunk = Decode(bytes);
            if (!chunk) problem = std::string("could not be read: ") + Mix_GetError();
        }
        Decoded(clip, chunk, chunk ? "" : SoundName(clip, file.extension().string()) + " " + problem);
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
    if (opened_) mix_->MasterVolume(muted ? 0 : limiter_ ? kHeadroomVolume : MIX_MAX_VOLUME);
}

void SdlAudioDevice::Pause(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openLater_) pausedEarly_ = paused;
    if (!opened_) return;
    if (paused) mix_->Pause(-1);
    else mix_->Resume(-1);
}

} // namespace cp::sdl
