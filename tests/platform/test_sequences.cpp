// Timed sequences and delayed calls run on game time, never in the frame that started them.
#include <gtest/gtest.h>

#include "platform/ClassBuilder.h"
#include "platform/Runtime.h"
#include "support/TestRuntime.h"

using namespace cp;

namespace {

class Steps : public Component {
    CP_COMPONENT(Steps)
public:
    std::vector<std::pair<std::string, long long>> log;
    // Stores the frame number with each entry, so a test can check when a step ran and not just
    // that it ran.
    void Mark(const std::string& what) { log.emplace_back(what, Rt().frameCount()); }
    Sequence Story() {
        Mark("begin");
        co_await WaitSeconds{0.5};
        Mark("half second");
        co_await NextFrame{};
        Mark("next frame");
        co_await WaitSeconds{0};
        Mark("zero wait");
    }
    void Later() { Mark("later"); }
};
const ClassInfo& Steps::Info() {
    static const ClassInfo info = ClassBuilder<Steps>("Steps").method("Later", &Steps::Later).build();
    return info;
}

TEST(Sequences, WaitsLandOnTheFrameTheirTimeIsReached) {
    test::TestRuntime t;
    auto* s = t->CreateObject("Story")->AddComponent<Steps>();
    t.Frames(1); // frame 1
    s->StartCoroutine(s->Story());
    s->Invoke(&Steps::Later, 1.0f);
    EXPECT_EQ(s->log.size(), 1u); // runs at once up to the first wait
    t.Frames(80);
    using L = std::vector<std::pair<std::string, long long>>;
    // The numbers follow from 60 frames to a game second: 0.5 s from frame 1 is 30 frames, giving
    // 31; NextFrame adds one, giving 32; a wait of zero still costs a frame, giving 33; Later
    // comes 60 frames after frame 1, at 61.
    EXPECT_EQ(s->log, (L{{"begin", 1}, {"half second", 31}, {"next frame", 32}, {"zero wait", 33}, {"later", 61}}));
}

TEST(Sequences, EndWithTheirComponentOrWhenTheObjectIsDeactivated) {
    test::TestRuntime t;
    SceneObject* a = t->CreateObject("A");
    auto* sa = a->AddComponent<Steps>();
    SceneObject* b = t->CreateObject("B");
    auto* sb = b->AddComponent<Steps>();
    sa->StartCoroutine(sa->Story());
    sb->StartCoroutine(sb->Story());
    sb->Invoke(&Steps::Later, 0.1f);
    t.Frames(5);
    a->SetActive(false);
    // Five frames in, both waits of sb are still open: Later is due after 6 frames (0.1 s) and
    // Story after 30. The removal therefore has pending work to drop, and sb is not touched
    // afterwards.
    b->RemoveComponent(sb);
    t.Frames(60);
    EXPECT_EQ(sa->log.size(), 1u);
    a->SetActive(true);
    t.Frames(60);
    EXPECT_EQ(sa->log.size(), 1u); // a stopped sequence does not come back
}

TEST(Sequences, TwoSequencesRunSideBySide) {
    test::TestRuntime t;
    auto* s = t->CreateObject("Story")->AddComponent<Steps>();
    s->StartCoroutine(s->Story());
    s->StartCoroutine(s->Story());
    t.Frames(40);
    // Both runs write into the same log, so their entries mix; counting the last entry shows that
    // each run reached its end.
    EXPECT_EQ(std::count_if(s->log.begin(), s->log.end(), [](auto& e) { return e.first == "zero wait"; }), 2);
}

} // namespace
