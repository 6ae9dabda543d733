#pragma once

namespace cp {

// Registers the truck loading stage's components with the class registry.
void RegisterTruckComponents();

} // namespace cp
