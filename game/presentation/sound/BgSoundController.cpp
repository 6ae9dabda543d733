#include "game/presentation/sound/BgSoundController.h"

#include "platform/ClassBuilder.h"

namespace cp {


const ClassInfo& BgSoundController::Info() {
    static const ClassInfo info = ClassBuilder<BgSoundController>("BgSoundController").build();
    return info;
}

void BgSoundController::Awake() {
    BgSoundController* keeper = Instance();
    if (keeper && keeper != this) {
        object().Destroy(); // with its audio source, before that can start playing
        return;
    }
    instance = this;
    object().DontDestroyOnLoad();
}

} // namespace cp
