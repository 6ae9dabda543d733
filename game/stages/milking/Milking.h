#pragma once
// The milking stage (scene 2). A picture pops in and out to show what to do; then pressing a
// teat ("C1", "C2", "C3") plays its milking animation, which fills the milk bar while the
// pointer stays down. When the bar is full the Next button slides in; pressing it goes on to
// the mixing stage.
#include <string>

#include "game/presentation/SceneLookup.h"
#include "game/stages/Stage.h"
#include "platform/Math.h"
#include "platform/SceneObject.h"

namespace cp {

class SpriteRenderer;

class Milking : public Stage {
    CP_COMPONENT(Milking)
public:
    bool CowAlert = false;  // the teats react to presses
    bool FinalBtn = true;   // the Next button has not been brought in yet

    void Start() override;
    // Presses on the teats and the Next button, and the release that stops the milk.
    bool OnPointer(const PointerEvent& e) override;
    // The teats take presses once the picture has gone, the Next button once it is in.
    PressReadiness ReadinessOf(const SceneObject& o) const override;
    void Update() override;

    // Tween callbacks.
    void textB();
    void CowAl();
    void NextAL();
    // Brings the Next button in.
    void NextBtn();

    // The object under the pointer at the last press on a teat (nullptr before the first).
    SceneObject* CurrentPlayed() const { return currentPlayed.get(); }

private:
    void WobbleCow(const PointerEvent& e);
    bool PressTeats(const PointerEvent& e);
    bool PressNext(const PointerEvent& e);
    void Play(SceneObject& o, const std::string& state);

    ObjectRef currentPlayed;
};

} // namespace cp
