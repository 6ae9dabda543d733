/*
 * Places the tile anew each frame from its start position and the running time, so no error adds
 * up between frames.
 */
#include "game/presentation/effects/Done_BGScroller.h"

#include <cmath>

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace cp {

const ClassInfo& Done_BGScroller::Info() {
    static const ClassInfo info = ClassBuilder<Done_BGScroller>("Done_BGScroller")
                                      .field("scrollSpeed", &Done_BGScroller::scrollSpeed)
                                      .field("tileSizeZ", &Done_BGScroller::tileSizeZ)
                                      .build();
    return info;
}

void Done_BGScroller::Start() {
    startPosition = transform().position();
    if (tileSizeZ <= 0)
        LogWarning("Done_BGScroller: \"" + name() + "\" has no tile size; it stays where it is");
}

void Done_BGScroller::Update() {
    if (tileSizeZ <= 0) return; // a repeat of 0 would put the tile nowhere
    double distance = Rt().time() * scrollSpeed;
    // Wraps the distance into 0 up to tileSizeZ: 14 units with a tile of 10 give 4. floor also
    // keeps a negative speed in range: -14 gives 6.
    float p = static_cast<float>(distance - std::floor(distance / tileSizeZ) * tileSizeZ);
    transform().SetPosition(startPosition + Vec3{-p, 0, 0});
}

} // namespace cp
