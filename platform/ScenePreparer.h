#pragma once
// What a back end that draws does with a scene about to replace the running one: it is told what
// the new scene may show before the swap and makes its pictures while the running scene plays
// on; the scene change swaps at a frame's end once it says they are ready (or a short while has
// passed, whatever it says). See SceneChange.h.

namespace cp {

struct DrawList;

class ScenePreparer {
public:
    virtual ~ScenePreparer() = default;
    // `everything`: BuildSceneDrawList of the new scene as its file builds it (no hook has run
    // yet), its objects built aside; the list and its sprite infos stay valid while this runs
    // only. Starts the work and returns at once. Called on the runtime's thread, between frames.
    virtual void Begin(const DrawList& everything) = 0;
    // Once a frame while the scene waits, on the runtime's thread: a preparer with no worker to
    // hand its work to does a slice of it here (a few milliseconds at most); one that has does
    // nothing.
    virtual void Step() {}
    // Whether what Begin started is all made (never blocks).
    virtual bool Ready() = 0;
};

} // namespace cp
