#pragma once
// The mixer wheel's drag: the wheel turns about the view axis to follow the pointer's angle
// around the wheel's centre, keeping the angle it had to the pointer at the press. While it
// turns, the bowl content swirls and the bar "Bar2" grows by half a frame's time every time the
// wheel is found turned since its last sample (so a wheel held still adds nothing, and slow and
// fast turning fill it at the same rate in time). Once the bar is full the component and the
// wheel's collider go and the controller goes on (BarBack).
#include "game/presentation/interaction/DragGesture.h"
#include <string>

#include "platform/Math.h"

namespace cp {

class DragRotation : public DragGesture {
    CP_COMPONENT(DragRotation)
public:
    static constexpr float kFullHeight = 2.34f; // the bar is full once it is higher than this
    static constexpr float kBarWidth = 0.54f;
    static constexpr float kGrowthPerSecond = 0.5f; // per second of frames that advance it

    // The wheel waits to be turned for as long as it has this component.
    WaitedMove Waited() const override { return {WaitedMove::Kind::Turn}; }

protected:
    void Press(const PointerEvent& e) override;
    bool DragFrame(const PointerEvent& e) override;
    void Release(const PointerEvent& e) override;

private:
    // The pointer's angle around the object's screen position, in degrees; false without a camera.
    bool PointerAngle(const PointerEvent& e, float& degrees);
    void EnableBowlAnimation(bool on);
    void AdvanceBar();

    float baseAngle = 0;
    int flag1 = 0;  // a sample of the wheel's angles is held in vpos
    int flag2 = 0;  // the bar has advanced since the last change of angle was found
    Vec3 vpos{};
};

} // namespace cp
