/*
 * Takes the state from the runtime's shared store, so no static instance lives here.
 */
#include "game/flow/GameManager.h"

#include "platform/Runtime.h"

namespace cp {

GameManager& GameManager::Instance() { return Rt().shared().Get<GameManager>(); }

} // namespace cp
