#pragma once
// Keeps the background music playing across every scene change: the first music object made
// stays for the whole run; a copy in a scene loaded later removes itself when it is made, so the
// music never restarts or doubles.
#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "platform/SharedState.h"

namespace cp {

class BgSoundController : public Component {
    CP_COMPONENT(BgSoundController)
public:
    // The surviving music keeper, or nullptr.
    static BgSoundController* Instance() { return instance.value().get(); }

    void Awake() override;

private:
    static inline ClassWide<ComponentRef<BgSoundController>> instance{nullptr};
};

} // namespace cp
