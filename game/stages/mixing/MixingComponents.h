#pragma once

namespace cp {
// Makes the component classes of the mixing stage known to scene files.
void RegisterMixingComponents();
} // namespace cp
