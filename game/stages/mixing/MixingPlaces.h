#pragma once
// The places the mixing controller and its drag both use, written once: the drop zones over the
// bowl, the hint arrow's places, and the three spoons (powder, sugar, cream), each carried first
// to where it is filled and then, filled, to the bowl.
#include "platform/Math.h"

namespace cp::mixing {

// A drop zone: world x and y strictly between the bounds.
struct Zone {
    float minX, maxX, minY, maxY;
};
constexpr Zone kBottleZone{-6.81f, -2.83f, -0.23f, 3.16f}; // over the bowl, for bottles
constexpr Zone kBowlZone{-6.69f, -2.8f, 0.49f, 2.18f};     // over the bowl, for spoons

// Where every finished step is celebrated on the bowl side.
constexpr float kBowlPartyX = -4.98f, kBowlPartyY = 0.53f;
// Where a used bottle or spoon is put away, off the left edge.
constexpr float kAwayX = -9.11f, kAwayY = -1.96f;

constexpr Vec2 kMilkRestArrow[2] = {{-5.47f, -1.12f}, {-4.97f, -1.12f}}; // over milk bottle 1 and 2
constexpr Vec2 kPourArrow{-4.91f, 1.71f};                                 // over the bowl, a bottle held
constexpr Vec2 kOilRestArrow{4.18f, -0.24f};

enum SpoonIndex { kPowder, kSugar, kCream, kSpoonCount };

struct Spoon {
    const char* name;
    Vec2 wait;        // where it comes in and waits for the child
    Vec2 restArrow;   // the arrow over it there
    Zone source;      // where it is filled: the powder tub, the sugar bowl, the cream bowl
    Vec2 sourceArrow; // the arrow while it is carried there
    Vec2 bowlArrow;   // the arrow while it is carried, filled, to the mixing bowl
    Vec2 filledArrow; // the arrow over it resting filled (the powder spoon rests where it waited)
    bool dips;        // set down in the source and dipped by the stage; the powder spoon stays held
    Vec2 lifted;      // where a dipping spoon is set down and lifted back to, filled
    int liftedOrder;
    Vec2 overBowl;    // where it is set down over the bowl
    int overBowlOrder;
};

constexpr Spoon kSpoons[kSpoonCount] = {
    {"PowderSpoon", {-5.2f, -3.1f}, {-5.61f, -1.65f}, {-4.16f, -2.36f, -2.63f, -1.87f}, {-3.31f, -1.59f},
     {-4.81f, 1.67f}, {-5.61f, -1.65f}, false, {}, 0, {-5.26f, 1.18f}, 4},
    {"SugarSpoon", {-5.74f, -3.16f}, {-5.46f, -1.78f}, {-1.6f, 0.344f, -1.4f, -0.275f}, {-0.73f, -0.11f},
     {-4.79f, 1.56f}, {0.69f, 0.27f}, true, {0.131f, -0.722f}, 13, {-4.13f, 1.21f}, 5},
    {"CreamSpoon", {-5.74f, -3.16f}, {-5.27f, -2.27f}, {1.133f, 3.007f, -1.245f, -0.334f}, {2.03f, 0.03f},
     {-4.79f, 1.56f}, {3.02f, 0.33f}, true, {2.356f, -0.463f}, 16, {-4.43f, 1.26f}, 5},
};

} // namespace cp::mixing
