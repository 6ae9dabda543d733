#pragma once
// The packing stage (scene 6). Three frozen molds wait in the freezer, three bars in each. For
// each mold the child opens the freezer lid (first mold only), drags the mold onto the table and
// lifts off its stick cover; then for each bar: taps it to pull it out, drags it onto its
// wrapper, taps the wrapper to close it and drags the pack into the box. A tap on the full box
// closes it, box and empty mold slide away and the next mold comes out. After the third mold
// the Next button slides in and leads on to the truck.
//
// Taps come through OnPointer and are tested against the sprites' bounds. The drags are DragPacking components that the controller adds when their step begins; they
// call back into the public steps below.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/Math.h"
#include "platform/Sequence.h"
#include "platform/SharedState.h"

namespace cp {

class SpriteRenderer;

class Packing : public Stage {
    CP_COMPONENT(Packing)
public:
    static constexpr StageController kController{"Packing", "packing controller", "the stage cannot go on from here"};
    // The current mold (1..3, 4 after the last) and the current bar in it (1..3, briefly 4 after
    // the third). One pair for the whole run, kept by the runtime and read by the drags; reset
    // when the scene starts.
    static inline ClassWide<int> MoldCount{1};
    static inline ClassWide<int> Ice{1};

    bool BoxUper = false;       // the stick cover may be tapped
    bool IceCream1Btn = false;  // the current bar may be tapped
    bool IceCream2Btn = false;
    bool IceCream3Btn = false;
    bool Wraper1Pack = false;   // the current wrapper may be tapped
    bool IceCreamBoxAl = false; // the full box may be tapped
    bool FreezerDoor = false;   // the freezer lid may be tapped

    void Start() override;
    bool OnPointer(const PointerEvent& e) override;
    // What takes presses now: the current mold's lid, cover, bar, wrapper and box, and the Next button, each in its turn; the pieces only while their drag is on them.
    PressReadiness ReadinessOf(const SceneObject& o) const override;

    // Called by the drags.
    void Mold1Stick1Al(); // the mold is on the table
    void WrapAl();        // a bar is on its wrapper
    void Wrap1Set();      // a pack is in the box

    // Tween callbacks, in the order a mold goes through them.
    void MoldSM();
    void MoldD();
    void Mold1CapBM();
    void FirstIceCreamAl();
    void IceCraem1D();
    void AgainIceCreamM();
    void NextMolsM();
    void NextAL();

    // Names of the current mold's pieces.
    static std::string FreezerMold(int m) { return "Mold" + std::to_string(m); }
    static std::string TableMold(int m) { return "D" + std::to_string(m) + "Mold"; }
    static std::string TableBar(int m, int k) { return TableMold(m) + std::to_string(m) + "Ice" + std::to_string(k); }
    static std::string Cover(int m) { return TableMold(m) + "StickCover" + std::to_string(m); }
    static std::string Wrapper(int m, int k) { return "M" + std::to_string(m) + "Wrap" + std::to_string(k); }
    static std::string Box(int m) { return "box-open" + std::to_string(m); }

    // Bar k's hint places and the height of its pack in the box.
    struct BarPlaces {
        Vec2 tapArrow, celebration, dragArrow;
        float packY;
    };
    static const BarPlaces& PlacesOf(int k);
    // Places the controller and the drags share.
    static constexpr Vec2 kWrapperParty{1.42f, -1.7f}; // a bar wrapped, or put on its wrapper
    static constexpr Vec2 kBoxParty{4.35f, 0.29f};     // a pack in the box, or the box closed
    static constexpr Vec2 kPackArrow{1.5f, -0.89f};    // over a closed pack, waiting
    static constexpr float kPackX = 4.31f;             // a pack's place across, in the box

    // The arrow over the mold in the freezer, pointing at it from the side (turned and flipped).
    void PointAtFreezerMold();

    // The arrow pointing down (rotated a quarter turn), or made clear.
    void ArrowDown(float x, float y);
    void HideArrow();

private:
    bool OnPress(const PointerEvent& e);
    // The tap steps, each on the current mold m and bar k.
    void OpenFreezer(int m, int k);
    void LiftCover(int m, int k);
    void PullBar(int m, int k);
    void WrapBar(int m, int k);
    void CloseBox(int m, int k);
    void ShowFlavours();
    Sequence FreezerDorAl();
    Sequence BoxOut();
};

} // namespace cp
