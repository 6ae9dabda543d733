#pragma once
// Keeps the background music playing across every scene change: the first music object made
// stays for the whole run; a copy in a scene loaded later removes itself when it is made, so the
// music never restarts or doubles.
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class BgSoundController : public Component {
    CP_COMPONENT(BgSoundController)
public:
    // The surviving music keeper, or nullptr.
    static BgSoundController* Instance() { return instance.get(); }

    void Awake() override;

private:
    static ComponentRef<BgSoundController> instance;
};

} // namespace cp
