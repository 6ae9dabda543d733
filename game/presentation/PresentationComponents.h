#pragma once

namespace cp {
// Makes the component classes of the presentation (sound, effects, drag) known to scene files.
void RegisterPresentationComponents();
} // namespace cp
