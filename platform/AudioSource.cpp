#include "platform/AudioSource.h"

#include "platform/Language.h"

#include <algorithm>

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"

namespace cp {
namespace {
// Game time is a sum of frame times: a clip of n frames ends on the n-th frame despite rounding.
constexpr double kTimeSlack = 1e-6;
} // namespace

const ClassInfo& AudioSource::Info() {
    static const ClassInfo info = ClassBuilder<AudioSource>("AudioSource")
                                      .contentField("clip", &AudioSource::clip)
                                      .field("loop", &AudioSource::loop)
                                      .field("playOnAwake", &AudioSource::playOnAwake)
                                      .field("volume", &AudioSource::volume)
                                      .method("Play", &AudioSource::Play)
                                      .method("Stop", &AudioSource::Stop)
                                      .build();
    return info;
}

void AudioSource::Start() {
    object().runtime().ReadClipLengthAhead(clip); // the first play reads no file
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    auto& rt = object().runtime();
    if (voice_) rt.audio().Stop(voice_);
    voice_ = 0;
    if (clip.empty()) return;
    const std::string& played = lang::VoiceClip(clip); // the player's language's recording, if any
    voice_ = rt.audio().Play(played, loop, volume);
    endsAt_ = rt.time() + rt.ClipLength(played);
}

void AudioSource::Stop() {
    auto& rt = object().runtime();
    if (voice_) rt.audio().Stop(voice_);
    voice_ = 0;
    for (auto& s : oneShots_) rt.audio().Stop(s.voice);
    oneShots_.clear();
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (clipName.empty()) return;
    auto& rt = object().runtime();
    const std::string& played = lang::VoiceClip(clipName);
    int v = rt.audio().Play(played, false, volume * volumeScale);
    oneShots_.push_back({v, rt.time() + rt.ClipLength(played)});
}

bool AudioSource::isPlaying() const {
    double now = object().runtime().time();
    if (voice_ && (loop || now + kTimeSlack < endsAt_)) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(), [&](auto& s) { return now + kTimeSlack < s.endsAt; });
}

void AudioSource::SetVolume(float v) {
    volume = v;
    if (voice_) object().runtime().audio().SetVolume(voice_, v);
}

void AudioSource::OnEnable() {
    if (playOnAwake && started()) Play();
}

// A source that goes away stops its own clip; clips it fired once (a click as a scene changes)
// finish by themselves.
void AudioSource::StopOwnClip() {
    if (voice_) object().runtime().audio().Stop(voice_);
    voice_ = 0;
}
void AudioSource::OnDisable() { StopOwnClip(); }
void AudioSource::OnDestroy() { StopOwnClip(); }

} // namespace cp
