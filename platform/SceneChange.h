#pragma once
// The one way a scene is changed, the first one included: read the file, check it once, prepare
// what it shows, swap it in at a frame's end. The runtime owns one and steps it at the end of
// every frame (Runtime::Frame); LoadScene asks it, LoadSceneNow and ReplaceScene go through it
// at once.
//
// - Read: on a thread of its own, or at once in the step when the runtime's loads are
//   deterministic (headless runs, tests, a build without threads).
// - Check: the animation events the scene's clips call, once, before anything is built.
// - Prepare (only with a ScenePreparer, a back end that draws): the scene's objects are built
//   aside as its file sets them (no hook runs, no name is found by Find, nothing of them is live)
//   and the preparer is shown everything they may show, while the running scene plays on. The
//   preparer makes its pictures on a worker or in slices of `Step` on the main thread.
// - Swap: once the preparer is ready, or Runtime::kMaxSwapWait game seconds after the read whatever it
//   says: the running scene goes, the objects built aside (or, with no preparer, built now) come
//   in and wake.
// Asking for the scene on its way again changes nothing; asking for another replaces it. A
// missing or broken scene is reported in one line and the running one stays.
#include <filesystem>
#include <future>
#include <memory>
#include <vector>

#include "platform/SceneLoader.h"

namespace cp {

class Runtime;
class SceneObject;
class ScenePreparer;

class SceneChange {
public:
    explicit SceneChange(Runtime& rt);
    ~SceneChange();
    SceneChange(const SceneChange&) = delete;
    SceneChange& operator=(const SceneChange&) = delete;

    // The scene wanted next; moved on by the next Step.
    void Ask(int buildIndex) { asked_ = buildIndex; }
    // Reads, checks and swaps at once (the first scene, tests). False, reported, on failure.
    bool Now(int buildIndex);
    // Checks and swaps already-read data at once. False, reported, when its check fails.
    bool Now(const SceneData& data, int buildIndex);
    // The frame's scene change step: starts what was asked for, takes a finished read, lets the
    // preparer work and swaps when it may. Never waits for a thread unless loads are deterministic.
    void Step();

    // Null: scenes swap in the step that has them read (headless runs, tests).
    void SetPreparer(std::shared_ptr<ScenePreparer> preparer) { preparer_ = std::move(preparer); }
    // A scene asked for is not in yet (asked, being read or being prepared).
    bool underWay() const { return asked_ >= 0 || reading_.valid() || ready_ != nullptr; }
    bool preparing() const { return preparer_ != nullptr; }
    bool reading() const { return reading_.valid(); }
    // Waits for a read still running (the runtime is going).
    void Finish();

private:
    // The scene's file; empty, reported, when there is none.
    std::filesystem::path PathOrReport(int buildIndex) const;
    bool StartReading(int buildIndex);
    // The read is done: checks it and either swaps it in (no preparer) or builds it aside and
    // shows the preparer.
    void TakeRead(SceneReadResult result);
    void GiveUpPrepared();

    Runtime& rt_;
    std::shared_ptr<ScenePreparer> preparer_;
    int asked_ = -1;
    int readingIndex_ = -1;
    std::future<SceneReadResult> reading_;
    std::shared_ptr<SceneData> ready_; // read and checked, its objects built aside, being prepared
    std::vector<std::shared_ptr<SceneObject>> aside_;
    int readyIndex_ = -1;
    double readySince_ = 0;
};

} // namespace cp
