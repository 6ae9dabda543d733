/*
 * Two components that leave a trace of what the runtime did to them. One copies the pointer events
 * it hears of into its own list and notes hook calls in a journal shared by its instances; the
 * other starts one or two moves and logs their starts and arrivals. A scene can use them by name
 * once the registration at the end has run.
 */
#include "support/FixtureComponents.h"

#include "platform/ClassBuilder.h"
#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "platform/Runtime.h"

namespace cp::test {

// Nothing here empties the journal, so entries of an earlier test in the same process stay until a
// caller clears them.
std::vector<std::string>& Probe::Journal() {
    static std::vector<std::string> journal;
    return journal;
}

const ClassInfo& Probe::Info() {
    static const ClassInfo info = ClassBuilder<Probe>("Probe")
                                      .field("tag", &Probe::tag)
                                      .method("Ping", &Probe::Ping)
                                      .method("Pick", &Probe::Pick)
                                      .build();
    return info;
}

// Keeps names instead of pointers, so a record can still be read after its objects are gone.
void Probe::OnTouch(const PointerEvent& e) {
    seen.push_back({e.phase, e.world, e.hasWorld, e.ui ? e.ui->name() : "", e.collider ? e.collider->name() : "", e.held ? e.held->name() : "", e.taken});
}

const ClassInfo& TweenProbe::Info() {
    static const ClassInfo info = ClassBuilder<TweenProbe>("TweenProbe")
                                      .field("target", &TweenProbe::target)
                                      .field("x", &TweenProbe::x)
                                      .field("y", &TweenProbe::y)
                                      .field("time", &TweenProbe::time)
                                      .field("delay", &TweenProbe::delay)
                                      .field("secondAt", &TweenProbe::secondAt)
                                      .field("x2", &TweenProbe::x2)
                                      .field("y2", &TweenProbe::y2)
                                      .method("Arrived", &TweenProbe::Arrived)
                                      .method("SecondArrived", &TweenProbe::SecondArrived)
                                      .method("Clicked", &TweenProbe::Clicked)
                                      .build();
    return info;
}

void TweenProbe::Start() {
    startedAt_ = Rt().time();
    Log(name() + ": first move started");
    Tween.Moves(target, x, y, time, delay, Ease::Linear, &TweenProbe::Arrived, &object());
}

void TweenProbe::Update() {
    // A negative secondAt means no second move. The 1e-6 absorbs rounding in the clock: 0.5 is due
    // after 30 frames at 60 a second, and a difference a hair short would start it a frame late.
    if (secondAt >= 0 && !secondStarted_ && Rt().time() - startedAt_ >= secondAt - 1e-6) {
        secondStarted_ = true;
        Log(name() + ": second move started");
        Tween.Moves(target, x2, y2, time, 0, Ease::Linear, &TweenProbe::SecondArrived, &object());
    }
}

void TweenProbe::Arrived() { Log(name() + ": first move arrived"); }
void TweenProbe::SecondArrived() { Log(name() + ": second move arrived"); }
void TweenProbe::Clicked() { Log(name() + ": clicked"); }

void RegisterFixtureComponents() {
    ClassRegistry::Get().Add(Probe::Info());
    ClassRegistry::Get().Add(TweenProbe::Info());
}

} // namespace cp::test
