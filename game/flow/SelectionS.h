#pragma once
// Scene 1, the selection screen: the player picks one of the two products (the second only once
// the game has been played to the end), a loading bar fills, and the milking stage is loaded in
// the background when it is full.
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

private:
    void SetProductButton(const std::string& name, bool interactable);
    void HidePadlock();
};

} // namespace cp
