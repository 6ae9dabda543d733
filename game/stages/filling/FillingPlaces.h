#pragma once
// The flavour bottles' places, which the filling controller and the bottle drag share: machine
// m's bottle comes in to wait under the down arrow, is carried (the arrow beside the inlet) until
// it is strictly inside the inlet's zone, and pours from its pouring pose.
#include "platform/Math.h"

namespace cp::filling {

struct Bottle {
    const char* name;
    Vec2 arrival;   // where it waits
    Vec2 restArrow; // the down arrow above it there
    Vec2 heldArrow; // the arrow beside the inlet while it is carried
    float minX, maxX, minY, maxY;
    Vec3 pouringPose;
};

constexpr Bottle kBottles[3] = {
    {"StrawberryBottle", {-5.17f, -1.12f}, {-5.17f, 0.47f}, {-5.13f, 1.7f}, -6.46f, -3.27f, 0.02f, 3.07f, {-5.46f, 1.49f, 0}},
    {"MangoBottle", {2.62f, -1.12f}, {2.62f, 0.46f}, {3.01f, 1.7f}, 1.35f, 4.84f, 0.06f, 3.07f, {2.47f, 1.8f, 0}},
    {"ChocoBottle", {10.58f, -1.12f}, {10.586f, 0.47f}, {10.93f, 1.7f}, 9.34f, 12.81f, 0.24f, 3.18f, {10.58f, 1.8f, 0}},
};

} // namespace cp::filling
