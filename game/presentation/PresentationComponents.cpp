#include "game/presentation/PresentationComponents.h"

#include "game/presentation/ArrowEffect.h"
#include "game/presentation/BgSoundController.h"
#include "game/presentation/BlinkEffect.h"
#include "game/presentation/ButtonEffect.h"
#include "game/presentation/CollisionScript.h"
#include "game/presentation/Done_BGScroller.h"
#include "game/presentation/DownArrowEffect.h"
#include "game/presentation/KeepLeftEdge.h"
#include "game/presentation/LeftArrowEffect.h"
#include "game/presentation/LoopRotate.h"
#include "game/presentation/ReadyEffect.h"
#include "game/presentation/RotateAxix.h"
#include "game/presentation/Rotation.h"
#include "game/presentation/ScaleBtnEffect.h"
#include "game/presentation/ScrollScript.h"
#include "game/presentation/bgScrollling.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterPresentationComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(BgSoundController::Info());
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
    registry.Add(bgScrollling::Info());
    registry.Add(Done_BGScroller::Info());
    registry.Add(RotateAxix::Info());
    registry.Add(CollisionScript::Info());
    registry.Add(KeepLeftEdge::Info());
}

} // namespace cp
