/*
 * Enters the stage itself, the filling bar and the rewards in the one class registry that
 * ClassRegistry::Get() returns.
 */
#include "game/stages/milking/MilkingComponents.h"

#include "game/stages/milking/MilkFillingBal.h"
#include "game/stages/milking/MilkRewards.h"
#include "game/stages/milking/Milking.h"
#include "platform/ClassInfo.h"

namespace cp {

void RegisterMilkingComponents() {
    auto& registry = ClassRegistry::Get();
    registry.Add(Milking::Info());
    registry.Add(MilkFillingBal::Info());
    registry.Add(MilkRewards::Info());
}

} // namespace cp
