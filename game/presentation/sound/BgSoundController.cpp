#include "game/presentation/sound/BgSoundController.h"

#include "platform/ClassBuilder.h"

namespace cp {

ComponentRef<BgSoundController> BgSoundController::instance;

const ClassInfo& BgSoundController::Info() {
    static const ClassInfo info = ClassBuilder<BgSoundController>("BgSoundController").build();
    return info;
}

void BgSoundController::Awake() {
    BgSoundController* keeper = instance.get();
    if (keeper && keeper != this) {
        object().Destroy(); // with its audio source, before that can start playing
        return;
    }
    instance = this;
    object().DontDestroyOnLoad();
}

} // namespace cp
