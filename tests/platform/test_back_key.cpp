// The back key goes to what is on top: the top open thing that closes on back has its close
// button clicked, and the press is taken, so nothing under it (an exit box, a go-home box) sees
// the key until it is let go. With nothing on top the scene reads the key as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/BackKey.h"
#include "support/FixtureComponents.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Two canvases: "Panel" on the low one (a privacy panel), "Sheet" after it on the same canvas,
// "Gate" on a high one that comes first in the scene. Each close button pings its own probe.
constexpr const char* kScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Gate", "components": [{"type": "Canvas", "sortingOrder": 900}, {"type": "ClosesOnBack", "button": "GateClose"}],
   "children": [{"name": "GateClose", "components": [{"type": "Image", "size": [1, 1]},
                {"type": "Button", "onClick": {"target": "GateProbe", "method": "Ping"}}]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "components": [{"type": "ClosesOnBack", "button": "PanelOk"}], "children": [
      {"name": "PanelOk", "components": [{"type": "Image", "size": [1, 1]},
       {"type": "Button", "onClick": {"target": "PanelProbe", "method": "Ping"}}]}]},
    {"name": "Sheet", "components": [{"type": "ClosesOnBack", "button": "SheetOk"}], "children": [
      {"name": "SheetOk", "components": [{"type": "Image", "size": [1, 1]},
       {"type": "Button", "onClick": {"target": "SheetProbe", "method": "Ping"}}]}]},
    {"name": "Plain", "components": [{"type": "ClosesOnBack", "button": "Caption"}], "children": [
      {"name": "Caption", "components": [{"type": "Text", "text": "no button"}]}]}]},
  {"name": "GateProbe", "components": [{"type": "Probe", "tag": "gate"}]},
  {"name": "PanelProbe", "components": [{"type": "Probe", "tag": "panel"}]},
  {"name": "SheetProbe", "components": [{"type": "Probe", "tag": "sheet"}]}
]})";

struct BackKey : ::testing::Test {
    test::TestRuntime t;
    void SetUp() override {
        t.Scene(kScene);
        t.Frames(1);
        test::Probe::Journal().clear();
    }
    void Show(const std::vector<std::string>& open) {
        for (const char* name : {"Gate", "Panel", "Sheet", "Plain"}) t->FindAny(name)->SetActive(false);
        for (const std::string& name : open) t->FindAny(name)->SetActive(true);
    }
    // One press of the back key held for `frames` frames, then let go for a frame.
    void Back(int frames = 1) {
        InputState down;
        down.backHeld = true;
        for (int i = 0; i < frames; ++i) {
            t.Frames(1, down);
            heldSeen.push_back(t->input().BackHeld());
        }
        t.Frames(1);
    }
    std::vector<bool> heldSeen;
};

TEST_F(BackKey, TheTopOpenThingTakesThePress) {
    struct Case {
        std::vector<std::string> open;
        std::vector<std::string> pinged; // the journal after one press
        bool sceneSeesKey;
    };
    const Case cases[] = {
        // the high canvas wins over scene order
        {{"Gate", "Panel", "Sheet"}, {"gate.Ping"}, false},
        // on one canvas, what comes later in the scene is drawn over what comes first
        {{"Panel", "Sheet"}, {"sheet.Ping"}, false},
        {{"Panel"}, {"panel.Ping"}, false},
        // on top but without a button: nothing is clicked, yet nothing under it gets the key
        {{"Panel", "Plain"}, {}, false},
        // nothing on top: the key is the scene's
        {{}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.open));
        Show(c.open);
        test::Probe::Journal().clear();
        heldSeen.clear();
        Back(3);
        EXPECT_EQ(test::Probe::Journal(), c.pinged);
        EXPECT_EQ(heldSeen, std::vector<bool>(3, c.sceneSeesKey)) << "the whole hold belongs to whoever took its press";
    }
}

TEST_F(BackKey, EachPressClosesOneThing) {
    Show({"Gate", "Panel"});
    Back();
    t->FindAny("Gate")->SetActive(false); // what its close button would do
    Back();
    EXPECT_EQ(test::Probe::Journal(), (std::vector<std::string>{"gate.Ping", "panel.Ping"}));
}

TEST_F(BackKey, AThingOpenedDuringAHoldDoesNotTakeIt) {
    Show({});
    InputState down;
    down.backHeld = true;
    t.Frames(1, down);
    Show({"Panel"});
    t.Frames(2, down);
    EXPECT_TRUE(t->input().BackHeld());
    EXPECT_TRUE(test::Probe::Journal().empty());
}

} // namespace
