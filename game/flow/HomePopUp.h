#pragma once
// The stages' go-home box: the back key opens a small box over the scene with Home (back to the
// main menu) and Stay (close it, the stage goes on). The box builds itself, so a scene only adds
// one object with this component. While it is up, presses reach nothing but the box.
#include <string>

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace cp {

class HomePopUp : public Component {
    CP_COMPONENT(HomePopUp)
public:
    std::string buttonClickSound = "click";

    void Start() override;
    void Update() override;

    void Open();
    bool IsOpen() const;
    void HomeButton();
    void StayButton();

    // Names of the objects the box is made of (walkthroughs press them).
    static constexpr const char* kBox = "HomeBox";
    static constexpr const char* kHome = "HomeBoxHome";
    static constexpr const char* kStay = "HomeBoxStay";

private:
    void Build();
    void Close();
    void PlayClick();

    ObjectRef box_;
    bool backWasHeld_ = true; // a back key still held from the scene before must be let go first
    bool leaving_ = false;
};

} // namespace cp
