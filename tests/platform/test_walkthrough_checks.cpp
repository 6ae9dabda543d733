// The walkthrough runner's object checks: a name that no object has never passes for "not
// active"; `absent` is the check for that.
#include <gtest/gtest.h>

#include "backend/headless/Walkthrough.h"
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

} // namespace
