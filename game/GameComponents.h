#pragma once

namespace cp {
// Makes the game's component classes known to scene files.
void RegisterGameComponents();
} // namespace cp
