#pragma once
// Passes every sound on to the device it wraps and notes each clip started, with the frame it
// started in, for a walkthrough's `expect sound`.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/Runtime.h"

namespace cp {

class SoundLog : public AudioDevice {
public:
    SoundLog(std::shared_ptr<AudioDevice> out, const Runtime& rt) : out_(std::move(out)), rt_(rt) {}
    int Play(const std::string& clip, bool loop, float volume) override {
        started_.push_back({rt_.frameCount(), clip});
        return out_ ? out_->Play(clip, loop, volume) : 0;
    }
    void Stop(int voice) override { if (out_) out_->Stop(voice); }
    void SetVolume(int voice, float volume) override { if (out_) out_->SetVolume(voice, volume); }
    void SetMuted(bool muted) override {
        AudioDevice::SetMuted(muted);
        if (out_) out_->SetMuted(muted);
    }
    // Whether `clip` (any clip when empty) started in frame `frame`.
    bool Started(long long frame, const std::string& clip) const {
        for (auto it = started_.rbegin(); it != started_.rend() && it->frame >= frame; ++it)
            if (it->frame == frame && (clip.empty() || it->clip == clip)) return true;
        return false;
    }
    // Whether `clip` started at any time in this run.
    bool Ever(const std::string& clip) const {
        return std::any_of(started_.begin(), started_.end(), [&](const Start& s) { return s.clip == clip; });
    }
    // The clips started in frame `frame`, for a failure's message.
    std::string In(long long frame) const {
        std::string out;
        for (const auto& s : started_)
            if (s.frame == frame) out += (out.empty() ? "" : ", ") + s.clip;
        return out.empty() ? "none" : out;
    }

private:
    struct Start {
        long long frame;
        std::string clip;
    };
    std::shared_ptr<AudioDevice> out_;
    const Runtime& rt_;
    std::vector<Start> started_;
};

} // namespace cp
