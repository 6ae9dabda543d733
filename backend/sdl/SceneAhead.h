#pragma once
// The back end's scene preparer: a scene's rasters and texts, made on the worker pool into caches
// of its own and handed to the renderer before it draws the scene, so that the scene's first
// frame makes almost nothing.
// - A scene change (a Runtime's ScenePreparer): what the next scene may show, seen from its
//   objects as its file builds them, less what the renderer has already, made while the running
//   scene keeps drawing. What the scene shows that its file did not (set by its components as
//   they start) is made by its first frame (Renderer::Draw), as without it.
// - The first scene of a start (BeginFirst), perhaps before the window and the renderer exist:
//   what its first frame shows is made at once for the size and form the start expects (any
//   guessed wrong are made again by that frame), the rest of what it may show after that frame.
// The work runs on the worker pool, or, where there are no worker threads (SetSliced), a few
// milliseconds at a time in Step on the runtime's thread, so that no frame waits for it.
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/DrawList.h"
#include "platform/ScenePreparer.h"

namespace cp::sdl {

class RasterDiskCache;
class Renderer;

class SceneAhead : public ScenePreparer {
public:
    explicit SceneAhead(std::shared_ptr<RasterDiskCache> disk);
    ~SceneAhead() override;

    // The renderer that takes what is made (a renderer attaches itself as it is made).
    void Attach(Renderer& renderer) { renderer_ = &renderer; }
    // The renderer is going: the work is waited for, and what it made is kept no longer than this.
    void Detach();

    // The first scene: `everything` is BuildSceneDrawList of the running scene, its components
    // started; what it shows now is made for a target `height` pixels high (premultiplied for a
    // renderer that composes pictures), the rest is kept for BeginRest.
    // With `smallOnesLater`, the shown pictures drawn smaller than Renderer::kSmallShare of the
    // target are left to BeginRest too (see Renderer::DrawSmallOnesLater). With `softFirst` as
    // well, when nothing is kept on disk (a first start) the shown large ones are made soft for
    // the first frames, rasterised at kSoftScale of their size on each side and stretched to it
    // (a quarter of the work: a start on one or two cores shows the whole scene sooner, a little
    // soft), and made sharp by BeginRest.
    void BeginFirst(const DrawList& everything, int height, bool premultiplied, bool smallOnesLater = false, bool softFirst = false);
    // How much smaller, on each side, the first frames' soft pictures are rasterised.
    static constexpr float kSoftScale = 0.5f;
    // After the first scene's first frame: the rest of what it may show, made aside. False when
    // no first scene was begun here.
    bool BeginRest();

    void Begin(const DrawList& everything) override;
    void Step() override;
    bool Ready() override;
    // Work in slices of Step instead of on the pool (a build without threads), each one raster
    // or text more until `sliceSeconds` have passed.
    static constexpr double kSliceSeconds = 0.004;
    void SetSliced(bool sliced, double sliceSeconds = kSliceSeconds) {
        sliced_ = sliced;
        sliceSeconds_ = sliceSeconds;
    }
    // Waits for the work still running, if any, and gives what it made to the renderer.
    void HandOver();

    // Rasters and texts the last Begin set out to make (tests and benchmarks).
    std::size_t rastersAsked() const { return sprites_.size(); }
    std::size_t textsAsked() const { return texts_.size(); }

private:
    // Makes sprites_ and texts_ on the pool, or sets them out for Step; `fewest`: see
    // TextureCache::Prefetch.
    void Start(std::size_t fewest);
    // Sliced: makes the next of sprites_ and texts_ until `seconds` have passed (all of them
    // when negative); true once all are made.
    bool MakeSlice(double seconds);

    Renderer* renderer_ = nullptr;
    std::shared_ptr<RasterDiskCache> disk_;
    std::unique_ptr<TextureCache> rasterCache_;
    std::unique_ptr<TextureCache> softCache_; // the first frames' soft pictures (never kept on disk)
    bool softWanted_ = false;
    std::unique_ptr<TextCache> textCache_; // its fonts stay open from scene to scene
    std::vector<RasterNeed> sprites_;
    std::vector<TextRequest> texts_;
    std::optional<DrawList> rest_; // the first scene's, until its first frame is drawn
    std::vector<RasterNeed> shownLater_; // what the first frame shows and left to BeginRest
    int firstHeight_ = 0;                // the target height shownLater_ was measured for
    bool firstFrame_ = false;      // what is on its way is the first frame's (not kept past it)
    WorkerPool::Task work_;
    std::atomic<bool> done_{true};
    bool sliced_ = false;
    double sliceSeconds_ = kSliceSeconds;
    bool slicesPending_ = false; // sliced work set out and not yet handed over
    std::size_t nextSlice_ = 0;  // of sprites_, then of texts_
};

} // namespace cp::sdl
