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
// At 44100 Hz a chunk of 1024 sample frames lasts about 23 ms, which bounds how finely a sound's
// start can be timed.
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

// Out-of-range volumes are clamped before scaling to the mixer's 0 to 128: 0.5 gives 64, 1.7 gives
// 128.
int MixVolume(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

} // namespace

struct SdlAudioDevice::Stream {
    std::string bytes; // the file as it is, compressed: the music reads from it while it plays
    Mix_Music* music = nullptr;
};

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
        const Sound sound = Find(w.clip, pending);
        if (pending || StartVoice(w.clip, sound, w.loop, w.volume, voice) == Start::Waits) waiting_[voice] = w;
    }
    if (pausedEarly_) {
        mix_->Pause(-1);
        mix_->PauseMusic();
    }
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
        // Taken out under the lock but joined outside it: Open needs mutex_ to finish, so joining
        // while holding it would deadlock.
        opener.swap(opener_);
    }
    if (opener.joinable()) opener.join();
}

void SdlAudioDevice::WaitForDecoding() {
    for (;;) { // a clip made ready may begin another (a long clip's second voice, decoded whole)
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [clip, file] : held_) StartDecoding(clip, file);
            held_.clear();
            running.swap(decoders_);
            if (running.empty()) {
                FlushWarnings();
                return;
            }
        }
        for (auto& t : running) t.join();
    }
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
    mix_->HaltMusic();
    for (auto& [name, chunk] : chunks_) mix_->FreeChunk(chunk);
    for (auto& [name, stream] : streams_) mix_->FreeMusic(stream->music); // before its bytes go
    streams_.clear();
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

SdlAudioDevice::Sound SdlAudioDevice::Find(const std::string& clip, bool& pending) {
    pending = false;
    FlushWarnings();
    Sound sound;
    if (auto it = streams_.find(clip); it != streams_.end()) sound.stream = it->second.get();
    if (auto it = chunks_.find(clip); it != chunks_.end()) sound.chunk = it->second;
    if (sound.stream || sound.chunk) return sound;
    if (decoding_.count(clip)) {
        pending = true;
        return sound;
    }
    if (missing_.count(clip)) return sound;
    if (std::string why = ContentNameProblem(clip); !why.empty()) {
        LogWarning("sound \"" + OneLine(clip, 2 * kQuotedChars) + "\" is refused: " + why + "; it must name a file inside " + dir_.string());
        missing_.insert(clip);
        return sound;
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
            const bool large = in.size() >= kDecodeAsideBytes;
            // Without threads (a page) a large clip is made ready here, like a short one.
            if (compat::kThreads && large) {
                decoding_.insert(clip);
                if (holding_) held_.emplace_back(clip, file);
                else StartDecoding(clip, file);
                pending = true;
                return sound;
            }
            if (in.ReadAll(kMaxSoundBytes, bytes, problem)) {
                Loaded loaded;
                if (large) loaded = Load(std::move(bytes));
                else loaded.chunk = Decode(bytes);
                if (loaded.stream) {
                    sound.stream = loaded.stream.get();
                    streams_[clip] = std::move(loaded.stream);
                    return sound;
                }
                if (loaded.chunk) {
                    sound.chunk = chunks_[clip] = loaded.chunk;
                    return sound;
                }
                problem = std::string("could not be read: ") + Mix_GetError();
            }
        }
        LogWarning(SoundName(clip, ext) + " " + problem);
        missing_.insert(clip);
        return sound;
    }
    LogWarning("sound '" + OneLine(clip, 2 * kQuotedChars) + "' not found in " + dir_.string());
    missing_.insert(clip);
    return sound;
}

Mix_Chunk* SdlAudioDevice::Decode(const std::string& bytes) const {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return rw ? mix_->LoadWavRw(rw, 1) : nullptr;
}

SdlAudioDevice::Loaded SdlAudioDevice::Load(std::string bytes) const {
    Loaded loaded;
    auto stream = std::make_unique<Stream>();
    stream->bytes = std::move(bytes); // in its place for good: the music reads it from there
    // Opening the music reads only the headers (and the last page, for the length).
    if (SDL_RWops* rw = SDL_RWFromConstMem(stream->bytes.data(), static_cast<int>(stream->bytes.size())))
        stream->music = mix_->LoadMusRw(rw, 1);
    if (stream->music && mix_->MusicDuration(stream->music) >= kStreamSeconds) {
        loaded.stream = std::move(stream);
        return loaded;
    }
    if (stream->music) mix_->FreeMusic(stream->music);
    loaded.chunk = Decode(stream->bytes); // short, or not a kind the music stream plays
    return loaded;
}

std::string SdlAudioDevice::SoundName(const std::string& clip, const std::string& ext) const {
    return "sound '" + OneLine(clip, 2 * kQuotedChars) + "' (" + dir_.string() + "/" + OneLine(clip, 2 * kQuotedChars) + ext + ")";
}

void SdlAudioDevice::StartDecoding(const std::string& clip, const std::filesystem::path& file) {
    decoders_.emplace_back([this, clip, file] {
        std::string bytes, problem;
        Loaded loaded;
        if (ReadInputFile(file, kMaxSoundBytes, bytes, problem)) {
            loaded = Load(std::move(bytes));
            if (!loaded.stream && !loaded.chunk) problem = std::string("could not be read: ") + Mix_GetError();
        }
        const bool ok = loaded.stream || loaded.chunk;
        std::lock_guard<std::mutex> lock(mutex_);
        Ready(clip, std::move(loaded), ok ? "" : SoundName(clip, file.extension().string()) + " " + problem);
    });
}

void SdlAudioDevice::DecodeWhole(const std::string& clip, const Stream& stream) {
    if (!decoding_.insert(clip).second) return; // already on its way
    const std::string* bytes = &stream.bytes;   // kept until the device goes, after its decoders
    auto decode = [this, clip, bytes] {
        Loaded loaded;
        loaded.chunk = Decode(*bytes);
        const std::string error = loaded.chunk ? "" : SoundName(clip, "") + " could not be decoded whole: " + Mix_GetError();
        return std::make_pair(std::move(loaded), error);
    };
    if (!compat::kThreads) {
        auto [loaded, error] = decode();
        Ready(clip, std::move(loaded), error);
        return;
    }
    decoders_.emplace_back([this, clip, decode] {
        auto [loaded, error] = decode();
        std::lock_guard<std::mutex> lock(mutex_);
        Ready(clip, std::move(loaded), error);
    });
}

void SdlAudioDevice::HoldDecoding(bool hold) {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = hold;
    if (hold) return;
    for (const auto& [clip, file] : held_) StartDecoding(clip, file);
    held_.clear();
}

void SdlAudioDevice::Ready(const std::string& clip, Loaded loaded, const std::string& error) {
    decoding_.erase(clip);
    if (loaded.stream) streams_[clip] = std::move(loaded.stream);
    else if (loaded.chunk) chunks_[clip] = loaded.chunk;
    else {
        missing_.insert(clip);
        warnings_.push_back(error);
    }
    Sound sound; // warnings wait for the caller's thread: not Find
    if (auto it = streams_.find(clip); it != streams_.end()) sound.stream = it->second.get();
    if (auto it = chunks_.find(clip); it != chunks_.end()) sound.chunk = it->second;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->second.clip != clip || StartVoice(clip, sound, it->second.loop, it->second.volume, it->first) == Start::Waits) ++it;
        else it = waiting_.erase(it);
    }
}

SdlAudioDevice::Start SdlAudioDevice::StartVoice(const std::string& clip, const Sound& sound, bool loop, float volume, int voice) {
    if (sound.stream && StreamFree()) return StartStream(*sound.stream, loop, volume, voice) ? Start::Started : Start::Failed;
    if (sound.chunk) return StartChannel(sound.chunk, loop, volume, voice) ? Start::Started : Start::Failed;
    if (!sound.stream || missing_.count(clip)) return Start::Failed;
    // The stream plays another voice: this one is decoded whole and takes a channel.
    DecodeWhole(clip, *sound.stream);
    if (auto it = chunks_.find(clip); it != chunks_.end()) // decoded here and now (a page)
        return StartChannel(it->second, loop, volume, voice) ? Start::Started : Start::Failed;
    return decoding_.count(clip) ? Start::Waits : Start::Failed;
}

int SdlAudioDevice::StartChannel(Mix_Chunk* chunk, bool loop, float volume, int voice) {
    int channel = mix_->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    // With no channel free the pool doubles, 16 to 32 and on up to 256, and the play is tried once
    // more; beyond that the result is 0.
    if (channel < 0 && channels_ < kMaxChannels) {
        channels_ = mix_->AllocateChannels(std::min(channels_ * 2, kMaxChannels));
        voiceOnChannel_.resize(channels_, 0);
        channel = mix_->PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    }
    if (channel < 0 || channel >= channels_) return 0;
    mix_->Volume(channel, MixVolume(volume));
    // Replaces whatever finished voice last used this channel, whose number then finds none.
    voiceOnChannel_[channel] = voice;
    return voice;
}

bool SdlAudioDevice::StreamFree() const { return streamVoice_ == 0 || !mix_->PlayingMusic(); }

int SdlAudioDevice::StreamVolume() const {
    // The mixer scales channels by its master volume but leaves the music stream alone: the
    // stream's volume is reckoned as a channel's would be, to the same integer.
    const int master = muted() ? 0 : limiter_ ? kHeadroomVolume : MIX_MAX_VOLUME;
    return master * MixVolume(streamVolume_) / MIX_MAX_VOLUME;
}

bool SdlAudioDevice::StartStream(Stream& stream, bool loop, float volume, int voice) {
    streamVolume_ = volume;
    mix_->VolumeMusic(StreamVolume()); // before it starts: its first piece is at this volume
    // For the stream -1 is for ever and 1 once (0 would be once as well).
    if (mix_->PlayMusic(stream.music, loop ? -1 : 1) != 0) {
        streamVoice_ = 0;
        return false;
    }
    streamVoice_ = voice;
    return true;
}

int SdlAudioDevice::Play(const std::string& clip, bool loop, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openLater_) { // sounds once the device is open
        waiting_[++nextVoice_] = {clip, loop, volume};
        return nextVoice_;
    }
    if (!opened_) return ++nextVoice_;
    bool pending = false;
    const Sound sound = Find(clip, pending);
    const Start start = pending ? Start::Waits : StartVoice(clip, sound, loop, volume, nextVoice_ + 1);
    if (start == Start::Failed) return 0;
    if (start == Start::Waits) waiting_[nextVoice_ + 1] = {clip, loop, volume};
    return ++nextVoice_;
}

int SdlAudioDevice::ChannelOf(int voice) const {
    // Zero marks a channel without a voice, so searching for it would find an unrelated channel.
    if (voice <= 0) return -1;
    auto it = std::find(voiceOnChannel_.begin(), voiceOnChannel_.end(), voice);
    return it == voiceOnChannel_.end() ? -1 : static_cast<int>(it - voiceOnChannel_.begin());
}

void SdlAudioDevice::Stop(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.erase(voice) || !opened_) return;
    if (voice > 0 && voice == streamVoice_) {
        mix_->HaltMusic();
        streamVoice_ = 0;
        return;
    }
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
    if (voice > 0 && voice == streamVoice_) {
        streamVolume_ = volume;
        mix_->VolumeMusic(StreamVolume());
    } else if (const int channel = ChannelOf(voice); channel >= 0) {
        mix_->Volume(channel, MixVolume(volume));
    }
}

bool SdlAudioDevice::IsPlaying(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (waiting_.count(voice)) return true;
    if (!opened_) return false;
    if (voice > 0 && voice == streamVoice_) return mix_->PlayingMusic() != 0;
    const int channel = ChannelOf(voice);
    return channel >= 0 && mix_->Playing(channel) != 0;
}

bool SdlAudioDevice::IsStreamed(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_ && voice > 0 && voice == streamVoice_ && mix_->PlayingMusic() != 0;
}

void SdlAudioDevice::SetMuted(bool muted) {
    std::lock_guard<std::mutex> lock(mutex_);
    AudioDevice::SetMuted(muted);
    if (!opened_) return;
    mix_->MasterVolume(muted ? 0 : limiter_ ? kHeadroomVolume : MIX_MAX_VOLUME);
    mix_->VolumeMusic(StreamVolume());
}

void SdlAudioDevice::Pause(bool paused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (openLater_) pausedEarly_ = paused;
    if (!opened_) return;
    if (paused) {
        mix_->Pause(-1);
        mix_->PauseMusic();
    } else {
        mix_->Resume(-1);
        mix_->ResumeMusic();
    }
}

} // namespace cp::sdl
