#pragma once
// Scene 1, the selection screen: the player picks one of the two products (the second only once
// the game has been played to the end), a loading bar fills, and the milking stage is loaded in
// the background when it is full.
#include "game/presentation/TweenHelper.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class SelectionS : public Component {
    CP_COMPONENT(SelectionS)
public:
    bool isOk = false; // a product is chosen and the bar is filling
    ObjectRef Fill;    // the loading-bar group

    void Start() override;
    void Update() override;
    // The product buttons: 1 for the water-based bar, 2 for the milk-based bar.
    void NextScene(int Number);
    // A press on the locked card also shakes its padlock.
    bool OnPointer(const PointerEvent& e) override;
    // The unlocked card's celebration, second half (a tween completion).
    void UnlockSettle();

private:
    void CelebrateUnlock();
    void SetProductButton(const std::string& name, bool interactable);
    void HidePadlock();
    TweenHelper Tween;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
