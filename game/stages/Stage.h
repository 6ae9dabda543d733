#pragma once
// What every stage controller shares (Milking, Mixing, Filling, FreezerScene, Packing,
// LoadingBox): the Next button's click and flag, the one hint arrow "Arrow", the tweens and the
// lookups of named objects (lines start with the controller's class), and the landscape kept
// every frame. A controller derives from Stage, lists its class with StageClass<T>("T") (which
// adds the shared field "SoundClick") and reads as its story.
#include <string>

#include "game/presentation/Display.h"
#include "game/presentation/SceneLookup.h"
#include "game/presentation/TweenHelper.h"
#include "game/presentation/effects/HintArrow.h"
#include "platform/ClassBuilder.h"
#include "platform/Component.h"

namespace cp {

class Stage : public Component {
public:
    std::string SoundClick; // click of the Next button
    bool Next = false;      // the Next button has arrived and may be pressed

    void Update() override { KeepLandscape(); }

    // The hint arrow at a world point, bobbing down or sideways (the stage's drags call these
    // too). Neither turns the arrow; the callers do.
    void downArrow(float pX, float pY) { PlaceArrow(pX, pY, false); }
    void leftArrow(float pX, float pY) { PlaceArrow(pX, pY, true); }
    // The arrow turned about z, in degrees.
    void TurnArrow(float z) {
        if (SceneObject* arrow = lookup_.Need("Arrow")) arrow->transform().SetLocalEulerAngles({0, 0, z});
    }

protected:
    // The class of a stage controller T, with the fields every stage has.
    template <class T> static ClassBuilder<T> StageClass(std::string name) {
        ClassBuilder<T> builder(std::move(name));
        builder.contentField("SoundClick", static_cast<std::string T::*>(&Stage::SoundClick));
        return builder;
    }

    void PlaceArrow(float pX, float pY, bool sideways) {
        if (SceneObject* arrow = lookup_.Need("Arrow")) MoveHintArrow(*arrow, pX, pY, sideways);
    }

    TweenHelper Tween;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
