/*
 * Registers the component classes of the game area by area, with one call each for presentation,
 * dragging, flow, adverts and the six stages. A new area needs its own call in this function
 * before scene files can name its classes.
 */
#include "game/GameComponents.h"

#include "game/ads/AdsComponents.h"
#include "game/flow/FlowComponents.h"
#include "game/presentation/interaction/DragComponents.h"
#include "game/presentation/PresentationComponents.h"
#include "game/stages/filling/FillingComponents.h"
#include "game/stages/freezer/FreezerComponents.h"
#include "game/stages/milking/MilkingComponents.h"
#include "game/stages/mixing/MixingComponents.h"
#include "game/stages/packing/PackingComponents.h"
#include "game/stages/truck/TruckComponents.h"

namespace cp {

void RegisterGameComponents() {
    RegisterPresentationComponents();
    RegisterDragComponents();
    RegisterFlowComponents();
    RegisterAdsComponents();
    RegisterMilkingComponents();
    RegisterMixingComponents();
    RegisterFillingComponents();
    RegisterFreezerComponents();
    RegisterPackingComponents();
    RegisterTruckComponents();
}

} // namespace cp
