#pragma once

namespace cp {
// Makes the shared drag classes known by name (scene files, walkthrough checks).
void RegisterDragComponents();
} // namespace cp
