// Where the child drops and taps: every drop area takes a piece let go on (nearly) any visible
// pixel of the picture it goes to, the hint of every sprite tap points at a pixel that takes
// the tap, and the piece whose turn it is shares no collider area with another piece in view.
// Visible pixels are the sprites' own alpha, rasterised by SDL_image as the game draws them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/SpritePixels.h"
#include "game/flow/GameManager.h"
#include "game/presentation/effects/IdleHint.h"
#include "game/presentation/interaction/DragHandler.h"
#include "game/stages/filling/DragFilling.h"
#include "game/stages/freezer/DragFreezer.h"
#include "game/stages/freezer/FreezerScene.h"
#include "game/stages/mixing/Drag.h"
#include "game/stages/mixing/Mixing.h"
#include "game/stages/packing/DragPacking.h"
#include "game/stages/packing/Packing.h"
#include "game/stages/truck/DragBox.h"
#include "platform/Physics2D.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "support/TestRuntime.h"

namespace fs = std::filesystem;

namespace cp {
namespace {

constexpr float kHalfViewHeight = 5;
// Half the height times the view's width over its height: about 8.854 units, so a camera at x 0
// sees from -8.854 to 8.854. The 5 repeats kHalfViewHeight, so the two change together.
constexpr float kHalfViewWidth = 5 * 1.7708334f;
// Of 200 sampled pixels at least 180 must be taken, which leaves room for a picture's outermost
// edges.
constexpr double kEnough = 0.9; // share of a picture's visible pixels that must take the drop or tap

// The steps run in the order before, setup, play, not in the order of the fields. So {6, {}, 0.6}
// plays 0.6 seconds with no setup, while {3, setup, 0, 0.6} plays 0.6 seconds first and then calls
// the setup.
struct Moment {
    int scene;
    std::function<void(Runtime&)> setup; // brings the scene to the moment (after its first frame)
    double play = 0;                     // then the seconds it plays on by itself
    double before = 0;                   // seconds it plays before the setup (its own first steps)
};

// A test walks its cases one after another and opens a scene of its own for each. What it takes
// from the runtime, such as objects, renderers and colliders, belongs to that scene and must not
// be used after the next Open.
class Areas : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError(); }

    test::TestRuntime& Open(const Moment& m) {
        // The new runtime is built before the assignment destroys the old one, so both exist for a
        // moment.
        t_ = std::make_unique<test::TestRuntime>(fs::path(CHILLY_SOURCE_CONTENT));
        EXPECT_TRUE((*t_)->LoadSceneNow(m.scene));
        // One frame passes first, so the setup works on a scene that has already begun to run.
        t_->Frames(1);
        if (m.before > 0) t_->Run(m.before);
        if (m.setup) m.setup(t_->rt());
        // Gives what the setup added or moved a frame of its own before a test looks at it, even
        // when `play` is 0.
        t_->Frames(1);
        if (m.play > 0) t_->Run(m.play);
        return *t_;
    }
    SpriteRenderer& Renderer(const std::string& name) {
        SceneObject* o = (*t_)->Find(name);
        EXPECT_NE(o, nullptr) << "no object " << name;
        auto* r = o ? o->GetComponent<SpriteRenderer>() : nullptr;
        EXPECT_NE(r, nullptr) << name << " has no sprite renderer";
        return *r;
    }
    // The share of the pictures' visible pixels for which `takes` is true.
    double Share(const std::vector<std::string>& pictures, const std::function<bool(Vec3)>& takes) {
        // Pixels of all the pictures go into one count, so a large picture weighs more: with 900
        // pixels in one and 100 in another, the small one could miss altogether and the share
        // would still be 0.9. `takes` must not call pixels_ itself, because the points being
        // walked are valid only until the next call of Of.
        long all = 0, taken = 0;
        for (const std::string& name : pictures)
            for (Vec3 p : pixels_.Of(Renderer(name))) {
                ++all;
                taken += takes(p);
            }
        EXPECT_GT(all, 0) << "no visible pixels";
        // With no visible pixel the share is 0, so the caller's own check fails as well and
        // nothing is divided by zero.
        return all ? static_cast<double>(taken) / all : 0;
    }

    // Keeps each rasterised sprite by name for the whole test, so cases that share a picture load
    // it once, though every case opens a new scene.
    test::SpritePixels pixels_;
    std::unique_ptr<test::TestRuntime> t_;
};

// Shortcuts for the moments.
GameManager& Game() { return GameManager::Instance(); }
// Puts the drag handler on the piece by hand, so that a case can start at this piece's turn
// without playing the steps before it.
template <class T> void Give(Runtime& rt, const char* name) { rt.Find(name)->AddComponent<T>(); }
// The position is relative to the object's parent, so it is a world position only where the
// parents add nothing to it.
void Place(Runtime& rt, const char* name, float x, float y) { rt.Find(name)->transform().SetLocalPosition({x, y, 0}); }
// Full colour and alpha, for a picture the case needs to see before the scene itself has shown it.
void Show(Runtime& rt, const char* name) { rt.Find(name)->GetComponent<SpriteRenderer>()->color = {1, 1, 1, 1}; }
// The ingredients that left the mixing table before the one in play (as their leaving tweens put them).
void MixingGone(Runtime& rt, std::initializer_list<const char*> names) {
    // With the camera at x 0 and no shift from a parent, -9.11 is just past the view's left edge
    // at about -8.854. Only the place changes: a collider that reached back over the edge would
    // still count as in view.
    for (const char* n : names) Place(rt, n, -9.11f, -1.96f);
}
// For moments in a scene that holds this object (scene 3 in the cases below), since the result of
// Find is used as it is. PackingStage asks the same of scene 6.
Mixing& MixingStage(Runtime& rt) { return *rt.Find("Mixing")->GetComponent<Mixing>(); }
Packing& PackingStage(Runtime& rt) { return *rt.Find("Packing")->GetComponent<Packing>(); }

// Both drag tests walk these cases. After the moment has been set up, `piece` must carry a
// DragHandler and a BoxCollider2D.
struct DropCase {
    const char* what;
    Moment moment;
    const char* piece;
    std::vector<std::string> pictures; // what the child sees as the place the piece goes
};

// A spoon appears twice because it has two trips: with Spoon1 set it goes to the tub or bowl it is
// filled from, with Spoon2 set it goes, loaded, to the mixing bowl. The pictures change with the
// flag, so a new spoon case needs both to agree.
const std::vector<DropCase>& DropCases() {
    // The setups capture nothing and get the runtime handed to them, so one list built once can
    // serve every scene opened from it.
    static const std::vector<DropCase> cases = {
        {"milk bottle 1 into the bowl", {3, [](Runtime& rt) { Give<Drag>(rt, "MilkBottle1"); }}, "MilkBottle1", {"Bowl", "BowlBack"}},
        {"milk bottle 2 into the bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1"}); Game().MilkCount = 2; Give<Drag>(rt, "MilkBottle2"); }},
         "MilkBottle2", {"Bowl", "BowlBack"}},
        {"powder spoon into the tub",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2"}); Place(rt, "PowderSpoon", -5.2f, -3.1f); Game().Spoon1 = true; Give<Drag>(rt, "PowderSpoon"); }},
         "PowderSpoon", {"PowderTub"}},
        {"powder spoon, loaded, into the bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2"}); Place(rt, "PowderSpoon", -5.2f, -3.1f); Game().Spoon2 = true; Give<Drag>(rt, "PowderSpoon"); }},
         "PowderSpoon", {"Bowl", "BowlBack"}},
        {"sugar spoon into the sugar bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2", "PowderSpoon"}); Place(rt, "SugarSpoon", -5.74f, -3.16f); Game().Spoon1 = true; Give<Drag>(rt, "SugarSpoon"); }},
         "SugarSpoon", {"SugarBowl"}},
        {"sugar spoon, loaded, into the bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2", "PowderSpoon"}); Place(rt, "SugarSpoon", 0.131f, -0.722f); Game().Spoon2 = true; Give<Drag>(rt, "SugarSpoon"); }},
         "SugarSpoon", {"Bowl", "BowlBack"}},
        {"cream spoon into the cream bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2", "PowderSpoon", "SugarSpoon"}); Place(rt, "CreamSpoon", -5.74f, -3.16f); Game().Spoon1 = true; Give<Drag>(rt, "CreamSpoon"); }},
         "CreamSpoon", {"CreamBowl"}},
        {"cream spoon, loaded, into the bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2", "PowderSpoon", "SugarSpoon"}); Place(rt, "CreamSpoon", 2.356f, -0.463f); Game().Spoon2 = true; Give<Drag>(rt, "CreamSpoon"); }},
         "CreamSpoon", {"Bowl", "BowlBack"}},
        {"oil bottle into the bowl",
         {3, [](Runtime& rt) { MixingGone(rt, {"MilkBottle1", "MilkBottle2", "PowderSpoon", "SugarSpoon", "CreamSpoon"}); Give<Drag>(rt, "OilBottle"); }},
         "OilBottle", {"Bowl", "BowlBack"}},
        {"strawberry bottle into its funnel",
         {4, [](Runtime& rt) { Place(rt, "StrawberryBottle", -5.17f, -1.12f); Give<DragFilling>(rt, "StrawberryBottle"); }},
         "StrawberryBottle", {"Machine1Inlet"}},
        {"mango bottle into its funnel",
         {4, [](Runtime& rt) { Place(rt, "MangoBottle", 2.62f, -1.12f); Give<DragFilling>(rt, "MangoBottle"); }},
         "MangoBottle", {"Machine2Inlet"}},
        {"chocolate bottle into its funnel",
         {4, [](Runtime& rt) { Place(rt, "ChocoBottle", 10.58f, -1.12f); Give<DragFilling>(rt, "ChocoBottle"); }},
         "ChocoBottle", {"Machine3Inlet"}},
        {"stick piece onto the mold",
         {5, [](Runtime& rt) { Place(rt, "ConvairBelt", -15.85f, 0); rt.Find("FreezerScene")->GetComponent<FreezerScene>()->Mold1CapD(); }},
         "MoldStick1", {"Mold1"}},
        {"first stick into the mold",
         {5, [](Runtime& rt) {
              Place(rt, "ConvairBelt", -15.85f, 0);
              auto* freezer = rt.Find("FreezerScene")->GetComponent<FreezerScene>();
              // Brings the stage to the step of the case above, where the stick piece is in play,
              // so that MoldDrag can follow it below.
              freezer->Mold1CapD();
              // The collider test looks at every enabled collider in view, so this one would
              // otherwise count as another piece beside the first stick. The object and its
              // picture stay.
              rt.Find("MoldStick1")->RemoveComponent<BoxCollider2D>(); // the holder is on the mold
              // The three sticks stand 0.63 apart (-0.04, 0.59, 1.22). The first is the piece
              // under test, so its collider must stay clear of the other two.
              Place(rt, "M1stick-1", -0.04f, -2.59f); // where the sticks fly in to
              Place(rt, "M1stick-2", 0.59f, -2.59f);
              Place(rt, "M1stick-3", 1.22f, -2.59f);
              // Comes last, with the sticks already in place. This case uses no Give: the handler
              // that the tests look up on the first stick has to come from the scene and its own
              // calls.
              freezer->MoldDrag();
          }},
         "M1stick-1", {"Mold1"}},
        {"mold into the freezer",
         {5, [](Runtime& rt) { Place(rt, "ConvairBelt", -15.85f, 0); rt.Find("FreezerScene")->GetComponent<FreezerScene>()->Mold1CapD(); FreezerScene::SticksCount = 4; Give<DragFreezer>(rt, "Mold1"); }},
         "Mold1", {"FreezerBody"}},
        {"packing mold onto the table",
         {6, [](Runtime& rt) { Place(rt, "Mold1", -2.16f, 1.1f); Give<DragPacking>(rt, "Mold1"); }}, "Mold1", {"D1Mold"}},
        {"bar onto its wrapper",
         {6, [](Runtime& rt) { Place(rt, "M1Wrap1", 1.38f, -1.89f); Place(rt, "D1Mold1Ice1", -2.28f, 0.64f); Give<DragPacking>(rt, "D1Mold1Ice1"); }},
         "D1Mold1Ice1", {"M1Wrap1"}},
        {"pack into the box",
         {6, [](Runtime& rt) { Place(rt, "M1Wrap1", 1.38f, -1.89f); Place(rt, "box-open1", 4.45f, 0.32f); Give<DragPacking>(rt, "M1Wrap1"); }},
         "M1Wrap1", {"box-open1"}},
        {"box onto the truck's loading area", {7, [](Runtime& rt) { rt.Find("Box1")->AddComponent<DragBox>(); }}, "Box1", {"BoxD"}},
    };
    return cases;
}

// A world rectangle of the main camera's view.
Bounds ViewOf(Runtime& rt) {
    // Read after the setup, because a moment may move the camera: standing at x 13.61 it sees from
    // about 4.756 to 22.464. The depth of -1 to 1 is only filled in; Same and Meet compare x and y
    // alone.
    const Vec3 c = rt.mainCamera()->transform().position();
    Bounds b;
    b.min = {c.x - kHalfViewWidth, c.y - kHalfViewHeight, -1};
    b.max = {c.x + kHalfViewWidth, c.y + kHalfViewHeight, 1};
    return b;
}

// Two boxes are the same when their opposite corners agree to within 0.001 in x and in y. Pieces
// stacked exactly on one another are told apart from pieces that merely overlap in this way.
bool Same(const Bounds& a, const Bounds& b) {
    auto near = [](Vec3 p, Vec3 q) { return std::abs(p.x - q.x) < 1e-3f && std::abs(p.y - q.y) < 1e-3f; };
    return near(a.min, b.min) && near(a.max, b.max);
}

// The comparisons are strict, so boxes that only touch do not meet: one from 0 to 1 and one from 1
// to 2 share an edge but no area.
bool Meet(const Bounds& a, const Bounds& b) { return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y; }

// Nothing is dragged here. The handler is asked for the area it would accept at this moment, and
// each visible pixel of the target pictures is tried as the place of letting go.
TEST_F(Areas, EveryDropAreaTakesThePictureOfWhereThePieceGoes) {
    for (const DropCase& c : DropCases()) {
        SCOPED_TRACE(c.what);
        Open(c.moment);
        auto* drag = (*t_)->Find(c.piece)->GetComponent<DragHandler>();
        // A failed ASSERT leaves the test at once and the later cases are not tried, while a
        // failed EXPECT lets them go on. The trace above names the case in either message.
        ASSERT_NE(drag, nullptr);
        DragHandler::DropArea area;
        // Fills `area` as well as answering, so `area` means something only after a true result.
        ASSERT_TRUE(drag->DropAreaNow(area)) << "the drag does not wait here";
        EXPECT_GE(Share(c.pictures, [&](Vec3 p) { return area.Contains(p); }), kEnough);
    }
}

// Overlapping colliders would leave it open which piece a press picks up. The last check is
// stricter than kEnough: pixels outside the piece's collider count as passed, and for all the
// others the physics lookup must return this very collider, hence a share of 1.0.
TEST_F(Areas, ThePieceWhoseTurnItIsSharesNoColliderAreaWithAnotherPieceInView) {
    for (const DropCase& c : DropCases()) {
        SCOPED_TRACE(c.what);
        Runtime& rt = Open(c.moment).rt();
        auto* own = rt.Find(c.piece)->GetComponent<BoxCollider2D>();
        ASSERT_NE(own, nullptr);
        const Bounds view = ViewOf(rt);
        rt.ForEachObject([&](SceneObject& o) {
            // Returning from the lambda skips just this object; the walk goes on with the next.
            if (&o == &own->object()) return;
            // Transparent pieces are not there yet; a pile of copies gives its top one.
            auto* r = o.GetComponent<SpriteRenderer>();
            // An object without a sprite renderer is passed over too, so a bare collider with no
            // picture does not count as a piece.
            if (!r || r->drawColor().a <= 0) return;
            // An object may carry several colliders and each is compared by itself. Those switched
            // off, out of view or lying exactly on the piece's own are left out.
            for (auto* other : o.GetComponents<BoxCollider2D>())
                if (other->enabled() && Meet(other->bounds(), view) && !Same(other->bounds(), own->bounds()))
                    EXPECT_FALSE(Meet(other->bounds(), own->bounds())) << o.name() << "'s collider overlaps " << c.piece << "'s";
        }, true);
        // And a press on the piece's own picture, inside its collider, reaches it.
        EXPECT_GE(Share({c.piece}, [&](Vec3 p) { return !own->OverlapPoint({p.x, p.y}) || Physics2D::OverlapPoint(rt, {p.x, p.y}) == own; }), 1.0);
    }
}

// The setup has to leave the stage waiting for this tap with its hint arrow showing, because the
// test reads the arrow as well as the sprite.
struct TapCase {
    const char* what;
    Moment moment;
    const char* tapped; // the sprite whose renderer bounds the stage tests
    std::vector<std::string> pictures;
};

TEST_F(Areas, EverySpriteTapTakesItsPictureAndTheHandTapsWhereItIsTaken) {
    // The three bar cases make the same call and differ only in Packing::Ice, which must be set
    // before it: 1, 2 and 3 go with D1Mold1Ice1, 2 and 3. The second valve moves the camera before
    // its call in the same way.
    const std::vector<TapCase> cases = {
        {"packing freezer lid", {6, {}, 0.6}, "FreezerLeft", {"FreezerLeft"}},
        {"freezer door", {5, [](Runtime& rt) { Place(rt, "ConvairBelt", -15.85f, 0); rt.Find("FreezerScene")->GetComponent<FreezerScene>()->DoorAl(); }}, "FreezerLeft", {"FreezerLeft"}},
        {"first valve", {3, [](Runtime& rt) { MixingStage(rt).CamM(); }, 0, 0.6}, "F1Wheel", {"F1Wheel"}},
        {"second valve", {3, [](Runtime& rt) { Place(rt, "Main Camera", 13.61f, 0); MixingStage(rt).SecWheelAL(); }, 0, 0.6}, "F2Wheel", {"F2Wheel"}},
        {"stick cover", {6, [](Runtime& rt) { Show(rt, "D1MoldStickCover1"); PackingStage(rt).Mold1Stick1Al(); }, 0, 0.6}, "D1MoldStickCover1", {"D1MoldStickCover1"}},
        {"bar 1", {6, [](Runtime& rt) { Packing::Ice = 1; PackingStage(rt).FirstIceCreamAl(); }, 0, 0.6}, "D1Mold1Ice1", {"D1Mold1Ice1"}},
        {"bar 2", {6, [](Runtime& rt) { Packing::Ice = 2; PackingStage(rt).FirstIceCreamAl(); }, 0, 0.6}, "D1Mold1Ice2", {"D1Mold1Ice2"}},
        {"bar 3", {6, [](Runtime& rt) { Packing::Ice = 3; PackingStage(rt).FirstIceCreamAl(); }, 0, 0.6}, "D1Mold1Ice3", {"D1Mold1Ice3"}},
        {"wrapper", {6, [](Runtime& rt) { Place(rt, "M1Wrap1", 1.38f, -1.89f); PackingStage(rt).WrapAl(); }, 0, 0.6}, "M1Wrap1", {"M1Wrap1"}},
        {"box", {6, [](Runtime& rt) { Place(rt, "box-open1", 4.45f, 0.32f); Packing::Ice = 3; PackingStage(rt).AgainIceCreamM(); }, 0, 0.6}, "box-open1", {"box-open1"}},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.what);
        Runtime& rt = Open(c.moment).rt();
        SpriteRenderer& tapped = Renderer(c.tapped);
        // The bounds are a box around the sprite, so they can also take a tap on a transparent
        // corner. That is why the hand's point is checked against the visible pixels separately
        // below.
        EXPECT_GE(Share(c.pictures, [&](Vec3 p) { return tapped.bounds().contains(p); }), kEnough);
        // Through a whole bob of the arrow, the hand taps inside the tap's bounds, on the picture.
        SceneObject* arrow = rt.Find("Arrow");
        ASSERT_NE(arrow, nullptr);
        // Looks five times, at 0, 0.25, 0.5, 0.75 and 1 second after the moment, and reads the tap
        // point anew each time because the arrow moves.
        for (int step = 0; step < 5; ++step, t_->Run(0.25)) {
            Vec3 at;
            // Without a shown arrow `at` would hold no tap point, so the test stops here before
            // using it.
            ASSERT_TRUE(IdleHint::ArrowTapPoint(*arrow, at)) << "no arrow shown";
            EXPECT_TRUE(tapped.bounds().contains(at)) << "the hand taps at " << at.x << " " << at.y;
            // The samples are only every second pixel, so an exact match is not asked for: one
            // within 0.05 units in both x and y is enough. At 100 pixels to the unit the samples
            // would be 0.02 apart. The points are worked out again at each look, so a picture that
            // moves is followed.
            bool onPicture = false;
            for (const std::string& name : c.pictures)
                for (Vec3 p : pixels_.Of(Renderer(name)))
                    onPicture = onPicture || (std::abs(p.x - at.x) < 0.05f && std::abs(p.y - at.y) < 0.05f);
            EXPECT_TRUE(onPicture) << "the hand taps at " << at.x << " " << at.y << ", off the picture";
        }
    }
}

} // namespace
} // namespace cp
