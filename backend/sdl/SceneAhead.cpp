/*
 * Makes a scene's sprite rasters and texts in caches of its own, then moves them into the
 * renderer. BeginFirst, Begin and BeginRest fill the two work lists, and Start runs them either as
 * a pool task or as slices that Step works through. Both routes raise the same done flag, which
 * Ready reports, and end in HandOver. The lists are read while the work runs, so a new round first
 * hands over the earlier one.
 */
#include "backend/sdl/SceneAhead.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "backend/sdl/RasterDiskCache.h"
#include "backend/sdl/Renderer.h"

namespace cp::sdl {

SceneAhead::SceneAhead(std::shared_ptr<RasterDiskCache> disk)
    : disk_(disk), rasterCache_(std::make_unique<TextureCache>(nullptr, disk)), softCache_(std::make_unique<TextureCache>(nullptr)),
      textCache_(std::make_unique<TextCache>(nullptr, disk)) {}

// The pool task uses this object's caches and lists, so it has to finish before they are
// destroyed.
SceneAhead::~SceneAhead() { Detach(); }

void SceneAhead::BeginFirst(const DrawList& everything, int height, bool premultiplied, bool smallOnesLater, bool softFirst) {
    HandOver();
    rest_ = everything;
    shownLater_.clear();
    sprites_.clear();
    texts_.clear();
    if (height <= 0) return;
    DrawList shown;
    shown.viewport = everything.viewport;
    shown.viewCenter = everything.viewCenter;
    shown.viewHeight = everything.viewHeight;
    shown.aspect = everything.aspect;
    for (const DrawItem& d : everything.world)
        if (d.shown) shown.world.push_back(d);
    for (const DrawItem& d : everything.ui)
        if (d.shown) shown.ui.push_back(d);
    Renderer::Needs(shown, height, sprites_, texts_);
    firstHeight_ = height;
    if (smallOnesLater) {
        const float aspect = everything.aspect > 0 ? everything.aspect : kDefaultAspect;
        // For a 16:9 target 1080 pixels high this gives 1920 * 1080 / 40 = 51840 pixels; a sprite
        // covering less waits for BeginRest.
        const float small = Renderer::kSmallShare * aspect * static_cast<float>(height) * static_cast<float>(height);
        const auto isSmall = [&](const RasterNeed& n) { return Renderer::DrawnArea(n) < small; };
        std::copy_if(sprites_.begin(), sprites_.end(), std::back_inserter(shownLater_), isSmall);
        std::erase_if(sprites_, isSmall);
    }
    rasterCache_->SetPremultipliedFirst(premultiplied);
    textCache_->SetTexturesWanted(!premultiplied);
    softCache_->SetPremultipliedFirst(premultiplied);
    softWanted_ = smallOnesLater && softFirst;
    firstFrame_ = true;
    Start(2);
}

// The kept list is moved out, so a second call returns false. True means only that a first scene
// was kept, even when Begin then finds nothing to make. shownLater_ is cleared after Begin, which
// still reads it.
bool SceneAhead::BeginRest() {
    if (!rest_) return false;
    const DrawList everything = std::move(*rest_);
    rest_.reset();
    Begin(everything);
    shownLater_.clear();
    return true;
}

void SceneAhead::Begin(const DrawList& everything) {
    HandOver(); // an earlier scene's, asked for and then given up for this one
    sprites_.clear();
    texts_.clear();
    if (!renderer_) return;
    const int height = renderer_->outputHeight();
    if (height <= 0) return; // nothing drawn yet: the first frame makes it all
    Renderer::Needs(everything, height, sprites_, texts_);
    // The small pieces the first frame left out, first and for the sizes they are drawn at.
    if (!shownLater_.empty() && height == firstHeight_) sprites_.insert(sprites_.begin(), shownLater_.begin(), shownLater_.end());
    // Runs after the insertion above, so held-back pieces the renderer already has drop out too.
    std::erase_if(sprites_, [&](const RasterNeed& n) { return renderer_->textures().Serves(n); });
    std::erase_if(texts_, [&](const TextRequest& r) { return renderer_->texts().Has(r); });
    if (sprites_.empty() && texts_.empty()) return;
    rasterCache_->SetPremultipliedFirst(renderer_->composesPictures());
    textCache_->SetTexturesWanted(!renderer_->composesPictures());
    firstFrame_ = false;
    Start(1);
}

void SceneAhead::Start(std::size_t fewest) {
    done_ = false;
    if (sliced_) {
        nextSlice_ = 0;
        slicesPending_ = true;
        return;
    }
    // Texts are rendered in a nested task while this one makes the rasters. done_ is set only
    // after both, so Ready cannot report a half-made scene.
    work_ = WorkerPool::Shared().Start([this, fewest, softFirst = firstFrame_ && softWanted_] {
        WorkerPool::Task textTask = WorkerPool::Shared().Start([this] { textCache_->Prepare(texts_); });
        if (softFirst && (!disk_ || disk_->KeepsNothing())) {
            // A first start: the first frame's large pictures soft (Renderer::AdoptSoft), made
            // first; BeginRest makes them whole.
            softCache_->SetSoftened(kSoftScale);
            softCache_->Prefetch(sprites_, 1);
        } else {
            rasterCache_->Prefetch(sprites_, fewest);
        }
        textTask.Wait();
        done_ = true;
    });
}

// One index runs over both lists: with 3 sprites and 2 texts, 3 means the first text and 5 means
// finished. The clock is read after each step, so a call with work left always advances, even with
// a budget of 0.
bool SceneAhead::MakeSlice(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const std::size_t all = sprites_.size() + texts_.size();
    std::vector<TextRequest> text(1);
    while (nextSlice_ < all) {
        if (nextSlice_ < sprites_.size()) {
            // A large raster is made a band of rows at a time: no slice waits for all of it.
            if (rasterCache_->PrefetchPart(sprites_[nextSlice_])) ++nextSlice_;
        } else {
            text[0] = texts_[nextSlice_ - sprites_.size()];
            textCache_->Prepare(text);
            ++nextSlice_;
        }
        if (seconds >= 0 && std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
    }
    return nextSlice_ >= all;
}

void SceneAhead::Step() {
    if (slicesPending_ && !done_ && MakeSlice(sliceSeconds_)) done_ = true;
}

bool SceneAhead::Ready() { return done_.load(); }

void SceneAhead::HandOver() {
    if (!renderer_) return; // kept until a renderer takes it
    // Sliced work never starts a pool task, so it is finished here on the calling thread. With
    // neither slices nor a task pending there is nothing to give, which makes a repeated call
    // harmless.
    if (slicesPending_) {
        MakeSlice(-1); // the swap came first: the rest now
        slicesPending_ = false;
        done_ = true;
    } else if (!work_.pending()) {
        return;
    }
    work_.Wait();
    if (firstFrame_) {
        renderer_->Adopt(*rasterCache_, *textCache_);
        renderer_->AdoptSoft(*softCache_);
    } else {
        renderer_->AdoptScene(*rasterCache_, *textCache_);
    }
}

void SceneAhead::Detach() {
    work_.Wait();
    slicesPending_ = false;
    renderer_ = nullptr;
    rasterCache_->Clear();
    softCache_->Clear();
}

} // namespace cp::sdl
