/*
 * Moves a scene request through three holders in turn: asked_ keeps the index, reading_ the future
 * of the file read, and ready_ with aside_ the checked data and the objects built from it. Step
 * may carry a request through several of these in one call, while both Now overloads bypass them
 * and swap directly. A failed load or check is logged before SwapInScene is reached, which is what
 * leaves the running scene as it was.
 */
#include "platform/SceneChange.h"

#include <chrono>
#include <utility>

#include "platform/DrawList.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/SceneLoader.h"
#include "platform/ScenePreparer.h"
#include "platform/compat/Threads.h"

namespace cp {
namespace {
// As the runtime's waits: a wait of exactly n frames ends on the n-th frame despite rounding.
constexpr double kTimeSlack = 1e-6;
} // namespace

SceneChange::SceneChange(Runtime& rt) : rt_(rt) {}

SceneChange::~SceneChange() { Finish(); }

void SceneChange::Finish() {
    // A deterministic read is a deferred task, and waiting would run it only to throw its result
    // away, so it is dropped unrun.
    if (reading_.valid() && !rt_.deterministicLoads()) reading_.wait();
    reading_ = {};
    GiveUpPrepared();
}

std::filesystem::path SceneChange::PathOrReport(int buildIndex) const {
    auto path = rt_.ScenePath(buildIndex);
    if (path.empty())
        LogError("there is no scene " + std::to_string(buildIndex) + " in " + (rt_.contentDir() / "scenes").string() +
                 "; the current scene stays");
    return path;
}

bool SceneChange::Now(int buildIndex) {
    auto path = PathOrReport(buildIndex);
    if (path.empty()) return false;
    SceneReadResult result = ReadSceneFile(path);
    if (!result.data) {
        LogError(result.error + "; the current scene stays");
        return false;
    }
    return Now(*result.data, buildIndex);
}

bool SceneChange::Now(const SceneData& data, int buildIndex) {
    // Components find their runtime through Runtime::Current, so this one must be current before
    // the swap makes and wakes them.
    rt_.MakeCurrent();
    if (std::string problem = CheckAnimationEvents(data, rt_.clips()); !problem.empty()) {
        LogError(problem + "; the current scene stays");
        return false;
    }
    rt_.SwapInScene(&data, nullptr, buildIndex);
    return true;
}

bool SceneChange::StartReading(int buildIndex) {
    auto path = PathOrReport(buildIndex);
    if (path.empty()) return false;
    readingIndex_ = buildIndex;
    // Reading and checking the file is pure work on data; the objects are built on this thread.
    const bool now = rt_.deterministicLoads();
    auto read = [path] { return ReadSceneFile(path); };
    // Without threads (a page) an aside read runs here and now.
    reading_ = now ? std::async(std::launch::deferred, read) : compat::RunAside(read);
    return true;
}

void SceneChange::Step() {
    if (asked_ >= 0) {
        const int index = std::exchange(asked_, -1);
        const bool onItsWay = (reading_.valid() && readingIndex_ == index) || (ready_ && readyIndex_ == index);
        if (!onItsWay) { // the newest request wins over one still on its way
            GiveUpPrepared();
            if (reading_.valid()) reading_.get();
            StartReading(index);
        }
    }
    // The deterministic test comes first because a deferred future never reports ready; get() then
    // runs the read right here. get() also leaves reading_ invalid, so a result is taken once.
    if (reading_.valid() &&
        (rt_.deterministicLoads() || reading_.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        TakeRead(reading_.get());
    if (!ready_) return;
    if (preparer_) preparer_->Step();
    // With readySince_ at 2.0 the swap is due at 2.3, and a summed time of 2.2999995 still counts
    // thanks to the slack. The test for no preparer covers one removed after the objects were
    // built aside.
    if (!preparer_ || preparer_->Ready() || rt_.time() + kTimeSlack >= readySince_ + Runtime::kMaxSwapWait) {
        rt_.SwapInScene(ready_.get(), &aside_, readyIndex_);
        aside_.clear();
        ready_.reset();
    }
}

void SceneChange::TakeRead(SceneReadResult result) {
    if (!result.data) {
        LogError(result.error + "; the current scene stays");
        return;
    }
    if (std::string problem = CheckAnimationEvents(*result.data, rt_.clips()); !problem.empty()) {
        LogError(problem + "; the current scene stays");
        return;
    }
    if (!preparer_) {
        rt_.SwapInScene(result.data.get(), nullptr, readingIndex_);
        return;
    }
    // ready_ is filled first because BuildSceneAside reads from it, and it must stay alive until
    // SwapInScene has used the pointer to it.
    ready_ = std::move(result.data);
    readyIndex_ = readingIndex_;
    readySince_ = rt_.time();
    aside_ = rt_.BuildSceneAside(*ready_);
    preparer_->Begin(BuildSceneDrawList(rt_, aside_));
}

void SceneChange::GiveUpPrepared() {
    if (!ready_) return;
    rt_.DropSceneAside(aside_);
    ready_.reset();
}

} // namespace cp
