#include "game/flow/GameManager.h"

namespace cp {

GameManager& GameManager::Instance() {
    static GameManager* instance = new GameManager(); // lives until the app ends
    return *instance;
}

} // namespace cp
