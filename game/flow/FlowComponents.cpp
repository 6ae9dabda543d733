/*
 * Hands the class description of each flow component to the single registry. Each Info() builds
 * its description on the first call and returns the same one afterwards. A new flow component
 * needs its own line here.
 */
#include "game/flow/FlowComponents.h"

#include "game/flow/ExitPopUp.h"
#include "game/flow/Final.h"
#include "game/flow/HomePopUp.h"
#include "game/flow/MainMenu.h"
#include "game/flow/RateUs.h"
#include "game/flow/SceneLink.h"
#include "game/flow/SelectionS.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterFlowComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(MainMenu::Info());
    registry.Add(SceneLink::Info());
    registry.Add(SelectionS::Info());
    registry.Add(Final::Info());
    registry.Add(RateUs::Info());
    registry.Add(ExitPopUp::Info());
    registry.Add(HomePopUp::Info());
}

} // namespace cp
