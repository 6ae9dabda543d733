// Calls by name: code names the method by member, scene data by name, and the loader checks
// every name the data binds before anything is built.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/SceneLoader.h"
#include "platform/Ui.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;
using cp::test::Probe;
using cp::test::TweenProbe;

namespace {

// Checks the two ways of naming a method, by member and by string, and the points where a bad name
// is caught: when a callback is made, when CallMethod runs, when ParseScene reads a button, and
// when ReplaceScene meets an animator's clip. Results are read from two shared records, the log
// and Probe's journal, whose entries read like "target.Pick 4". Both gather entries from
// everything that runs, so a test clears them just before the part it counts.
int Count(const std::string& entry) {
    auto& j = Probe::Journal();
    return static_cast<int>(std::count(j.begin(), j.end(), entry));
}

// Counts the lines that hold the text anywhere in them, each line once however often the text
// occurs in it. A result of 1 therefore shows that a message was logged and was not repeated.
int LinesWith(const std::string& text) {
    int n = 0;
    for (auto& line : LogLines())
        if (line.text.find(text) != std::string::npos) ++n;
    return n;
}

TEST(TypedCallbacks, MembersMapToTheNamesTheirClassListsThemBy) {
    EXPECT_EQ(Callback(&Probe::Ping).name(), "Ping");
    EXPECT_EQ(Callback(&TweenProbe::SecondArrived).name(), "SecondArrived");
    // A callback made from nothing is empty: it tests false, and two empty ones are equal.
    EXPECT_FALSE(Callback());
    EXPECT_EQ(Callback(), Callback());
    EXPECT_EQ(Callback(&Probe::Ping), Callback(&Probe::Ping));
    EXPECT_FALSE(Callback(&Probe::Ping) == Callback(&TweenProbe::Arrived));
    // MethodOf gives the entry from the class's table, or null for a member that is not listed, so
    // the pointer is checked before it is read.
    const MethodInfo* pick = MethodOf(&Probe::Pick);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->name, "Pick");
    EXPECT_TRUE(pick->takesInt);
}

TEST(TypedCallbacks, AMemberLeftOutOfItsTableIsAnErrorOnceAndCallsNothing) {
    test::TestRuntime t;
    auto* probe = t->CreateObject("P")->AddComponent<Probe>();
    t.Frames(1);
    // The log is cleared before either callback is built, so the count of 1 below covers both: the
    // second one for the same member adds no line.
    ClearLog();
    Callback unlisted(&Probe::Start); // a hook, not listed for calls by name
    Callback again(&Probe::Start);
    EXPECT_FALSE(unlisted);
    EXPECT_EQ(LinesWith("a method of Probe is named by member but not listed in Probe::Info()"), 1);
    Probe::Journal().clear();
    // Scheduling an empty callback must do nothing. Ten frames are about 0.17 s, past the 0.1 s
    // delay, so a call that was wrongly queued would have reached the journal by then.
    probe->Invoke(unlisted, 0.1f);
    t.Frames(10);
    EXPECT_TRUE(Probe::Journal().empty());
}

TEST(TypedCallbacks, DelayedCallsAndButtonsNamedByMember) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Target", "components": [{"type": "Probe", "tag": "target"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "Image", "sprite": "Fixture/box", "size": [1, 1]}, {"type": "Button"}]}]}
    ]})");
    auto* target = t->Find("Target")->GetComponent<Probe>();
    Probe::Journal().clear();
    target->Invoke(&Probe::Ping, 0.5f);
    // At 60 frames a second 0.5 s is 30 frames: no call after 29, exactly one after 31. The spare
    // frame keeps the test from depending on rounding at the boundary.
    t.Frames(29);
    EXPECT_EQ(Count("target.Ping"), 0);
    t.Frames(2);
    EXPECT_EQ(Count("target.Ping"), 1);

    auto* button = t->Find("Play")->GetComponent<Button>();
    button->Bind("Target", &Probe::Ping);
    // Click calls the bound method at once; no frame runs between it and the count.
    button->Click();
    EXPECT_EQ(Count("target.Ping"), 2);
    // Binding again changes what the same button calls, and the argument 4 shows up in the journal
    // entry.
    button->Bind("Target", &Probe::Pick, 4);
    button->Click();
    EXPECT_EQ(Count("target.Pick 4"), 1);
}

TEST(TypedCallbacks, ACallThatFindsNoMethodWarnsOncePerObjectAndName) {
    test::TestRuntime t;
    SceneObject* a = t->CreateObject("A");
    SceneObject* b = t->CreateObject("B");
    // A has a component without the method and B is given no component at all, so both ways of
    // finding nothing are covered.
    a->AddComponent<Probe>();
    ClearLog();
    for (int i = 0; i < 3; ++i) {
        // Three failing calls are made three times over, nine in all, yet leave three warnings.
        // The object counts as well as the name: Arrived is reported once for A and once for B,
        // and A gets a second line for Missing.
        EXPECT_FALSE(a->CallMethod("Arrived"));
        EXPECT_FALSE(b->CallMethod("Arrived"));
        EXPECT_FALSE(a->CallMethod("Missing", 2));
    }
    EXPECT_TRUE(a->CallMethod("Ping"));
    EXPECT_EQ(LinesWith("\"A\" has no component with a method Arrived"), 1);
    EXPECT_EQ(LinesWith("\"B\" has no component with a method Arrived"), 1);
    EXPECT_EQ(LinesWith("\"A\" has no component with a method Missing"), 1);
    EXPECT_EQ(LinesWith("has no component with a method Ping"), 0);
}

TEST(SceneBindings, AButtonNamingAMethodItsTargetLacksIsAnErrorNamingFileObjectAndMethod) {
    test::TestRuntime t;
    struct Case { const char* what; const char* json; const char* message; };
    const Case cases[] = {
        {"another object",
         R"({"objects": [ {"name": "Menu", "components": [ {"type": "Probe"} ]},
             {"name": "Canvas", "children": [ {"name": "Play", "components": [ {"type": "Button", "onClick": {"target": "Menu", "method": "Plya"}} ]} ]} ]})",
         R"(menu.json: object "Canvas/Play": component "Button": field "onClick": no component of "Menu" has a method Plya)"},
        {"its own object",
         R"({"objects": [ {"name": "Play", "components": [ {"type": "Probe"}, {"type": "Button", "onClick": {"method": "Pong"}} ]} ]})",
         R"(menu.json: object "Play": component "Button": field "onClick": no component of "Play" has a method Pong)"},
        {"an object by path",
         R"({"objects": [ {"name": "Canvas", "children": [ {"name": "Box", "components": [ {"type": "Probe"} ]},
             {"name": "Go", "components": [ {"type": "Button", "onClick": {"target": "Canvas/Box", "method": "Arrived"}} ]} ]} ]})",
         R"(menu.json: object "Canvas/Go": component "Button": field "onClick": no component of "Canvas/Box" has a method Arrived)"},
    };
    for (const auto& c : cases) {
        auto r = ParseScene(c.json, "menu.json");
        // A failed parse leaves data empty and puts the reason in error. The message is searched
        // for within that text, so more may stand around it.
        EXPECT_FALSE(r.data) << c.what;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << "\ngot: " << r.error << "\nwanted: " << c.message;
    }
    // Methods the target has, with or without an argument, and targets sharing a name.
    auto ok = ParseScene(R"({"objects": [ {"name": "Menu", "components": [ {"type": "Probe"} ]},
        {"name": "Menu", "components": [ {"type": "TweenProbe"} ]},
        {"name": "A", "components": [ {"type": "Button", "onClick": {"target": "Menu", "method": "Pick", "argument": 2}} ]},
        {"name": "B", "components": [ {"type": "Button", "onClick": {"target": "Menu", "method": "Clicked"}} ]} ]})",
                         "menu.json");
    EXPECT_TRUE(ok.data) << ok.error;
}

TEST(SceneBindings, AnAnimationEventNamingAMethodTheObjectLacksKeepsTheCurrentScene) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [ {"name": "Before"} ]})");
    // The clip's events call Ping and Pick: this object has neither.
    auto bad = ParseScene(R"({"objects": [ {"name": "Waver", "components": [
        {"type": "SpriteRenderer", "sprite": "Fixture/box"},
        {"type": "Animator", "states": {"Wave": "fixture/wave"}, "defaultState": "Wave"},
        {"type": "TweenProbe"}]} ]})",
                          "waves.json");
    // The parse accepts this data although the methods are lacking: names called by a clip's
    // events are checked later, in ReplaceScene.
    ASSERT_TRUE(bad.data) << bad.error;
    ClearLog();
    // The refusal must come before the old scene is taken down, which is why "Before" can still be
    // found and "Waver" was not made.
    EXPECT_FALSE(t->ReplaceScene(*bad.data, 4));
    // The expected text stops short of the method's name because the clip calls two that this
    // object lacks, and either may be the one reported.
    EXPECT_EQ(LinesWith(R"(waves.json: object "Waver": animator state "Wave": clip "fixture/wave" calls )"), 1);
    EXPECT_NE(t->Find("Before"), nullptr);
    EXPECT_EQ(t->Find("Waver"), nullptr);

    auto good = ParseScene(R"({"objects": [ {"name": "Waver", "components": [
        {"type": "SpriteRenderer", "sprite": "Fixture/box"},
        {"type": "Animator", "states": {"Wave": "fixture/wave", "Gone": "fixture/no-such-clip"}, "defaultState": "Wave"},
        {"type": "Probe"}]} ]})",
                           "waves.json");
    ASSERT_TRUE(good.data) << good.error;
    // With Probe in place of TweenProbe the object has both methods. The extra state "Gone", whose
    // clip is named as missing, must not keep the scene from loading.
    EXPECT_TRUE(t->ReplaceScene(*good.data, 4));
    EXPECT_NE(t->Find("Waver"), nullptr);
}

} // namespace
