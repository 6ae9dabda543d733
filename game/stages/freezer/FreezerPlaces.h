#pragma once
// The places the freezer controller and its drag share, written once.
#include "platform/Math.h"

namespace cp::freezer {

// Stick i (1..3) of a mold, in the order they go in.
struct StickStep {
    Vec2 flyTo;     // where it waits, beside the mold
    float flyDelay; // after the stick holder is on
    Vec2 arrow;     // the hint while it waits (and after a release)
    Vec3 celebrate; // the stars when it is placed
    Vec3 dropAt;    // where the drag sets it down over the mold
    Vec2 slideTo;   // its place in the mold, from there
};
constexpr StickStep kStickSteps[] = {
    {{-0.04f, -2.59f}, 0.0f, {-0.04f, -1.4f}, {-5.42f, -1.39f, 0}, {-1.446999f, 1.824f, 0}, {-1.446999f, 0.759f}},
    {{0.59f, -2.59f}, 0.1f, {0.56f, -1.43f}, {-3.96f, -1.39f, 0}, {-0.04f, 1.93f, 0}, {-0.04f, 0.846f}},
    {{1.22f, -2.59f}, 0.2f, {1.18f, -1.4f}, {-2.64f, -1.39f, 0}, {1.395f, 1.789f, 0}, {1.395f, 0.84f}},
};

constexpr Vec2 kStickPieceArrow{0.3f, -2.05f}; // over the stick holder, waiting
constexpr Vec2 kMoldArrow{-4.01f, -1.4f};      // over the mold, ready for the freezer

} // namespace cp::freezer
