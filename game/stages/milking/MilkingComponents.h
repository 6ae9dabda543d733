#pragma once

namespace cp {
// Makes the component classes of the milking stage known to scene files.
void RegisterMilkingComponents();
} // namespace cp
