// The main menu and its exit box: the policy box on the first run only, its OK recorded a second
// later (never as an advertising answer), and the back key opening the exit box only while the menu allows it.
#include <gtest/gtest.h>

#include "game/flow/ExitPopUp.h"
#include "game/flow/MainMenu.h"
#include "game/presentation/effects/ButtonEffect.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Drives the main menu and its exit box through a small JSON scene, by calling their button
// methods and holding the back key for chosen frames. The fixture steps time at 64 frames a
// second, so a delay can be pinned to one frame. Saved settings decide what the menu shows, so a
// test writes them before it opens the scene. The two components meet in MainMenu::ExitIsOk: the
// policy buttons set it, and the back key opens the exit box only while it is true.
constexpr const char* kMenu = R"({ "objects": [
  { "name": "Main Camera", "position": [0, 0, -10], "components": [ { "type": "Camera" } ] },
  { "name": "Menu", "components": [ { "type": "MainMenu", "PolicyBox": "PolicyBox" },
      { "type": "ExitPopUp", "ExitPopBg": "ExitPopBg", "blackTexture": "Dim", "PrivacyOfMainPage": "PolicyBtn",
        "buttonAudioSource": "Menu", "buttonClickSound": "click" },
      { "type": "AudioSource" } ] },
  { "name": "Kid", "position": [12, 0, 0] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Title", "position": [-3.92, 8] },
    { "name": "PlayBtn", "components": [ { "type": "Image" }, { "type": "Button" },
        { "type": "Animator", "enabled": false, "states": { "Pulse": "none" } } ] },
    { "name": "PolicyBtn", "components": [ { "type": "Image" }, { "type": "Button" } ] },
    { "name": "PolicyBox" },
    { "name": "Dim" },
    { "name": "ExitPopBg" } ] } ] })";

constexpr InputState kBack{{}, false, true};

struct MenuTest : ::testing::Test {
    test::TestRuntime t{test::FixtureContent(), 64};
    // Runs one frame after loading, with the back key up, so a later kBack frame counts as a new
    // press.
    void Open(const char* scene = kMenu) {
        t.Scene(scene, 0);
        t.Frames(1);
    }
    // Uses FindAny because the object may be switched off, and the answer must then be false.
    bool Shown(const char* name) { return t->FindAny(name)->activeSelf(); }
    MainMenu* Menu() { return t->Find("Menu")->GetComponent<MainMenu>(); }
    ExitPopUp* Exit() { return t->Find("Menu")->GetComponent<ExitPopUp>(); }
    Button* ButtonOf(const char* name) { return t->Find(name)->GetComponent<Button>(); }
    // Each swing is one more ButtonEffect on PlayBtn, so counting components counts the swings
    // added.
    int Swings() { return static_cast<int>(t->Find("PlayBtn")->GetComponents<ButtonEffect>().size()); }
};

TEST_F(MenuTest, FirstRunShowsThePolicyBoxAndItsOkRecordsOnlyThatTheNoteWasRead) {
    Open();
    EXPECT_TRUE(Shown("PolicyBox"));
    // The box shown at the first start leaves the back key allowed, unlike the same box opened by
    // PlicyBtn or ppBtn.
    EXPECT_TRUE(MainMenu::ExitIsOk);
    t.Run(3);
    EXPECT_FALSE(t->settings().HasKey("Concent"));
    Menu()->OkBtn();
    EXPECT_FALSE(Shown("PolicyBox"));
    // 63 of 64 frames is just short of a second, so the key must still be missing; the next frame
    // writes it.
    t.Frames(63);
    EXPECT_FALSE(t->settings().HasKey("Concent"));
    t.Frames(1);
    EXPECT_EQ(t->settings().GetInt("Concent"), 1);
    t.Run(2);
    EXPECT_FALSE(t->settings().HasKey("ConsentSet")) << "a child's tap is no answer about adverts";
}

TEST_F(MenuTest, LaterRunsSkipTheBoxAndKeepADeclineGivenOnTheConsentPanel) {
    t->settings().SetInt("Concent", 1);
    t->settings().SetInt("ConsentSet", 0); // declined on the consent panel since
    Open();
    EXPECT_FALSE(Shown("PolicyBox"));
    // With the frame run by Open this makes 64, one full second; the frames after it would reveal
    // a late write.
    t.Frames(63);
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 0);
    t.Frames(1);
    t.Run(1);
    EXPECT_EQ(t->settings().GetInt("ConsentSet"), 0) << "a grown-up's decline is never turned into an acceptance";
}

TEST_F(MenuTest, EntranceBringsKidTitleThenTheSwing) {
    Open();
    t.Run(1.5);
    EXPECT_NEAR(t->Find("Kid")->transform().localPosition().x, 4.733489f, 1e-4f);
    t.Run(1.0);
    EXPECT_NEAR(t->Find("Title")->transform().localPosition().y, 1.18f, 1e-4f);
    EXPECT_TRUE(t->Find("PlayBtn")->GetComponent<Animator>()->enabled());
    // About 3.8 s after loading there is no swing yet; a tenth of a second later there is one.
    t.Run(1.3);
    EXPECT_EQ(Swings(), 0);
    t.Run(0.1);
    EXPECT_EQ(Swings(), 1);
}

TEST_F(MenuTest, EachPrivacyPressAddsOneMoreSwing) {
    Open();
    t.Run(4);
    ASSERT_EQ(Swings(), 1);
    Menu()->PlicyBtn();
    t.Run(4);
    EXPECT_EQ(Swings(), 2);
    // okBtn adds no swing itself: the count goes from 2 to 3 through the second PlicyBtn alone.
    Menu()->okBtn();
    Menu()->PlicyBtn();
    t.Run(4);
    EXPECT_EQ(Swings(), 3);
}

TEST_F(MenuTest, PolicyButtonsSetWhetherTheBackKeyMayOpenTheExitBox) {
    struct Case { void (MainMenu::*press)(); bool exitOk; bool boxShown; bool playAnimating; };
    Open();
    // The cases share one scene and run in order, each starting from the state the last one left.
    // okBtn and OkBtn are different methods; the last false is not compared.
    for (Case c : {Case{&MainMenu::PlicyBtn, false, true, false}, Case{&MainMenu::okBtn, true, false, true},
                   Case{&MainMenu::ppBtn, false, true, false}, Case{&MainMenu::OkBtn, true, false, false}}) {
        (Menu()->*c.press)();
        t.Frames(2, kBack);
        // A frame with the key up, so that the next case's back key is a new press.
        t.Frames(1);
        EXPECT_EQ(MainMenu::ExitIsOk, c.exitOk);
        EXPECT_EQ(Shown("PolicyBox"), c.boxShown);
        EXPECT_EQ(Shown("ExitPopBg"), c.exitOk);
        if (c.press != &MainMenu::OkBtn) {
            EXPECT_EQ(t->Find("PlayBtn")->GetComponent<Animator>()->enabled(), c.playAnimating);
        }
        // Closes the exit box, or it would still be showing in the ppBtn case, which expects it
        // hidden.
        if (Shown("ExitPopBg")) Exit()->NoButton();
    }
}

TEST_F(MenuTest, BackOpensTheExitBoxOnceOverThePolicyBox) {
    Open();
    ClearLog();
    // Five held frames are one press, so the log line below must appear once.
    t.Frames(5, kBack);
    EXPECT_TRUE(Shown("ExitPopBg"));
    EXPECT_TRUE(Shown("Dim"));
    EXPECT_FALSE(Shown("PolicyBtn"));
    EXPECT_FALSE(ButtonOf("PlayBtn")->interactable);
    int opened = 0;
    for (auto& line : LogLines()) opened += line.text == "Exit Button Pressed";
    EXPECT_EQ(opened, 1);
}

TEST_F(MenuTest, NoGivesBothButtonsBackEvenIfTheyWereOffBefore) {
    Open();
    // NoButton switches both buttons on outright and does not restore an earlier state.
    ButtonOf("PolicyBtn")->interactable = false;
    t.Frames(1, kBack);
    Exit()->NoButton();
    EXPECT_FALSE(Shown("ExitPopBg"));
    EXPECT_FALSE(Shown("Dim"));
    EXPECT_TRUE(Shown("PolicyBtn"));
    EXPECT_TRUE(ButtonOf("PlayBtn")->interactable);
    EXPECT_TRUE(ButtonOf("PolicyBtn")->interactable);
}

TEST_F(MenuTest, YesQuitsTheApp) {
    Open();
    t.Frames(1, kBack);
    Exit()->YesButton();
    EXPECT_TRUE(t->app().quitRequested());
}

TEST_F(MenuTest, ABackKeyStillHeldFromTheScreenBeforeDoesNotOpenTheBox) {
    // Open is not used here: its frame with the key up would turn the held key into a new press.
    t.Scene(kMenu, 0);
    t.Frames(3, kBack); // held through the scene change from the selection screen
    EXPECT_FALSE(Shown("ExitPopBg"));
    t.Frames(1);
    t.Frames(1, kBack);
    EXPECT_TRUE(Shown("ExitPopBg"));
}

TEST_F(MenuTest, TheExitBoxWorksWithoutAPrivacyControl) {
    std::string scene = kMenu;
    // 33 is the exact length of the text searched for, comma included, so the JSON stays valid. If
    // that entry in kMenu is respelled, find fails and replace throws.
    scene.replace(scene.find(R"("PrivacyOfMainPage": "PolicyBtn",)"), 33, "");
    Open(scene.c_str());
    t.Frames(1, kBack);
    EXPECT_TRUE(Shown("ExitPopBg"));
    Exit()->NoButton();
    EXPECT_FALSE(Shown("ExitPopBg"));
    EXPECT_TRUE(Shown("PolicyBtn"));
}

} // namespace
