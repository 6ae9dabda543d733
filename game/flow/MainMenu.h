#pragma once
// Scene 0, the main menu: the kid slides in, the title springs into place, the Play button starts
// to swing. On the first run the policy box is shown and its OK records that the note was read and
// starts the adverts (not personalised unless a grown-up said yes behind the grown-up check); on
// later runs the adverts start by themselves a second after the menu.
#include "game/presentation/TweenHelper.h"
#include "game/presentation/SceneLookup.h"
#include "platform/Component.h"
#include "platform/SceneObject.h"
#include "platform/SharedState.h"

namespace cp {

class MainMenu : public Component {
    CP_COMPONENT(MainMenu)
public:
    ObjectRef PolicyBox;
    // The back key may open the exit box. False while the policy box is open from a privacy button.
    static inline ClassWide<bool> ExitIsOk{false};

    void Start() override;
    void Update() override;

    // Buttons.
    void Play();
    void Rate();
    void OkBtn();
    void PlicyBtn();
    void ppBtn();
    void okBtn();

    // Reached by name: tween completions and the delayed advert start.
    void TitleM();
    void BtnM();
    void Banner_Ad();

private:
    void StartFuntion();
    Sequence BtnsAl();
    void ShowPolicyBox(bool on);
    void SetPlayAnimating(bool on);

    TweenHelper Tween;
    SceneLookup lookup_{*this, SceneLookup::kClassOnly};
};

} // namespace cp
