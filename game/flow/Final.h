#pragma once
// Scene 8, the end: the loaded truck drives in with spinning tyres, drives on with the camera
// following, the kid jumps in, a celebration plays and Home and Replay come in. Both unlock the
// second product for good.
#include "game/presentation/TweenHelper.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"

namespace cp {

class Final : public Component {
    CP_COMPONENT(Final)
public:
    void Start() override;
    void Update() override;

    // Reached by name: tween completions.
    void TruckNM();
    void FinalBtn();
    // End buttons.
    void Home();
    void Replay();
    void Rate();

private:
    void SetCanvasAnimating(bool on);
    void DressMadeBars();
    static std::string MadeBar(int k);
    TweenHelper Tween;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
