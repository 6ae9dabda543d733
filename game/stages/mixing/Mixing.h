#pragma once
// The mixing stage (scene 3). The child pours two bottles of milk (water for the water bar)
// into the bowl, brings two spoonfuls each of powder, sugar and cream, pours the oil, turns the
// mixer wheel until its bar is full, then opens three valves while the view pans to the tank
// and the mixer, switches the mixer on and taps Next, which goes on to the filling stage.
//
// The story reads top to bottom: each step ends by starting a tween whose completion calls the
// next step, by a timed sequence, or by giving the object whose turn it is a drag component
// (Drag, DragRotation) whose accepted drop calls the next step.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/Math.h"
#include "platform/Sequence.h"

namespace cp {

class SpriteRenderer;
class SceneObject;

class Mixing : public Stage {
    CP_COMPONENT(Mixing)
public:
    static constexpr StageController kController{"Mixing", "Mixing controller", "the stage cannot go on from here"};
    int SpoonCount = 1;       // spoonful in progress of the spoon ingredient: 1, 2, then 3 = done
    bool FirstWheel = false;  // the first valve may be tapped
    bool SecondWheel = false; // the second valve may be tapped
    bool ThirdWheel = false;  // the third valve may be tapped

    void Start() override;
    // Taps on the valves and the Next button.
    bool OnPointer(const PointerEvent& e) override;
    // What takes presses now: each valve and the Next button in their turn; the pieces only while their drag is on them.
    PressReadiness ReadinessOf(const SceneObject& o) const override;

    // Milk bottles.
    void MilkBottleRot();
    void MilkBottleP();
    void MilkBottleBM();
    void AgainMilk();
    // Powder.
    void SpoonD();
    void TubSpoonRect();
    void TubSpoonSet();
    void PowderM();
    void SpoonLayerSet();
    void TubAgainSpoon();
    // Sugar.
    void SugarSpoonM();
    void SugarSpoonD();
    void SpoonInSugar();
    void SpoonOutSugar();
    void Sugar2SpoonD();
    void SecondSugarSpoonWork();
    void SugarParticle();
    void AgainSugarSpoonD();
    // Cream.
    void CreamSpoonM();
    void CreamSpoonD();
    void SpoonInCream();
    void SpoonOutCream();
    void Cream2SpoonD();
    void SecondCreamSpoonWork();
    void CreamM();
    void SpoonCreamLayerSet();
    void CreamAgainSpoon();
    // Spoon `s` (mixing::kSpoons) filled at its source, and set down over the bowl: the drag's calls.
    void SpoonTaken(int s);
    void SpoonOverBowl(int s);
    // Oil.
    void OilDrag();
    void OilWork();
    void OilBottleWork();
    void OilParti();
    void OilBottleBM();
    // Wheel, valves, tank, mixer, on button, Next.
    void Wheel1RD();
    void BarBack();
    void CamM();
    void CameraM();
    void SecWheelAL();
    void TankParti();
    void MilkPStop();
    void MilkLevelLow();
    void OnBtnAl();
    void OnB();
    void NextBtn();
    void NextAL();

private:
    // Timed sequences.
    Sequence MilkBD();
    Sequence MilkS();
    Sequence OilPStop();
    Sequence ThirdWheelAl();

    // What a press does; true when it tapped something that answered.
    bool Pressed(const PointerEvent& e);
    void TapValve(int v);
    void TapNext();

    // The steps of spoon `s` (mixing::kSpoons), in the order a spoonful goes through them.
    void Enter(int s);
    void Offer(int s);
    void Dip(int s);
    void Lift(int s);
    void Filled(int s);
    void Tilt(int s);
    void Pour(int s);
    void LayerBack(int s);
    void Again(int s);

    void RaiseBowl(float level, float delay);
    void AddDrag(const std::string& objectName);
    // Calls `use` with the component T of the active object, or names what is missing once.
    template <class T, class F> void With(const std::string& objectName, const char* what, F&& use);
};

} // namespace cp
