/*
 * Carries a component through enabling, delayed calls and timed sequences, passing the timing to
 * the runtime. A started sequence is shared between its component and the runtime through one
 * state object. Waits write their resume time and frame into that state, and stopping only sets
 * its done flag.
 */
#include "platform/Component.h"

#include <cstdlib>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace cp {

namespace detail {
void WrongKind(const ClassInfo& of, const ClassInfo& asked, bool tableSays) {
    LogError("the class table of " + of.name + (tableSays ? " says it is a " : " says it is not a ") + asked.name +
             ", which C++ denies: its ClassBuilder names the wrong base class");
    std::abort();
}
} // namespace detail

Component::~Component() = default;

const ClassInfo& Component::Info() {
    static const ClassInfo info = [] {
        ClassInfo c;
        c.name = "Component";
        c.TakeKind();
        return c;
    }();
    return info;
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && !removed_ && object_ && !object_->destroyed() && object_->activeInHierarchy();
}

// wasLive is read before enabled_ changes, since isActiveAndEnabled depends on that flag. Before
// Awake, or on an inactive object, only the flag changes and no hook runs.
void Component::SetEnabled(bool on) {
    if (on == enabled_) return;
    bool wasLive = isActiveAndEnabled() && awoken_;
    enabled_ = on;
    if (!object_ || removed_ || !object_->activeInHierarchy() || !awoken_) return;
    if (on) OnEnable();
    else if (wasLive) OnDisable();
}

void Component::Invoke(Callback method, float delay) {
    if (method) object_->runtime().ScheduleInvoke(*this, method.name(), delay);
}

// The state is linked to the promise, stored and registered before the first resume, because the
// body may wait or call StopAllCoroutines at once. A body that never waits finishes inside resume
// and is marked done here.
void Component::StartCoroutine(Sequence sequence) {
    if (removed_ || !object_ || object_->destroyed()) return;
    auto state = std::allocate_shared<SequenceState>(blocks::Allocator<SequenceState>());
    state->handle = sequence.release();
    state->handle.promise().state = state.get();
    sequences_.push_back(state);
    object_->runtime().RegisterSequence(state);
    state->handle.resume();
    if (state->handle.done()) state->done = true;
}

void Component::StopAllCoroutines() {
    // Marked only: a sequence may be the caller, so its frame is destroyed later.
    for (auto& s : sequences_) s->done = true;
}

// Returning normally lets the coroutine go on to its final suspend point, so the exception does
// not reach whoever resumed it.
void Sequence::promise_type::unhandled_exception() {
    LogError("a timed sequence failed with an exception and was stopped");
    if (state) state->done = true;
}

// At game time 10, a wait of 0.5 stores 10.5. Without a linked state nothing is recorded.
void WaitSeconds::await_suspend(Sequence::Handle h) const {
    auto& rt = Runtime::Current();
    if (auto* s = h.promise().state) {
        s->resumeAt = rt.time() + seconds;
        s->suspendedFrame = rt.frameCount();
    }
}

// The resume time is already reached when stored, so only the recorded frame can mark this wait as
// unfinished.
void NextFrame::await_suspend(Sequence::Handle h) const {
    auto& rt = Runtime::Current();
    if (auto* s = h.promise().state) {
        s->resumeAt = rt.time();
        s->suspendedFrame = rt.frameCount();
    }
}

} // namespace cp
