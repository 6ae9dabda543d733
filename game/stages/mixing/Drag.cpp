#include "game/stages/mixing/Drag.h"

#include "game/flow/GameManager.h"
#include "game/stages/mixing/Mixing.h"
#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

namespace {
// Drop zones, world x and y strictly between the bounds.
struct Zone {
    float minX, maxX, minY, maxY;
};
constexpr Zone kBottleZone{-6.81f, -2.83f, -0.23f, 3.16f}; // over the bowl, for bottles
constexpr Zone kBowlZone{-6.69f, -2.8f, 0.49f, 2.18f};     // over the bowl, for spoons
constexpr Zone kPowderTub{-4.16f, -2.36f, -2.63f, -1.87f};
constexpr Zone kSugarBowl{-1.6f, 0.344f, -1.4f, -0.275f};
constexpr Zone kCreamBowl{1.133f, 3.007f, -1.245f, -0.334f};
} // namespace

const ClassInfo& Drag::Info() {
    static const ClassInfo info = ClassBuilder<Drag>("Drag", &DragHandler::Info()).build();
    return info;
}

bool Drag::IsCurrentBottle() const { return name() == "MilkBottle" + std::to_string(GameManager::Instance().MilkCount); }

void Drag::PressStep() {
    const GameManager& game = GameManager::Instance();
    Mixing* mixing = Controller();
    auto arrow = [&](float x, float y) {
        if (mixing) mixing->downArrow(x, y);
    };
    const std::string& n = name();
    if (IsCurrentBottle() || n == "OilBottle") {
        arrow(-4.91f, 1.71f);
    } else if (n == "PowderSpoon") {
        if (game.Spoon1) arrow(-3.31f, -1.59f);
        if (game.Spoon2) arrow(-4.81f, 1.67f);
    } else if (n == "SugarSpoon") {
        if (game.Spoon1) arrow(-0.73f, -0.11f);
        if (game.Spoon2) arrow(-4.79f, 1.56f);
    } else if (n == "CreamSpoon") {
        if (game.Spoon1) arrow(2.03f, 0.03f);
        if (game.Spoon2) arrow(-4.79f, 1.56f);
    } else {
        return;
    }
    Hold();
}

void Drag::Hold() {
    SetSortingOrder(kHeldOrder);
    SetChildSortingOrder(0, kHeldOrder + 1);
}

void Drag::DropAt(float x, float y, int order) {
    AcceptDrop();
    SetSortingOrder(order);
    SetChildSortingOrder(0, order + 1);
    transform().SetLocalPosition({x, y, 0});
}

void Drag::DropStep() {
    GameManager& game = GameManager::Instance();
    const std::string& n = name();
    auto inside = [this](const Zone& z) { return InsideRect(z.minX, z.minY, z.maxX, z.maxY); };

    if (IsCurrentBottle()) {
        if (!inside(kBottleZone)) return;
        AcceptDrop();
        transform().SetLocalPosition({-5.72f, 1.36f, 0});
        if (Mixing* m = Controller()) m->MilkBottleRot();
    } else if (n == "PowderSpoon") {
        if (game.Spoon1 && inside(kPowderTub)) {
            // The powder is taken; the child goes on holding the spoon.
            lookup_.HideArrow();
            if (Transform* child = transform().GetChild(0))
                if (auto* r = child->object().GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 1};
            if (Mixing* m = Controller()) m->TubSpoonRect();
            game.Spoon1 = false;
        }
        if (game.Spoon2 && inside(kBowlZone)) {
            DropAt(-5.26f, 1.18f, 4);
            if (Mixing* m = Controller()) m->TubSpoonSet();
            game.Spoon2 = false;
        }
    } else if (n == "SugarSpoon") {
        if (game.Spoon1 && inside(kSugarBowl)) {
            DropAt(0.131f, -0.722f, 13);
            if (Mixing* m = Controller()) m->SpoonInSugar();
            game.Spoon1 = false;
        }
        if (game.Spoon2 && inside(kBowlZone)) {
            DropAt(-4.13f, 1.21f, 5);
            if (Mixing* m = Controller()) m->SecondSugarSpoonWork();
            game.Spoon2 = false;
        }
    } else if (n == "CreamSpoon") {
        if (game.Spoon1 && inside(kCreamBowl)) {
            DropAt(2.356f, -0.463f, 16);
            if (Mixing* m = Controller()) m->SpoonInCream();
            game.Spoon1 = false;
        }
        if (game.Spoon2 && inside(kBowlZone)) {
            DropAt(-4.43f, 1.26f, 5);
            if (Mixing* m = Controller()) m->SecondCreamSpoonWork();
            game.Spoon2 = false;
        }
    } else if (n == "OilBottle") {
        if (!inside(kBottleZone)) return;
        DropAt(-5.95f, 0.49f, 15);
        if (Mixing* m = Controller()) m->OilWork();
    }
}

void Drag::ReleaseStep() {
    const GameManager& game = GameManager::Instance();
    Mixing* mixing = Controller();
    auto arrow = [&](float x, float y) {
        if (mixing) mixing->downArrow(x, y);
    };
    const std::string& n = name();
    if (IsCurrentBottle()) {
        if (game.MilkCount == 1) arrow(-5.47f, -1.12f);
        if (game.MilkCount == 2) arrow(-4.97f, -1.12f);
    } else if (n == "PowderSpoon") {
        arrow(-5.61f, -1.65f);
    } else if (n == "SugarSpoon") {
        if (game.Spoon1) arrow(-5.46f, -1.78f);
        if (game.Spoon2) arrow(0.69f, 0.27f);
    } else if (n == "CreamSpoon") {
        if (game.Spoon1) arrow(-5.27f, -2.27f);
        if (game.Spoon2) arrow(3.02f, 0.33f);
    } else if (n == "OilBottle") {
        arrow(4.18f, -0.24f);
    } else {
        return;
    }
    ReturnToRest();
    SetChildSortingOrder(0, Sort + 1);
}

bool Drag::DropAreaNow(DropArea& area) const {
    const GameManager& game = GameManager::Instance();
    const std::string& n = name();
    auto centre = [&area](const Zone& z) { return Rect(area, z.minX, z.minY, z.maxX, z.maxY); };
    if (IsCurrentBottle() || n == "OilBottle") return centre(kBottleZone);
    const Zone* first = n == "PowderSpoon" ? &kPowderTub : n == "SugarSpoon" ? &kSugarBowl : n == "CreamSpoon" ? &kCreamBowl : nullptr;
    if (!first) return false;
    if (game.Spoon1) return centre(*first);
    if (game.Spoon2) return centre(kBowlZone);
    return false;
}

} // namespace cp
