/*
 * Keeps each effect's living particles and moves them forward in time. Play resets the emission
 * clock and emits the burst; StepAll then drives Step on started, enabled systems, which moves and
 * ages particles, drops the dead and emits new ones at the set rate. Emit alone makes particles
 * and holds the list to maxParticles. Stop ends emission only, so Step must keep running for the
 * rest to die out.
 */
#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "platform/Random.h"

namespace cp {

const ClassInfo& ParticleSystem::Info() {
    static const ClassInfo info = ClassBuilder<ParticleSystem>("ParticleSystem")
                                      .field("sprite", &ParticleSystem::sprite)
                                      .field("startColor", &ParticleSystem::startColor)
                                      .field("startSize", &ParticleSystem::startSize)
                                      .field("sizeJitter", &ParticleSystem::sizeJitter)
                                      .field("startSpeed", &ParticleSystem::startSpeed)
                                      .field("speedJitter", &ParticleSystem::speedJitter)
                                      .field("startLifetime", &ParticleSystem::startLifetime)
                                      .field("direction", &ParticleSystem::direction)
                                      .field("spread", &ParticleSystem::spread)
                                      .field("shapeRadius", &ParticleSystem::shapeRadius)
                                      .field("gravity", &ParticleSystem::gravity)
                                      .field("spinSpeed", &ParticleSystem::spinSpeed)
                                      .field("endSizeScale", &ParticleSystem::endSizeScale)
                                      .field("fadeOut", &ParticleSystem::fadeOut)
                                      .field("burst", &ParticleSystem::burst)
                                      .field("rate", &ParticleSystem::rate)
                                      .field("duration", &ParticleSystem::duration)
                                      .field("loop", &ParticleSystem::loop)
                                      .field("playOnAwake", &ParticleSystem::playOnAwake)
                                      .field("sortingOrder", &ParticleSystem::sortingOrder)
                                      .field("maxParticles", &ParticleSystem::maxParticles)
                                      .method("Play", &ParticleSystem::Play)
                                      .method("Stop", &ParticleSystem::Stop)
                                      .build();
    return info;
}

namespace {
// Particles draw their own random numbers, so effects never change the game's random sequence.
std::minstd_rand& ParticleRandom() {
    // One engine with a fixed seed serves every system, so the order in which systems emit decides
    // which numbers each gets.
    static std::minstd_rand engine(12345);
    return engine;
}
float Uniform(float lo, float hi) { return UniformFloat(ParticleRandom(), lo, hi); }
} // namespace

void ParticleSystem::Start() {
    particles_.reserve(static_cast<std::size_t>(mostAlive())); // the first play makes no room
    if (playOnAwake) Play();
}

void ParticleSystem::OnEnable() {
    // Before Start has run, playing is left to Start. Clear comes first because Play keeps living
    // particles.
    if (playOnAwake && started()) {
        Clear();
        Play();
    }
}

void ParticleSystem::Play() {
    // Room for as many as can be alive at once, so that a steady stream never grows the array.
    particles_.reserve(static_cast<std::size_t>(mostAlive()));
    emitting_ = true;
    emitTime_ = 0;
    emitDebt_ = 0;
    Emit(burst);
}

int ParticleSystem::mostAlive() const {
    // Lives reach 1.2 times startLifetime, so 1.25 leaves a margin. A looping burst of 10 at rate
    // 20 and lifetime 1 gives 20 + 25 + 2 = 47.
    const float alive = static_cast<float>(burst) * (loop ? 2 : 1) + rate * startLifetime * 1.25f + 2;
    return static_cast<int>(std::clamp(alive, 0.0f, static_cast<float>(std::max(0, maxParticles))));
}

void ParticleSystem::Stop() { emitting_ = false; }
void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
    Vec3 origin = transform().position();
    // Particles over the cap are dropped, not owed to a later step.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        // Direction 90 with spread 60 gives angles from 60 to 120 degrees.
        float a = (direction + Uniform(-spread / 2, spread / 2)) * kDegToRad;
        float speed = startSpeed * (1 + Uniform(-speedJitter, speedJitter));
        // The square root spreads starts evenly over the circle's area; without it they would
        // crowd the centre. A draw of 0.25 gives half the radius, which encloses a quarter of the
        // area.
        float r = shapeRadius * std::sqrt(Uniform(0, 1)), ra = Uniform(0, 6.2831853f);
        p.position = origin + Vec3{r * std::cos(ra), r * std::sin(ra), 0};
        p.velocity = {std::cos(a) * speed, std::sin(a) * speed, 0};
        p.lifetime = startLifetime * (1 + Uniform(-0.2f, 0.2f));
        p.size = startSize * (1 + Uniform(-sizeJitter, sizeJitter));
        p.rotation = Uniform(0, 360);
        p.spin = spinSpeed * (Uniform(0, 1) < 0.5f ? -1.0f : 1.0f);
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Step(float dt) {
    for (auto& p : particles_) {
        p.age += dt;
        // Velocity changes before position, so this step's gravity already counts in the move.
        p.velocity = p.velocity + Vec3{gravity.x, gravity.y, 0} * dt;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Removing the dead before emitting frees their room under maxParticles. It also runs for a
    // stopped effect, ahead of the return below.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!emitting_) return;
    emitTime_ += dt;
    // The fraction of a particle carries over, or low rates would never emit. At rate 20 and dt
    // 0.02 the debt grows by 0.4: the third step reaches 1.2, emits one and keeps 0.2.
    emitDebt_ += rate * dt;
    int n = static_cast<int>(emitDebt_);
    emitDebt_ -= n;
    Emit(n);
    if (emitTime_ >= duration) {
        if (loop) {
            // Subtracting keeps the overshoot, so loops don't drift: 1.02 with duration 1 goes on
            // from 0.02.
            emitTime_ -= duration;
            Emit(burst);
        } else {
            emitting_ = false;
        }
    }
}

namespace Particles {
void StepAll(Runtime& rt, float dt) {
    for (Component* c : rt.LiveComponents<ParticleSystem>()) { // in place: a step changes no scene
        auto* p = static_cast<ParticleSystem*>(c);
        if (p->started() && p->enabled()) p->Step(dt); // live: its object is active
    }
}
} // namespace Particles

} // namespace cp
