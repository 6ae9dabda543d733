// The walkthrough runner's object checks: a name that no object has never passes for "not
// active"; `absent` is the check for that.
#include <gtest/gtest.h>

#include "backend/headless/Walkthrough.h"
#include "platform/Log.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

TEST(WalkthroughChecks, AMissingNameFailsEveryPropertyCheckAndAbsentSaysSo) {
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Shown"},
      {"name": "Hidden", "active": false}
    ]})");
    struct Case { const char* line; bool passes; const char* failure; };
    const Case cases[] = {
        {"expect Shown active true", true, ""},
        {"expect Hidden active false", true, ""},
        {"expect Nobody active false", false, "no object named \"Nobody\""},
        {"expect Nobody activeSelf false", false, "no object named \"Nobody\""},
        {"expect Nobody absent", true, ""},
        {"expect Hidden absent", false, "there is an object named \"Hidden\""},
        {"expect Shown absent", false, "there is an object named \"Shown\""},
    };
    for (const auto& c : cases) {
        Walkthrough walk(t.rt(), 60);
        EXPECT_EQ(walk.RunText(c.line, "check"), c.passes) << c.line;
        if (!c.passes) EXPECT_NE(walk.failure().find(c.failure), std::string::npos) << c.line << ": " << walk.failure();
    }
}

// A `restart` line hands the game back to the front end, which runs the rest of the script on a
// new game: the lines before it are never played again, and a runner that cannot start a new
// game says so at that line instead of stopping quietly.
TEST(WalkthroughChecks, RestartEndsTheRunAndTheRestRunsOnTheNextGame) {
    const std::string script = "expect First active true\nrestart\n\nexpect Second active true\n";
    {
        test::TestRuntime first;
        first.Scene(R"({"objects": [{"name": "First"}]})");
        Walkthrough walk(first.rt(), 60);
        walk.AllowRestart();
        ASSERT_TRUE(walk.RunText(script, "restart")) << walk.failure();
        EXPECT_EQ(walk.restartAfter(), 2);
        EXPECT_EQ(walk.stepsRun(), 2);
    }
    {
        test::TestRuntime next; // has no "First": the first line must not run again
        next.Scene(R"({"objects": [{"name": "Second"}]})");
        Walkthrough walk(next.rt(), 60);
        walk.AllowRestart();
        ASSERT_TRUE(walk.RunText(script, "restart", 2)) << walk.failure();
        EXPECT_EQ(walk.restartAfter(), 0);
        EXPECT_EQ(walk.stepsRun(), 1);
    }
    struct Case { const char* script; bool allowed; const char* failure; };
    const Case refused[] = {
        {"restart", false, "restart:1: restart\n  this runner cannot restart the game"},
        {"frames 1\nrestart now", true, "restart:2: restart now\n  restart takes no arguments"},
    };
    for (const auto& c : refused) {
        test::TestRuntime t;
        t.Scene(R"({"objects": []})");
        Walkthrough walk(t.rt(), 60);
        if (c.allowed) walk.AllowRestart();
        EXPECT_FALSE(walk.RunText(c.script, "restart")) << c.script;
        EXPECT_EQ(walk.failure(), c.failure);
        EXPECT_EQ(walk.restartAfter(), 0);
    }
}

// A run without a window draws nothing, yet reports each sprite that cannot be drawn once, as a
// window run does: whether a sprite renderer, a canvas image or a particle system names it.
TEST(WalkthroughChecks, AMissingSpriteIsReportedOnceWithoutAWindow) {
    SetLogEcho(false);
    ClearLog();
    test::TestRuntime t;
    t.Scene(R"({"objects": [
      {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "Ground", "components": [{"type": "SpriteRenderer", "sprite": "Nowhere/ground"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Plate", "components": [{"type": "Image", "sprite": "Nowhere/plate"}]}]},
      {"name": "Sparks", "components": [{"type": "ParticleSystem", "sprite": "Nowhere/spark"}]}
    ]})");
    Walkthrough walk(t.rt(), 60);
    ASSERT_TRUE(walk.RunText("wait 1\nwait 1", "sprites")) << walk.failure();
    SetLogEcho(true);
    for (const char* sprite : {"Nowhere/ground", "Nowhere/plate", "Nowhere/spark"}) {
        int lines = 0;
        for (const auto& line : LogLines()) lines += line.level == LogLevel::Warning && line.text.find(sprite) != std::string::npos;
        EXPECT_EQ(lines, 1) << sprite;
    }
}

} // namespace
