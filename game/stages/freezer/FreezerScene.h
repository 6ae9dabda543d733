#pragma once
// The freezer stage (scene 5). Three filled molds come along the conveyor one after the other.
// A tap on the freezer door slides it open; then, for each mold, the child lays the stick
// holder on it, pushes its three sticks in one by one and drags the mold into the freezer.
// With all three inside, the snowflake button closes the door with a frosty puff, the Next
// button springs in and, on the first and then every second completion while online and not yet
// rated, the rating prompt holds Next until it is answered. Next goes on to packing.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/PointerEvent.h"
#include "platform/SceneObject.h"
#include "platform/Sequence.h"
#include "platform/SharedState.h"

namespace cp {

class SpriteRenderer;

class FreezerScene : public Stage {
    CP_COMPONENT(FreezerScene)
public:
    static constexpr StageController kController{"FreezerScene", "freezer controller", "the stage cannot go on from here"};
    bool FreezerDoor = false; // the freezer door may be tapped open
    ObjectRef rateUsBox;      // the rating prompt
    ObjectRef nextButton;     // the Next button; its scene button's click calls next()

    // Which stick of the current mold goes in next: 1, 2, 3; 4 once all three are in.
    static inline ClassWide<int> SticksCount{1};

    void Start() override;
    // The tap on the freezer door.
    bool OnPointer(const PointerEvent& e) override;
    // What takes presses now: the door while it may be tapped open; the pieces only while their drag is on them.
    PressReadiness ReadinessOf(const SceneObject& o) const override;

    // Called by the drag component when a piece is dropped in place.
    void MildStickSet();
    void StickM();
    void MoldSet();

    // Bound in the scene data: the freezer button and the Next button.
    void FreezerClose();
    void next();

    // Tween callbacks, one per step of the story.
    void DoorAl();
    void Mold1CapD();
    void SticksM();
    void MoldDrag();
    void NextStickD();
    void NextMoldM();
    void NextBtn();

    // The names of mold c's pieces.
    static std::string MoldName(int c) { return "Mold" + std::to_string(c); }
    static std::string StickPieceName(int c) { return "MoldStick" + std::to_string(c); }
    static std::string StickName(int c, int i) { return "M" + std::to_string(c) + "stick-" + std::to_string(i); }

    static constexpr int kMolds = 3;
    static constexpr int kSticks = 3;

private:
    void ShelveMold(int n);
    Sequence DoorClose();
    void showRateUs();
    void SetMoldSprites();
    void OpenDoor();
    void AddDragTo(const std::string& objectName);
    void Reparent(const std::string& objectName, SceneObject* parent);
    void SetNextButtonEnabled(bool on);
};

} // namespace cp
