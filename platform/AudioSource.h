#pragma once
// A sound source on a scene object. Its state runs on game time, so a headless run knows what
// is playing exactly as a window would.
#include <string>
#include <vector>

#include "platform/Component.h"

namespace cp {

class AudioSource : public Component {
    CP_COMPONENT(AudioSource)
public:
    std::string clip; // name under content/sounds, without extension
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1.0f;

    void Start() override;
    // A source that plays on awake plays again from the start each time it becomes live again.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Play();  // from the start
    void Stop();
    void PlayOneShot(const std::string& clipName, float volumeScale = 1.0f);
    bool isPlaying() const;
    void SetVolume(float v);

private:
    void StopOwnClip();
    int voice_ = 0;
    double endsAt_ = 0; // game time; for looping clips, never
    struct OneShot { int voice; double endsAt; };
    std::vector<OneShot> oneShots_;
};

} // namespace cp
