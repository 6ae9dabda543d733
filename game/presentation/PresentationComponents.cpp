/*
 * Hands the class description of each sound and effect component to the one global ClassRegistry.
 * Each Info() builds its description on the first call and returns that same static object
 * afterwards, so this function only collects references and creates no components.
 */
#include "game/presentation/PresentationComponents.h"

#include "game/presentation/effects/ArrowEffect.h"
#include "game/presentation/sound/BgSoundController.h"
#include "game/presentation/sound/SoundSwitch.h"
#include "game/presentation/effects/BlinkEffect.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "game/presentation/effects/CollisionScript.h"
#include "game/presentation/effects/Done_BGScroller.h"
#include "game/presentation/effects/DownArrowEffect.h"
#include "game/presentation/effects/IdleHint.h"
#include "game/presentation/effects/KeepLeftEdge.h"
#include "game/presentation/effects/LeftArrowEffect.h"
#include "game/presentation/effects/LoopRotate.h"
#include "game/presentation/effects/ReadyEffect.h"
#include "game/presentation/effects/RotateAxix.h"
#include "game/presentation/effects/Rotation.h"
#include "game/presentation/effects/ScaleBtnEffect.h"
#include "game/presentation/effects/ScrollScript.h"
#include "game/presentation/effects/bgScrollling.h"
#include "platform/ClassInfo.h"

namespace cp {

// A new presentation component needs both its include and an Add line here; compiling its class
// alone does not enter it in the registry.
void RegisterPresentationComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(BgSoundController::Info());
    // No include above bears the name SoundButton; the class comes in through one of the other
    // headers.
    registry.Add(SoundButton::Info());
    registry.Add(ButtonEffect::Info());
    registry.Add(DownArrowEffect::Info());
    registry.Add(LeftArrowEffect::Info());
    registry.Add(ArrowEffect::Info());
    registry.Add(ScaleBtnEffect::Info());
    registry.Add(LoopRotate::Info());
    registry.Add(Rotation::Info());
    registry.Add(BlinkEffect::Info());
    registry.Add(ReadyEffect::Info());
    registry.Add(ScrollScript::Info());
    // The odd spelling is the class's real identifier, so it has to stay in step with its header.
    registry.Add(bgScrollling::Info());
    registry.Add(Done_BGScroller::Info());
    registry.Add(RotateAxix::Info());
    registry.Add(CollisionScript::Info());
    registry.Add(KeepLeftEdge::Info());
    registry.Add(IdleHint::Info());
}

} // namespace cp
