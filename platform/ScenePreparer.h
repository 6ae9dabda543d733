#pragma once
// What a back end that draws does with a scene about to replace the running one: it is told what
// the new scene may show before the swap and makes its pictures aside while the running scene
// plays on; the runtime swaps at a frame's end once it says they are ready (or a short while has
// passed, whatever it says). See Runtime::SetScenePreparer.

namespace cp {

struct DrawList;

class ScenePreparer {
public:
    virtual ~ScenePreparer() = default;
    // `everything`: BuildSceneDrawList of the new scene as its file builds it (no hook has run
    // yet), in a runtime of its own that is gone once this returns; its sprite infos stay valid.
    // Starts the work and returns at once. Called on the runtime's thread, between frames.
    virtual void Begin(const DrawList& everything) = 0;
    // Whether what Begin started is all made (never blocks).
    virtual bool Ready() = 0;
};

} // namespace cp
