#pragma once
// The frozen mold that the freezer and packing stages both carry: one sprite with eight children,
// 0 its front, 1-3 the bars (or their ice), 4 the stick cover (holder), 5-7 the sticks. Its
// sorting orders are set together: held above everything, at rest, or where a stage puts it.
#include "game/presentation/interaction/StageDrag.h"

namespace cp {

struct MoldOrders {
    int own, front, bars, cover, sticks;
};
constexpr MoldOrders kMoldHeld{DragHandler::kHeldOrder, 53, 52, 55, 51};
constexpr MoldOrders kMoldAtRest{15, 19, 18, 20, 16};

// A stage drag whose pieces include the frozen mold.
template <class C> class MoldDrag : public StageDrag<C> {
protected:
    void SetMoldOrders(const MoldOrders& o) {
        this->SetSortingOrder(o.own);
        this->SetChildSortingOrder(0, o.front);
        for (int i = 1; i <= 3; ++i) this->SetChildSortingOrder(i, o.bars);
        this->SetChildSortingOrder(4, o.cover);
        for (int i = 5; i <= 7; ++i) this->SetChildSortingOrder(i, o.sticks);
    }
};

} // namespace cp
