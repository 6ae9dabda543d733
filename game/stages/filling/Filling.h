#pragma once
// The filling stage (scene 4). Three flavour machines stand over a conveyor: strawberry, mango,
// chocolate. Machine by machine the child carries the flavour bottle up to the machine's inlet
// (DragFilling), the bottle pours while the timer pins turn and the three tank sections fill,
// then each of the machine's three fill buttons melts one section down into the mold below it.
// When a machine's three molds are full the camera pans to the next one; after the third the
// molds ride away on the conveyor and the Next button leads on to the freezer.
//
// The steps of one machine are written once (the private steps below, from BottleArrives to
// MoveOnIfFull) and driven by the table of machines in Filling.cpp; the public methods are the
// names that tweens, buttons and the bottle drag reach, each handing its machine on.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/Math.h"
#include "platform/Sequence.h"

namespace cp {

class SpriteRenderer;

class Filling : public Stage {
    CP_COMPONENT(Filling)
public:
    static constexpr StageController kController{"Filling", "filling controller", "the bottle pours nowhere"};
    // Mold k of machine N is full; MNMoldAll: the move on from machine N has been started.
    bool M1Mold1 = false, M1Mold2 = false, M1Mold3 = false, M1MoldAll = false;
    bool M2Mold1 = false, M2Mold2 = false, M2Mold3 = false, M2MoldAll = false;
    bool M3Mold1 = false, M3Mold2 = false, M3Mold3 = false, M3MoldAll = false;

    void Start() override;
    void Update() override;
    // Taps on the Next button.
    bool OnPointer(const PointerEvent& e) override;
    // What takes presses now: the Next button once it is in; the pieces only while their drag is on them.
    PressReadiness ReadinessOf(const SceneObject& o) const override;

    // Machine 1 (strawberry).
    void StrawbryBottleM();
    void StrawbryBtlD();
    void StrawbryBottleRot();
    void StrawbryParticle();
    void StrawbryBottleBack();
    void MachineBtnsAL();
    void Machine1Btns(int num);
    void M1MoldFill1();
    void M1MoldFill2();
    void M1MoldFill3();
    // Machine 2 (mango).
    void MangoM();
    void MangoBtlD();
    void MangoBottleRot();
    void MangoParticle();
    void MangoBottleBack();
    void Machine2BtnsAL();
    void Machine2Btns(int num);
    void M2MoldFill1();
    void M2MoldFill2();
    void M2MoldFill3();
    // Machine 3 (chocolate).
    void ChocoM();
    void ChocoBtlD();
    void ChocoBottleRot();
    void ChocoParticle();
    void ChocoBottleBack();
    void Machine3BtnsAL();
    void Machine3Btns(int num);
    void M3MoldFill1();
    void M3MoldFill2();
    void M3MoldFill3();
    // The end of the stage.
    void NextBtnM();
    void NextAl();

    // Heights past which a tank section (section 3 is measured) and a mold are full, and how fast
    // both change, in world units per second.
    static constexpr float kTankFull = 1.51f;
    static constexpr float kMoldFull = 1.49f;
    static constexpr float kFillRate = 0.4f;

private:
    // One machine's steps; `m` is the machine's index 0..2, `k` a mold's 1..3.
    void BottleArrives(int m);
    void BottleReady(int m);
    void BottleTips(int m);
    void PourStarts(int m);
    Sequence TankFill(int m);
    void BottleLeaves(int m);
    void ButtonsLightUp(int m);
    void FillButtonTapped(int m, int num);
    Sequence MoldFill(int m, int k);
    void MoveOnIfFull(int m);
    bool PressNext(const PointerEvent& e);

    void SetSprites(int product);
    // How far a fill step goes: the rate times the game time since the sequence's last step (a
    // step waits 0.01 s, which at high frame rates spans more than one frame).
    static float StepGrowth(double& lastStep);

    void SetArrowAlpha(const std::string& objectName, float alpha);
};

} // namespace cp
