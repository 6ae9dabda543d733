#pragma once
// Animators play clips from content/clips/: tracks of position, rotation, scale, colour, sprite
// and active flag on the object or its children, and events that call a method by name on the
// animated object.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

struct AnimationClip;
class Runtime;

class Animator : public Component {
    CP_COMPONENT(Animator)
public:
    std::map<std::string, std::string> states; // state name -> clip path under content/clips
    std::string defaultState;

    void Start() override;
    // Plays `state` from its beginning. An unknown state is reported and changes nothing.
    void Play(const std::string& state);
    const std::string& currentState() const { return current_; }
    float stateTime() const { return time_; }
    void Step(float dt); // called by the runtime each frame while enabled

private:
    void Apply(const AnimationClip& clip, float t);
    std::string current_;
    std::shared_ptr<const AnimationClip> clip_;
    float time_ = 0;
    bool firstStep_ = true;
};

struct AnimationKey {
    float time;
    std::vector<float> values; // numbers of the property
    std::string text;          // sprite path for sprite tracks
};

struct AnimationTrack {
    std::string path;     // child path from the animated object ("" is the object itself)
    std::string property; // localPosition, localScale, rotation, color, sprite, active
    std::vector<AnimationKey> keys;
};

struct AnimationEvent {
    float time;
    std::string method;
    std::optional<int> argument;
};

struct AnimationClip {
    std::string path;
    float length = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

// Reads and caches clips; a broken clip file is reported once (naming the file) and plays nothing.
class ClipLibrary {
public:
    explicit ClipLibrary(std::filesystem::path clipsDir) : dir_(std::move(clipsDir)) {}
    std::shared_ptr<const AnimationClip> Find(const std::string& path);
    static std::shared_ptr<AnimationClip> Parse(const std::string& text, const std::string& name, std::string& error);

private:
    std::filesystem::path dir_;
    std::map<std::string, std::shared_ptr<const AnimationClip>> cache_;
};

namespace Animators {
void StepAll(Runtime& rt, float dt);
}

} // namespace cp
