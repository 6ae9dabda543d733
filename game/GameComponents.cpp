/*
 * Fills the class registry with the game's own components, so that a scene file can name them.
 * RegisterGameComponents takes the ClassInfo that each class returns from its static Info() and
 * hands it to the one registry behind ClassRegistry::Get(). The benchmarks call it after
 * RegisterPlatformComponents and before they build a Runtime, because a scene's classes have to be
 * known by the time it is loaded. The groups follow the folders of the headers.
 */
#include "game/GameComponents.h"

#include "game/ads/AdsCallingScript.h"
#include "game/ads/ConcentAndPolicy.h"
#include "game/ads/GrownUpCheck.h"
#include "game/ads/GrownUpsBox.h"
#include "game/ads/LanguageChoice.h"
#include "game/ads/MobAdsNetwork.h"
#include "game/ads/StoreNotice.h"
#include "game/flow/ExitPopUp.h"
#include "game/flow/Final.h"
#include "game/flow/HomePopUp.h"
#include "game/flow/MainMenu.h"
#include "game/flow/RateUs.h"
#include "game/flow/SceneLink.h"
#include "game/flow/SelectionS.h"
#include "game/presentation/effects/ArrowEffect.h"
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
#include "game/presentation/interaction/DragGesture.h"
#include "game/presentation/interaction/DragHandler.h"
#include "game/presentation/sound/BgSoundController.h"
#include "game/presentation/sound/SoundSwitch.h"
#include "game/stages/filling/DragFilling.h"
#include "game/stages/filling/Filling.h"
#include "game/stages/freezer/DragFreezer.h"
#include "game/stages/freezer/FreezerScene.h"
#include "game/stages/milking/MilkFillingBal.h"
#include "game/stages/milking/MilkRewards.h"
#include "game/stages/milking/Milking.h"
#include "game/stages/mixing/Drag.h"
#include "game/stages/mixing/DragRotation.h"
#include "game/stages/mixing/Mixing.h"
#include "game/stages/packing/DragPacking.h"
#include "game/stages/packing/Packing.h"
#include "game/stages/truck/DragBox.h"
#include "game/stages/truck/LoadingBox.h"
#include "platform/ClassInfo.h"

namespace cp {

// Every class the scene files may name, in one list: a new component adds its line here.
void RegisterGameComponents() {
    // Held by reference, so the adds reach the shared registry and not a local copy.
    // bench/bench_runtime.cpp runs this whole list again for each runtime it makes, so repeating
    // it within one process has to stay harmless.
    auto& registry = ClassRegistry::Get();
    // presentation
    registry.Add(BgSoundController::Info());
    // No header above is named after SoundButton; its declaration comes in through one of the
    // others, so an include without a line of the same name here is not necessarily spare.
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
    // This spelling, like Done_BGScroller and RotateAxix below, is that of the class itself;
    // tidying it here alone would not compile.
    registry.Add(bgScrollling::Info());
    registry.Add(Done_BGScroller::Info());
    registry.Add(RotateAxix::Info());
    registry.Add(CollisionScript::Info());
    registry.Add(KeepLeftEdge::Info());
    registry.Add(IdleHint::Info());
    // presentation/interaction
    registry.Add(DragGesture::Info());
    registry.Add(DragHandler::Info());
    // flow
    registry.Add(MainMenu::Info());
    registry.Add(SceneLink::Info());
    registry.Add(SelectionS::Info());
    registry.Add(Final::Info());
    registry.Add(RateUs::Info());
    registry.Add(ExitPopUp::Info());
    registry.Add(HomePopUp::Info());
    // ads
    registry.Add(MobAdsNetwork::Info());
    registry.Add(ConcentAndPolicy::Info());
    // AdsCallingScript::Info gives ClassBuilder the class name as a string, so renaming the C++
    // class does not change the name that is registered.
    registry.Add(AdsCallingScript::Info());
    registry.Add(GrownUpCheck::Info());
    registry.Add(GrownUpsBox::Info());
    registry.Add(StoreNotice::Info());
    registry.Add(LanguageChoice::Info());
    // stages/milking
    registry.Add(Milking::Info());
    registry.Add(MilkFillingBal::Info());
    registry.Add(MilkRewards::Info());
    // stages/mixing
    registry.Add(Mixing::Info());
    // Drag and DragRotation belong to the mixing stage, however general the names; DragGesture and
    // DragHandler above are separate classes from presentation/interaction.
    registry.Add(Drag::Info());
    registry.Add(DragRotation::Info());
    // stages/filling
    registry.Add(Filling::Info());
    registry.Add(DragFilling::Info());
    // stages/freezer
    registry.Add(FreezerScene::Info());
    registry.Add(DragFreezer::Info());
    // stages/packing
    registry.Add(Packing::Info());
    registry.Add(DragPacking::Info());
    // stages/truck
    registry.Add(LoadingBox::Info());
    // The compiler does not check this list: a component whose line is forgotten still builds, but
    // its Info is not registered here.
    registry.Add(DragBox::Info());
}

} // namespace cp
