#pragma once

namespace cp {
// Makes the component classes of the filling stage known to scene files.
void RegisterFillingComponents();
} // namespace cp
