#pragma once
// The truck loading stage (scene 7). Three closed boxes stand beside the truck. One at a time a
// box wobbles and can be dragged onto the truck's loading area "BoxD" (DragBox); it slides in
// and is hidden, and the next box wobbles. After the third the door slides shut, the tyres spin,
// the truck drives off and the Next button slides in; pressing it goes on to the final scene.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/Sequence.h"
#include "platform/SharedState.h"

namespace cp {

class SpriteRenderer;

class LoadingBox : public Stage {
    CP_COMPONENT(LoadingBox)
public:
    // Where the drag sets a box down: at the truck's door, from where it slides in.
    static constexpr Vec3 kAtTheDoor{0.34f, -0.1092707f, 0};
    static constexpr StageController kController{"LoadingS", "loading controller", "the box is not loaded"};
    // The box whose turn it is, 1..3; 4 once the last is on the truck. DragBox reads it.
    static inline ClassWide<int> BoxCount{1};

    void Start() override;
    // Presses on the Next button.
    bool OnPointer(const PointerEvent& e) override;
    // What takes presses now: the Next button once it is in; the pieces only while their drag is on them.
    PressReadiness ReadinessOf(const SceneObject& o) const override;

    // The current box was dropped on the loading area.
    void BoxM();
    // Tween completions.
    void AgainBoxAl();
    void NextBtnM();
    void NextAL();

    // The name of box n ("Box" + n).
    static std::string BoxName(int n) { return "Box" + std::to_string(n); }
    static constexpr int kBoxes = 3;

private:
    Sequence BoxAl();
    // The current box gets its drag and its wobble.
    void MakeDraggable(int n);
    void TruckLeaves();
    bool PressNext(const PointerEvent& e);
};

} // namespace cp
