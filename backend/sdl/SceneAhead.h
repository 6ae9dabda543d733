#pragma once
// The next scene's rasters and texts, made on the worker pool while the running scene keeps
// drawing (a Runtime's ScenePreparer): what the new scene may show, seen from its objects as its
// file builds them, less what the renderer has already, is made into caches of its own and handed
// to the renderer before it draws the new scene, so that its first frame makes almost nothing.
// What the scene shows that its file did not (set by its components as they start) is made by
// that frame, as without it.
#include <atomic>
#include <memory>
#include <vector>

#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/ScenePreparer.h"

namespace cp::sdl {

class RasterDiskCache;
class Renderer;

class SceneAhead : public ScenePreparer {
public:
    SceneAhead(Renderer& renderer, std::shared_ptr<RasterDiskCache> disk);
    ~SceneAhead() override;

    void Begin(const DrawList& everything) override;
    bool Ready() override;
    // Waits for the work still running, if any, and gives what it made to the renderer.
    void HandOver();
    // The renderer is going: the work is waited for, and what it made is kept no longer than this.
    void Detach();

    // Rasters and texts the last Begin set out to make (tests and benchmarks).
    std::size_t rastersAsked() const { return sprites_.size(); }
    std::size_t textsAsked() const { return texts_.size(); }

private:
    Renderer* renderer_;
    std::unique_ptr<TextureCache> rasterCache_;
    std::unique_ptr<TextCache> textCache_; // its fonts stay open from scene to scene
    std::vector<RasterNeed> sprites_;
    std::vector<TextRequest> texts_;
    WorkerPool::Task work_;
    std::atomic<bool> done_{true};
};

} // namespace cp::sdl
