/*
 * Decides, from the name of the dragged object and the game's progress, where the arrow points,
 * where the object may be dropped and which controller step follows. MilkCount picks the bottle
 * whose turn it is; Spoon1 and Spoon2 tell a spoon's first trip, to its source, from its second,
 * to the bowl. The press, drop, release and drop area steps branch on the same names, so a new
 * piece needs a case in each of them. An object with no matching name is left alone.
 */
#include "game/stages/mixing/Drag.h"

#include <charconv>
#include <string_view>

#include "game/flow/GameManager.h"
#include "game/stages/mixing/Mixing.h"
#include "game/stages/mixing/MixingPlaces.h"
#include "platform/ClassBuilder.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"

namespace cp {

using namespace mixing;

namespace {
// The spoon this object is, or nullptr.
const Spoon* SpoonNamed(const std::string& name) {
    for (const Spoon& s : kSpoons)
        if (name == s.name) return &s;
    return nullptr;
}
// The spoon must be an element of kSpoons itself, as SpoonNamed returns it; the address of a copy
// would give a meaningless index.
int IndexOf(const Spoon& s) { return static_cast<int>(&s - kSpoons); }
} // namespace

const ClassInfo& Drag::Info() {
    static const ClassInfo info = ClassBuilder<Drag>("Drag", &DragHandler::Info()).build();
    return info;
}

// "MilkBottle" and the bottle's number, compared in place: the idle hand asks every frame, and a
// name built for it would take the heap where the library keeps only short strings inline.
bool Drag::IsCurrentBottle() const {
    constexpr std::string_view kPrefix = "MilkBottle";
    // Twelve characters hold even the longest 32-bit int, -2147483648, so to_chars cannot run out
    // of room.
    char digits[12];
    const auto made = std::to_chars(digits, digits + sizeof digits, GameManager::Instance().MilkCount);
    const std::string_view number(digits, static_cast<std::size_t>(made.ptr - digits));
    const std::string_view n = name();
    // With MilkCount 2 the name must have 10 + 1 characters. The length test makes prefix and
    // number cover the whole name; without it "MilkBottle12" would match too.
    return n.size() == kPrefix.size() + number.size() && n.starts_with(kPrefix) && n.ends_with(number);
}

void Drag::PressStep() {
    const GameManager& game = GameManager::Instance();
    if (IsCurrentBottle() || name() == "OilBottle") {
        DownArrow(kPourArrow.x, kPourArrow.y);
    } else if (const Spoon* s = SpoonNamed(name())) {
        if (game.Spoon1) DownArrow(s->sourceArrow.x, s->sourceArrow.y);
        if (game.Spoon2) DownArrow(s->bowlArrow.x, s->bowlArrow.y);
    } else {
        return;
    }
    Hold();
}

void Drag::Hold() {
    SetSortingOrder(kHeldOrder);
    // The child is drawn one above its parent, here as in DropAt and ReleaseStep, so that it stays
    // in front.
    SetChildSortingOrder(0, kHeldOrder + 1);
}

void Drag::DropAt(float x, float y, int order) {
    AcceptDrop();
    SetSortingOrder(order);
    SetChildSortingOrder(0, order + 1);
    transform().SetLocalPosition({x, y, 0});
}

bool Drag::Inside(const mixing::Zone& z) const { return InsideRect(z.minX, z.minY, z.maxX, z.maxY); }

void Drag::DropStep() {
    if (IsCurrentBottle()) {
        if (!Inside(kBottleZone)) return;
        AcceptDrop();
        transform().SetLocalPosition({-5.72f, 1.36f, 0});
        // Called last, with the bottle in place: MilkBottleRot starts its tweens from there and
        // reads the same MilkCount to find this bottle again.
        if (Mixing* m = Controller()) m->MilkBottleRot();
    } else if (const Spoon* s = SpoonNamed(name())) {
        DropSpoon(*s);
    } else if (name() == "OilBottle") {
        if (!Inside(kBottleZone)) return;
        DropAt(-5.95f, 0.49f, 15);
        if (Mixing* m = Controller()) m->OilWork();
    }
}

// First trip: into its source; second trip, filled: over the bowl.
void Drag::DropSpoon(const Spoon& s) {
    GameManager& game = GameManager::Instance();
    if (game.Spoon1 && Inside(s.source)) {
        if (s.dips) {
            DropAt(s.lifted.x, s.lifted.y, s.liftedOrder);
        } else {
            // The spoon is filled; the child goes on holding it.
            lookup_.HideArrow();
            if (Transform* child = transform().GetChild(0))
                if (auto* r = child->object().GetComponent<SpriteRenderer>()) r->color = {1, 1, 1, 1};
        }
        if (Mixing* m = Controller()) m->SpoonTaken(IndexOf(s));
        // Cleared after the controller's call, so this overrides any value the call gave Spoon1.
        // The test that follows is not an else: if Spoon2 is on by then, the bowl is checked in
        // the same pass.
        game.Spoon1 = false;
    }
    if (game.Spoon2 && Inside(kBowlZone)) {
        DropAt(s.overBowl.x, s.overBowl.y, s.overBowlOrder);
        if (Mixing* m = Controller()) m->SpoonOverBowl(IndexOf(s));
        game.Spoon2 = false;
    }
}

void Drag::ReleaseStep() {
    const GameManager& game = GameManager::Instance();
    if (IsCurrentBottle()) {
        if (game.MilkCount == 1 || game.MilkCount == 2) {
            // Bottle 1 uses entry 0 and bottle 2 entry 1; the test above keeps the index inside
            // the table.
            const Vec2 a = kMilkRestArrow[game.MilkCount - 1];
            DownArrow(a.x, a.y);
        }
    } else if (const Spoon* s = SpoonNamed(name())) {
        if (game.Spoon1) DownArrow(s->restArrow.x, s->restArrow.y);
        if (game.Spoon2) DownArrow(s->filledArrow.x, s->filledArrow.y);
    } else if (name() == "OilBottle") {
        DownArrow(kOilRestArrow.x, kOilRestArrow.y);
    } else {
        return;
    }
    ReturnToRest();
    SetChildSortingOrder(0, Sort + 1);
}

bool Drag::DropAreaNow(DropArea& area) const {
    const GameManager& game = GameManager::Instance();
    auto centre = [&area](const Zone& z) { return Rect(area, z.minX, z.minY, z.maxX, z.maxY); };
    // These are the zones DropStep tests, so the two have to change together.
    if (IsCurrentBottle() || name() == "OilBottle") return centre(kBottleZone);
    const Spoon* s = SpoonNamed(name());
    if (!s) return false;
    if (game.Spoon1) return centre(s->source);
    if (game.Spoon2) return centre(kBowlZone);
    return false;
}

} // namespace cp
