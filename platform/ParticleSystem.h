#pragma once
// Particle effects: bursts and continuous emission of small sprites in world space, drawn in
// their sorting order.
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cp {

class Runtime;

struct Particle {
    Vec3 position, velocity;
    float age = 0, lifetime = 1, size = 0.2f, rotation = 0, spin = 0;
    Color color;
};

class ParticleSystem : public Component {
    CP_COMPONENT(ParticleSystem)
public:
    std::string sprite; // the resource path of its particles' picture; none drawn without one
    Color startColor{1, 1, 1, 1};
    float startSize = 0.25f;
    float sizeJitter = 0.3f;      // share of startSize added or taken at random
    float startSpeed = 3.0f;
    float speedJitter = 0.5f;     // share of startSpeed
    float startLifetime = 1.0f;
    float direction = 90;         // degrees, 90 is up
    float spread = 360;           // degrees around `direction`
    float shapeRadius = 0;        // particles start inside this circle
    Vec2 gravity{0, -4};          // world units per second squared
    float spinSpeed = 0;          // degrees per second, random sign
    float endSizeScale = 1;       // size at the end of life, as a share of the start size
    float fadeOut = 0.3f;         // share of the life at the end spent fading out
    int burst = 0;                // particles emitted at once when played
    float rate = 0;               // particles per second while emitting
    float duration = 1;           // seconds of emission per play
    bool loop = false;            // emission starts again after `duration`
    bool playOnAwake = false;
    int sortingOrder = 0;
    int maxParticles = 500;

    void Start() override;
    // An effect that plays on awake starts afresh each time it becomes live again.
    void OnEnable() override;
    void Play();
    void Stop(); // stops emitting; living particles finish their life
    void Clear();
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    const std::vector<Particle>& particles() const { return particles_; }
    // As many as can be alive at once (lives are up to a fifth longer than the start lifetime),
    // at most maxParticles: what a steady stream and its bursts keep room for.
    int mostAlive() const;
    void Step(float dt);

private:
    void Emit(int count);
    std::vector<Particle> particles_;
    bool emitting_ = false;
    float emitTime_ = 0, emitDebt_ = 0;
};

namespace Particles {
void StepAll(Runtime& rt, float dt);
}

} // namespace cp
