// Scene files: every error names the file, the object and the field, and a broken file changes
// nothing of the running scene.
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/SceneLoader.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

// Each case feeds one faulty scene text to the parser and looks for the place and the reason in
// the error. A nested object is named by its path, so a fault in "Play" under "Canvas" reads
// "Canvas/Play".
TEST(SceneLoader, ErrorsNameTheFileTheObjectAndTheField) {
    test::TestRuntime t; // registers the component classes
    // The message is a part to be found in the error, not its whole text, which is why some cases
    // leave out the file or the object.
    struct Case { const char* json; const char* message; };
    const Case cases[] = {
        {R"({"objects": [ {"name": "Kid", "components": [ {"type": "SpriteRenderer", "sortingOrder": 1.5} ]} ]})",
         R"(menu.json: object "Kid": component "SpriteRenderer": field "sortingOrder": expected an integer)"},
        {R"({"objects": [ {"name": "Kid", "components": [ {"type": "Sprite"} ]} ]})",
         R"(menu.json: object "Kid": component "Sprite": no such component)"},
        {R"({"objects": [ {"name": "Canvas", "children": [ {"name": "Play", "components": [ {"type": "Button", "onClick": {"target": "Menu", "method": "Play"}} ]} ]} ]})",
         R"(menu.json: object "Canvas/Play": component "Button": field "onClick": no object named "Menu")"},
        {R"({"objects": [ {"name": "Kid", "position": [1, "up"]} ]})", R"(menu.json: object "Kid": field "position": expected numbers)"},
        {R"({"objects": [ {"name": "Kid", "colour": [1, 1, 1]} ]})", R"(menu.json: object "Kid": field "colour": no such field)"},
        {R"({"objects": [ {"name": "Kid", "components": [ {"type": "SpriteRenderer", "drawMode": "tiled"} ]} ]})",
         R"(field "drawMode": expected one of simple, sliced)"},
        {R"({"objects": [ {"name": "Kid", "components": [ {"type": "SpriteRenderer", "pivot": [0.5, -1]} ]} ]})",
         R"(field "pivot": expected two fractions from 0 to 1)"},
        {R"({"objects": [ {"name": "Kid", "components": [ {"type": "Camera", "isMain": 1} ]} ]})",
         R"(object "Kid": component "Camera": field "isMain": expected true or false)"},
        {R"({"objects": [ {"components": []} ]})", R"(menu.json: an object has no "name")"},
        {"{\"objects\": [\n  {\"name\": \"Kid\",,}\n]}", "menu.json: not valid JSON at line 2"},
        {R"([1, 2])", R"(menu.json: a scene file must be a JSON object)"},
        {"", "menu.json: not valid JSON"},
    };
    for (const auto& c : cases) {
        // The second argument is just the name to report; the text itself comes from memory, so no
        // menu.json has to exist. A failed parse must give no data at all, not a half-read scene.
        auto r = ParseScene(c.json, "menu.json");
        EXPECT_FALSE(r.data) << c.json;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error << "\nwanted: " << c.message;
    }
}

// Covers the short forms too: a single rotation number is degrees about z, and a single scale
// number goes to the axes alike, so z is 2 as well.
TEST(SceneLoader, FieldsReferencesAndTransformsAreApplied) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
        {"name": "Bar", "position": [1, 2], "rotation": 90, "scale": 2, "active": false,
         "components": [ {"type": "SpriteRenderer", "sprite": "Fixture/panel", "drawMode": "sliced", "size": [3, 0.5], "enabled": false} ]}
    ]})");
    // The object is inactive and its renderer disabled, and both must still be found for the
    // checks below.
    SceneObject* bar = t->FindAny("Bar");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->activeSelf());
    auto* r = bar->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->enabled());
    EXPECT_EQ(r->drawMode, DrawMode::Sliced);
    EXPECT_FLOAT_EQ(r->size().x, 3);
    EXPECT_NEAR(bar->transform().localEulerAngles().z, 90, 1e-3);
    EXPECT_FLOAT_EQ(bar->transform().localScale().z, 2);
}

// Scene 0 is loaded first so that there is something to keep. One failure is a file with a bad
// field, the other an index with no scene behind it.
TEST(SceneLoader, BrokenOrMissingSceneKeepsTheCurrentOne) {
    test::TestRuntime t;
    ASSERT_TRUE(t->LoadSceneNow(0));
    EXPECT_FALSE(t->LoadSceneNow(1)); // broken file
    EXPECT_TRUE(LogContains("1-broken.json: object \"Cow\": component \"SpriteRenderer\": field \"sortingOrder\""));
    EXPECT_FALSE(t->LoadSceneNow(7)); // no such scene
    EXPECT_TRUE(LogContains("there is no scene 7"));
    // A frame is played after the failures, so a swap left pending by either of them would show
    // here.
    t.Frames(1);
    EXPECT_EQ(t->sceneIndex(), 0);
    EXPECT_NE(t->Find("Box1"), nullptr);
}

// LoadScene only notes the wish, unlike LoadSceneNow. Objects of the old scene can therefore still
// be used by the rest of the frame that asked, and Box1 is found until that frame has ended.
TEST(SceneLoader, AnAskedSceneReplacesTheRunningOneAtTheFramesEnd) {
    test::TestRuntime t;
    ASSERT_TRUE(t->LoadSceneNow(0));
    t.Frames(1);
    t->LoadScene(2);
    EXPECT_NE(t->Find("Box1"), nullptr); // still running
    t.Frames(1);
    EXPECT_EQ(t->sceneIndex(), 2);
    EXPECT_EQ(t->Find("Box1"), nullptr);
    EXPECT_NE(t->Find("Truck"), nullptr);
}

} // namespace
