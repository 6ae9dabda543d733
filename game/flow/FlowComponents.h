#pragma once

namespace cp {
// Makes the component classes of the game flow (menu, selection, final scene, exit box) known to scene files.
void RegisterFlowComponents();
} // namespace cp
