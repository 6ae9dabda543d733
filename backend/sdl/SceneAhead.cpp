/*
 * Makes a coming scene's rasters and texts on the worker pool for the renderer to adopt. Begin
 * lists what the renderer lacks and starts the work, Ready polls it, and HandOver waits and passes
 * the results on. The workers read sprites_ and texts_, so Begin waits before refilling them.
 */
#include "backend/sdl/SceneAhead.h"

#include <algorithm>

#include "backend/sdl/Renderer.h"

namespace cp::sdl {

SceneAhead::SceneAhead(Renderer& renderer, std::shared_ptr<RasterDiskCache> disk)
    : renderer_(&renderer), rasterCache_(std::make_unique<TextureCache>(nullptr, disk)), textCache_(std::make_unique<TextCache>(nullptr, disk)) {}

SceneAhead::~SceneAhead() { Detach(); }

void SceneAhead::Begin(const DrawList& everything) {
    HandOver(); // an earlier scene's, asked for and then given up for this one
    sprites_.clear();
    texts_.clear();
    if (!renderer_) return;
    const int height = renderer_->outputHeight();
    if (height <= 0) return; // nothing drawn yet: the first frame makes it all
    Renderer::Needs(everything, height, sprites_, texts_);
    std::erase_if(sprites_, [&](const RasterNeed& n) { return renderer_->textures().Serves(n); });
    std::erase_if(texts_, [&](const TextRequest& r) { return renderer_->texts().Has(r); });
    if (sprites_.empty() && texts_.empty()) return;
    rasterCache_->SetPremultipliedFirst(renderer_->composesPictures());
    // Set before the task starts: a quick worker's true would otherwise be overwritten and Ready
    // would stay false.
    done_ = false;
    work_ = WorkerPool::Shared().Start([this] {
        WorkerPool::Task textTask = WorkerPool::Shared().Start([this] { textCache_->Prepare(texts_); });
        rasterCache_->Prefetch(sprites_, 1);
        textTask.Wait();
        done_ = true;
    });
}

// Also true when Begin found nothing to make.
bool SceneAhead::Ready() { return done_.load(); }

void SceneAhead::HandOver() {
    if (!work_.pending()) return;
    work_.Wait();
    if (renderer_) renderer_->AdoptScene(*rasterCache_, *textCache_);
}

void SceneAhead::Detach() {
    // The task uses this object's lists and caches, so it must end before they go.
    work_.Wait();
    renderer_ = nullptr;
    rasterCache_->Clear();
}

} // namespace cp::sdl
