#pragma once

namespace cp {
// Makes the component classes of the packing stage known to scene files.
void RegisterPackingComponents();
} // namespace cp
