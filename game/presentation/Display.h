#pragma once
// The display settings every scene controller applies: the camera's 85:48 shape when its scene
// starts, and landscape-left orientation every frame.
#include "platform/AppServices.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

constexpr float kGameAspect = 1.7708334f; // the float nearest 85/48

inline void ApplyDisplaySettings() {
    if (Camera* cam = Rt().mainCamera()) cam->aspect = kGameAspect;
}

inline void KeepLandscape() { Rt().app().SetOrientation(Orientation::LandscapeLeft); }

} // namespace cp
