#pragma once
// The answer every press gets in the frame it lands: a button or tappable sprite that takes it
// squashes and clicks; one that is not ready yet (switched off, not interactable) wiggles with a
// soft "not yet". The look is drawn only: the draw list puts Presentation's extra transform in
// front of the object's own, so its position, scale and colour, its tweens and its callbacks
// stay exactly as the game set them.
#include <vector>

#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace cp {

class AudioDevice;

class PressFeedback {
public:
    enum class Kind {
        Squash, // pressed: squashed while held, springs back when let go
        Pulse,  // pressed and carried off (a dragged sprite): one short squash
        Wiggle, // not ready yet
    };

    static constexpr double kSpringBack = 0.12; // seconds from let go to the own look
    static constexpr double kPulse = 0.15;
    static constexpr double kWiggle = 0.35;
    static constexpr float kSquash = 0.12f;       // width grows and height shrinks by this share
    static constexpr float kWiggleDegrees = 9.0f; // first swing of the wiggle
    static constexpr const char* kPressClip = "press"; // its own tick: a stage's "click" still means its button went
    static constexpr const char* kNotYetClip = "not-yet";
    static constexpr float kPressVolume = 0.8f;
    static constexpr float kNotYetVolume = 0.5f;

    // Starts the look on `o` (a new press replaces the one it still shows) and plays its sound.
    void Answer(SceneObject& o, Kind kind, double now, AudioDevice* audio);
    // The pointer came up: held squashes spring back from now.
    void Release(double now);
    // The extra transform for what is drawn for `o`: the look of `o` or of the nearest ancestor
    // that shows one. False (and `out` untouched) when none does.
    bool Presentation(const SceneObject& o, double now, Mat4& out) const;
    // Forgets looks that are over or whose objects are gone.
    void Purge(double now);
    bool Showing(const SceneObject& o, double now) const;

private:
    struct Entry {
        ObjectRef target;
        const SceneObject* object = nullptr;
        Kind kind = Kind::Squash;
        double start = 0;
        double released = -1; // < 0: still held
    };
    bool Over(const Entry& e, double now) const;
    Mat4 Look(const Entry& e, const SceneObject& target, double now) const;
    std::vector<Entry> entries_;
};

} // namespace cp
