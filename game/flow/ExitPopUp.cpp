/*
 * Runs the quit box of the main menu by polling the back key. Start hides the box and its overlay,
 * and Update shows them again while MainMenu::ExitIsOk holds, switching off the play button and
 * hiding the privacy control. YesButton ends the app, and NoButton gives the menu back. Scene
 * references supply the box parts, while the menu buttons are looked up by name.
 */
#include "game/flow/ExitPopUp.h"

#include "game/flow/MainMenu.h"
#include "game/presentation/SceneLookup.h"
#include "platform/AudioSource.h"
#include "platform/ClassBuilder.h"
#include "platform/Ui.h"

namespace cp {
const ClassInfo& ExitPopUp::Info() {
    static const ClassInfo info = ClassBuilder<ExitPopUp>("ExitPopUp")
                                      .field("ExitPopBg", &ExitPopUp::ExitPopBg)
                                      .field("blackTexture", &ExitPopUp::blackTexture)
                                      .field("PrivacyOfMainPage", &ExitPopUp::PrivacyOfMainPage)
                                      .field("buttonAudioSource", &ExitPopUp::buttonAudioSource)
                                      .contentField("buttonClickSound", &ExitPopUp::buttonClickSound)
                                      .method("YesButton", &ExitPopUp::YesButton)
                                      .method("NoButton", &ExitPopUp::NoButton)
                                      .build();
    return info;
}

void ExitPopUp::Start() {
    if (SceneObject* box = ExitPopBg.get()) MarkOwnClickSound(*box); // Yes and No click by themselves
    lookup_.SetActive(ExitPopBg, false, "ExitPopBg");
    lookup_.SetActive(blackTexture, false, "blackTexture");
    // With the key up at the start, the first press already counts; otherwise Update waits for a
    // frame in which it is up.
    backReleased_ = !Rt().input().BackHeld();
}

void ExitPopUp::Update() {
    const bool back = Rt().input().BackHeld();
    // Once set this stays set, as it filters just the press carried over from before Start.
    if (!back) backReleased_ = true;
    // MainMenu clears ExitIsOk when PlicyBtn or ppBtn shows the policy box and sets it again in
    // OkBtn and okBtn, so back does nothing in between.
    if (!back || !backReleased_ || !MainMenu::ExitIsOk) return;
    SceneObject* box = ExitPopBg.get();
    // BackHeld tells a state, not a press, so without this check a held key would open and log
    // again every frame.
    if (!box || box->activeSelf()) return;
    Log("Exit Button Pressed");
    box->SetActive(true);
    lookup_.SetActive(blackTexture, true, "blackTexture");
    SetButtonInteractable("PlayBtn", false);
    // This reference may be empty, so it is read directly and skipped without a report.
    if (SceneObject* privacy = PrivacyOfMainPage.get()) privacy->SetActive(false);
}

void ExitPopUp::YesButton() {
    PlayClick();
    Rt().app().Quit();
}

// Reverses what Update did on opening, and also makes PolicyBtn pressable, which opening leaves
// alone.
void ExitPopUp::NoButton() {
    PlayClick();
    lookup_.SetActive(ExitPopBg, false, "ExitPopBg");
    lookup_.SetActive(blackTexture, false, "blackTexture");
    SetButtonInteractable("PolicyBtn", true);
    SetButtonInteractable("PlayBtn", true);
    if (SceneObject* privacy = PrivacyOfMainPage.get()) privacy->SetActive(true);
}

void ExitPopUp::PlayClick() {
    if (auto* source = lookup_.ComponentOf<AudioSource>(buttonAudioSource, "buttonAudioSource", "audio source"))
        source->PlayOneShot(buttonClickSound);
}

// The privacy button may be the hidden privacy control itself, so hidden buttons are found too.
void ExitPopUp::SetButtonInteractable(const std::string& name, bool on) {
    SceneObject* o = Rt().FindAny(name);
    if (!o) {
        // A missing object and a missing button are reported under different keys, so the one does
        // not stand in for the other.
        lookup_.ReportOnce(name, "no object named \"" + name + "\"");
        return;
    }
    if (auto* button = o->GetComponent<Button>()) button->interactable = on;
    else lookup_.ReportOnce(name + " button", "\"" + name + "\" has no button");
}

} // namespace cp
