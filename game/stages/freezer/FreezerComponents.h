#pragma once

namespace cp {

// The freezer stage's components, for scene files.
void RegisterFreezerComponents();

} // namespace cp
