/*
 * Moves the arrow and swaps its bob component for the direction wanted.
 */
#include "game/presentation/effects/HintArrow.h"

#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Tween.h"

namespace cp {

void MoveHintArrow(SceneObject& arrow, float x, float y, bool sideways) {
    auto* r = arrow.GetComponent<SpriteRenderer>();
    if (r) r->color = {1, 1, 1, 0};
    // Removing a component leaves its tween running, which would pull the arrow back to the old
    // place.
    arrow.runtime().tweens().StopAll(arrow);
    arrow.RemoveComponent<DownArrowEffect>();
    arrow.RemoveComponent<LeftArrowEffect>();
    // Must come before the new component is added, because its Start takes the bob's origin from
    // this position.
    arrow.transform().SetPosition({x, y, 0});
    if (sideways) arrow.AddComponent<LeftArrowEffect>();
    else arrow.AddComponent<DownArrowEffect>();
    if (r) r->color = {1, 1, 1, 1};
}

} // namespace cp
