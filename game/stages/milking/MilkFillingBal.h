#pragma once
// The milk bar of the milking stage. The milking animation of a teat calls BarFilling, which
// lets the bar "Bar1" grow by one unit of height per second until the pointer is released (the
// controller clears Bars) or the bar is full. Each call starts one more growing sequence.
#include "platform/Component.h"
#include "platform/Sequence.h"
#include "platform/SharedState.h"

namespace cp {

class MilkFillingBal : public Component {
    CP_COMPONENT(MilkFillingBal)
public:
    static inline ClassWide<bool> Bars{false}; // the bar may keep filling; one flag for the whole game

    static constexpr float kFullHeight = 2.715f;
    static constexpr float kWidth = 0.59f;

    void Start() override;
    void Update() override;

    // Animation events of the teats.
    void BarFilling();
    void BarAgainStop();

private:
    Sequence BarFill();
};

} // namespace cp
