#pragma once
// What the milking stage gives back for the milk: the bucket fills as the milk bar does (its
// milk level rises from under the rim to the top), and when the bar is full `sparkle` plays its
// particle effect and `praise` its voice, once. It only follows the bar: the stage never reads it.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class MilkRewards : public Component {
    CP_COMPONENT(MilkRewards)
public:
    std::string bar = "Bar1"; // the milk bar it follows
    ObjectRef level;          // the milk in the bucket, moved and widened as the bar fills
    float emptyY = 0;         // the level's local height with the bar as it started...
    float fullY = 0;          // ...and with the bar full
    float emptyWidth = 1;     // the level's width then, as a share of its width when full
    ObjectRef sparkle;        // a particle effect played when the bar is full
    ObjectRef praise;         // an audio source played then

    void Start() override;
    void Update() override;

    // How full the bar is, from 0 (as it started) to 1 (full).
    float fill() const { return fill_; }
    bool celebrated() const { return celebrated_; }

private:
    void Follow(float height);
    void Celebrate();

    float startHeight_ = 0;
    float fill_ = 0;
    bool celebrated_ = false;
    SceneLookup lookup_{*this}; // lines start with `MilkRewards on "Bucket"`
};

} // namespace cp
