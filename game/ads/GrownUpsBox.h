#pragma once
// Marks a box for grown-ups (the grown-up check, the consent and privacy box, the rating
// prompt). While one is on screen no advert comes over it: a full-screen advert asked for is not
// shown, and the banner steps aside until the last such box has gone, then comes back if it was
// showing.
#include "platform/Component.h"
#include "platform/SharedState.h"

namespace cp {

class GrownUpsBox : public Component {
    CP_COMPONENT(GrownUpsBox)
public:
    // A box for grown-ups is on screen now.
    static bool AnyOpen() { return open > 0; }

    void OnEnable() override { Count(true); }
    void OnDisable() override { Count(false); }
    void OnDestroy() override { Count(false); }

private:
    void Count(bool on);
    bool counted_ = false;
    static inline ClassWide<int> open{0};
};

} // namespace cp
