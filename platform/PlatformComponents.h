#pragma once

namespace cp {
// Makes the runtime's own component classes known to scene files.
void RegisterPlatformComponents();
} // namespace cp
