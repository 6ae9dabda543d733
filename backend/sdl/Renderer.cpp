#include "backend/sdl/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"

namespace cp::sdl {
namespace {

// SDL's software renderer sums texture coordinates times twice a triangle's area in 32 bits.
constexpr float kMaxSoftwareTriangleEdge = 128;
// A label line this many pixels high is far larger than any screen.
constexpr float kMaxTextPixels = 1 << 16;
// Text sources and the first frames' soft rasters live in other ranges of ids than sprite rasters.
constexpr uint64_t kTextSource = 1ull << 63;
constexpr uint64_t kSoftSource = 1ull << 62;

// The pixels a sprite item covers when it is drawn upright and whole (one patch showing all of
// its raster: not nine-sliced, no texture offset), as SpriteComposer::Box reckons them; false
// for other items. Its raster is then made at that size when it is large (TextureCache).
bool DrawnPixels(const DrawItem& item, const ViewMapping& view, int& w, int& h) {
    const SpriteInfo* info = item.info;
    if (!info || (item.sliced && info->sliced())) return false;
    if (item.textureOffset.x != std::floor(item.textureOffset.x) || item.textureOffset.y != std::floor(item.textureOffset.y)) return false;
    Vec2 o;
    const PixelMap m = MapOf(item, view, o);
    if (!m.upright()) return false;
    const float x = m.a * (item.size.x / 2), y = m.d * (item.size.y / 2);
    if (!(std::fabs(x) <= TextureCache::kMaxTextureSide) || !(std::fabs(y) <= TextureCache::kMaxTextureSide)) return false;
    // As the composer rounds the patch's edges, -x and +x each on their own.
    w = std::abs(static_cast<int>(std::lround(x)) - static_cast<int>(std::lround(-x)));
    h = std::abs(static_cast<int>(std::lround(y)) - static_cast<int>(std::lround(-y)));
    return w > 0 && h > 0;
}

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* softwareTarget, std::shared_ptr<RasterDiskCache> disk,
                   std::shared_ptr<SceneAhead> ahead)
    : renderer_(renderer), target_(softwareTarget), textures_(renderer, disk), texts_(renderer, disk), ahead_(std::move(ahead)) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) || (info.name && std::strcmp(info.name, "software") == 0);
    if (!ahead_) ahead_ = std::make_shared<SceneAhead>(disk);
    ahead_->Attach(*this);
}

Renderer::~Renderer() { ahead_->Detach(); }

void Renderer::Draw(Runtime& rt) {
    // A new scene: the rasters and texts of everything it may show are made before its first
    // frame (aside, while the scene before was drawn: see SceneAhead; what that missed is made
    // now), rather than in the middle of play when a hidden object appears. The very first frame
    // of a start is left alone (it is on screen sooner; what it shows may have been made ahead:
    // SceneAhead::BeginFirst); the rest of that scene is made aside.
    if (rt.scenesLoaded() != preparedScene_ && framesDrawn_ > 0) {
        ahead_->HandOver();
        if (preparedScene_ == kNoScene) {
            if (!ahead_->BeginRest()) ahead_->Begin(lists_.BuildScene(rt));
            firstSceneRest_ = true;
        } else {
            firstSceneRest_ = false; // KeepOnly counts from now
            PrepareScene(lists_.BuildScene(rt));
            composeAsideNext_ = true;
        }
        preparedScene_ = rt.scenesLoaded();
    } else if (ahead_->Ready()) {
        ahead_->HandOver(); // nothing when nothing is on its way
    }
    if (smallOnesLater_ && preparedScene_ != kNoScene && ahead_->Ready()) { // the small ones have come
        ahead_->HandOver();
        smallOnesLater_ = false;
        soft_.Clear(); // the large ones' own rasters have come with them
        InvalidateTarget();
    }
    if (firstSceneRest_ && ahead_->Ready()) { // the first scene's rest has come
        ahead_->HandOver();
        firstSceneRest_ = false;
        textures_.CountFromNow();
    }
    Draw(lists_.Build(rt));
}

void Renderer::PrepareScene(const DrawList& everything) {
    SetModes();
    int w = 0, h = 0;
    if (direct_) {
        w = target_->w;
        h = target_->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    if (h <= 0) return;
    Needs(everything, h, needs_, textNeeds_);
    texts_.SetKeepPrepared(true);
    MakeTogether(textures_, needs_, texts_, textNeeds_);
    texts_.SetKeepPrepared(false);
    textures_.KeepOnly(needs_); // the scenes before's rasters go
}

void Renderer::SetModes() {
    composing_ = path_ != DrawPath::Triangles && software_;
    textures_.SetPremultipliedFirst(composing_);
    texts_.SetTexturesWanted(!composing_);
    // A window's surface may have no alpha (XRGB): the same layout, its fourth byte unused.
    direct_ = composing_ && path_ == DrawPath::Automatic && target_ &&
              (target_->format->format == SDL_PIXELFORMAT_ARGB8888 || target_->format->format == SDL_PIXELFORMAT_RGB888) &&
              !SDL_GetRenderTarget(renderer_);
    softwarePath_.SetTarget(direct_ ? target_ : nullptr, direct_);
}

void Renderer::Draw(const DrawList& list) {
    stats_ = {};
    ++framesDrawn_;
    SetModes();
    if (direct_) SDL_RenderFlush(renderer_);
    int w = 0, h = 0;
    TargetSize(renderer_, direct_ ? target_ : nullptr, w, h);
    outputHeight_ = h;
    smallPixels_ = kSmallShare * static_cast<float>(w) * static_cast<float>(h);

    // The view: whole pixels, so that the bars and the background never overlap.
    const Viewport& vp = list.viewport;
    const int x0 = static_cast<int>(std::lround(vp.x));
    const int x1 = static_cast<int>(std::lround(vp.x + vp.width));
    const int top = h - static_cast<int>(std::lround(vp.y + vp.height));
    const int bottom = h - static_cast<int>(std::lround(vp.y));
    const SDL_Rect view{x0, top, x1 - x0, bottom - top};
    view_ = {float(view.x), float(view.y), float(view.w), float(view.h)};
    const SDL_Color bg = ToSdlColor(list.clearColor);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const ViewMapping worldView = ViewMapping::For(list, h, false);
    const ViewMapping uiView = ViewMapping::For(list, h, true);

    PrefetchRasters(list, h);
    // A scene's first frame makes many pictures: the large ones are made at once, aside.
    if (composing_ && (framesDrawn_ == 1 || std::exchange(composeAsideNext_, false))) {
        if (direct_) softwarePath_.pictures().ReserveSnapped(); // a scene's start, not one of its steady frames
        ReserveForScene(list, w, h);
        ComposeAside(list, worldView, uiView);
    }
    if (direct_) softwarePath_.DrawOnTarget(view, bg, w, h, [&] { DrawItems(list, worldView, uiView); });
    else DrawThroughRenderer(view, bg, list, worldView, uiView);

    SDL_RenderSetClipRect(renderer_, nullptr);
    textures_.EndFrame();
    texts_.EndFrame();
    softwarePath_.pictures().EndFrame();
}

// The lists a frame fills, with room for more items than the scene's start shows (its hidden
// pieces coming, a burst at its fullest), so that its steady frames ask the heap for nothing.
void Renderer::ReserveForScene(const DrawList& list, int w, int h) {
    const std::size_t items = 2 * (list.world.size() + list.ui.size()) + 64;
    needs_.reserve(items);
    textNeeds_.reserve(std::max<std::size_t>(textNeeds_.size() * 2, 16));
    softwarePath_.ReserveForScene(w, h, items);
}

void Renderer::DrawThroughRenderer(const SDL_Rect& view, SDL_Color bg, const DrawList& list, const ViewMapping& worldView,
                                   const ViewMapping& uiView) {
    softwarePath_.DrawnElsewhere();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
    SDL_RenderFillRect(renderer_, &view);
    SDL_RenderSetClipRect(renderer_, &view);
    DrawItems(list, worldView, uiView);
}

float Renderer::NeededScale(const DrawItem& item, const ViewMapping& view) {
    const SpriteInfo* info = item.info;
    if (!info || item.color.a <= 0 || info->widthUnits <= 0 || info->heightUnits <= 0) return 0;
    // Pixels per SVG unit the texture needs to look crisp here.
    const Vec2 scale = ItemPixelScale(item, view);
    float needed;
    if (item.sliced) {
        needed = std::max(scale.x, scale.y) / kSpriteUnitsPerWorldUnit; // the corners keep their size
    } else {
        needed = std::max(scale.x * std::fabs(item.size.x) / info->widthUnits, scale.y * std::fabs(item.size.y) / info->heightUnits);
    }
    return needed > 0 ? needed : 0;
}

bool Renderer::TextRequestFor(const DrawItem& item, const ViewMapping& view, TextRequest& request) {
    if (item.text.empty() || item.color.a <= 0) return false;
    const Vec2 scale = ItemPixelScale(item, view);
    if (!(scale.x > 0) || !(scale.y > 0)) return false;
    request.text = item.text;
    // Far beyond any readable size the label is not drawn; below that, sizes stay in int range.
    const float lineHeight = item.fontSize * scale.y, wrapWidth = std::fabs(item.size.x) * scale.x;
    if (!(lineHeight < kMaxTextPixels) || !(wrapWidth < kMaxTextPixels)) return false;
    request.lineHeightPx = static_cast<int>(std::lround(lineHeight));
    request.bold = item.bold;
    request.wrapWidthPx = static_cast<int>(std::floor(wrapWidth));
    request.align = item.align;
    return true;
}

void Renderer::Needs(const DrawList& list, int outputHeight, std::vector<RasterNeed>& sprites, std::vector<TextRequest>& texts) {
    sprites.clear();
    // The requests of the frame before are written over, their texts' buffers kept.
    std::size_t textCount = 0;
    const ViewMapping worldView = ViewMapping::For(list, outputHeight, false);
    const ViewMapping uiView = ViewMapping::For(list, outputHeight, true);
    for (const auto* items : {&list.world, &list.ui}) {
        const ViewMapping& view = items == &list.ui ? uiView : worldView;
        for (const DrawItem& item : *items) {
            if (item.kind == DrawItem::Kind::Sprite) {
                if (const float needed = NeededScale(item, view); needed > 0) {
                    RasterNeed need{item.info, needed, 0, 0, item.shown};
                    if (!DrawnPixels(item, view, need.w, need.h)) need.w = need.h = 0;
                    sprites.push_back(need);
                }
            } else if (item.kind == DrawItem::Kind::Text) {
                if (textCount == texts.size()) texts.emplace_back();
                if (TextRequestFor(item, view, texts[textCount])) ++textCount;
            }
        }
    }
    texts.resize(textCount);
}

void Renderer::Adopt(TextureCache& rasters, TextCache& texts) {
    textures_.Adopt(rasters);
    texts_.Adopt(texts);
}

void Renderer::AdoptSoft(TextureCache& soft) {
    if (smallOnesLater_ && software_ && path_ != DrawPath::Triangles) soft_.Adopt(soft); // composed pictures only
    else soft.Clear();
}

SpriteRaster* Renderer::SoftFor(const RasterNeed& need) {
    if (!smallOnesLater_ || soft_.textureCount() == 0 || textures_.Serves(need) || !soft_.Serves(need)) return nullptr;
    return soft_.Get(*need.sprite, need.scale, need.w, need.h);
}

void Renderer::AdoptScene(TextureCache& rasters, TextCache& texts) {
    textures_.Adopt(rasters);
    texts_.Adopt(texts, true);
}

void Renderer::MakeTogether(TextureCache& rasters, const std::vector<RasterNeed>& sprites, TextCache& texts,
                            const std::vector<TextRequest>& textNeeds) {
    WorkerPool::Task textTask = WorkerPool::Shared().Start([&] { texts.Prepare(textNeeds); });
    rasters.Prefetch(sprites);
    textTask.Wait();
}

void Renderer::PrefetchRasters(const DrawList& list, int outputHeight) {
    Needs(list, outputHeight, needs_, textNeeds_);
    // New texts (a whole screen of them when a scene starts) are rendered beside the rasters.
    if (smallOnesLater_) std::erase_if(needs_, [&](const RasterNeed& n) { return HeldBack(n) || SoftFor(n); });
    if (textNeeds_.size() > 1 && texts_.AnyMissing(textNeeds_)) MakeTogether(textures_, needs_, texts_, textNeeds_);
    else textures_.Prefetch(needs_);
}

void Renderer::DrawSprite(const DrawItem& item, const ViewMapping& view) {
    const SpriteInfo* info = item.info;
    const float needed = NeededScale(item, view);
    if (!(needed > 0)) {
        ++stats_.skipped;
        return;
    }
    int drawnW = 0, drawnH = 0;
    if (!DrawnPixels(item, view, drawnW, drawnH)) drawnW = drawnH = 0;
    if (smallOnesLater_ && HeldBack(RasterNeed{info, needed, drawnW, drawnH})) {
        ++stats_.skipped;
        return;
    }
    // The first frames of a first start may draw a large piece from its soft raster.
    TextureCache* rasters = &textures_;
    uint64_t source = 0;
    SpriteRaster* raster = smallOnesLater_ ? SoftFor(RasterNeed{info, needed, drawnW, drawnH}) : nullptr;
    if (raster) {
        rasters = &soft_;
        source = kSoftSource;
    } else {
        raster = textures_.Get(*info, needed, drawnW, drawnH);
    }
    if (!raster) {
        ++stats_.skipped;
        return;
    }
    const float borders[4] = {info->borderLeft / kSpriteUnitsPerWorldUnit, info->borderTop / kSpriteUnitsPerWorldUnit,
                              info->borderRight / kSpriteUnitsPerWorldUnit, info->borderBottom / kSpriteUnitsPerWorldUnit};
    SpritePatches(item, {info->worldWidth(), info->worldHeight()}, borders, patches_);
    ++stats_.sprites;
    if (composing_) {
        const float wrapX = item.textureOffset.x - std::floor(item.textureOffset.x);
        const float wrapY = item.textureOffset.y - std::floor(item.textureOffset.y);
        PictureKey key{source | raster->id,  0, 0, 0, 0, Quantise(item.size.x, 4096), Quantise(item.size.y, 4096),
                       Quantise(wrapX, 65536), Quantise(wrapY, 65536), 0, item.sliced};
        if (softwarePath_.Draw(key, [&] { return rasters->Premultiplied(*raster); }, patches_, item, view)) return;
    }
    if (SDL_Texture* texture = rasters->Texture(*raster)) DrawTriangles(item, view, texture);
}

bool Renderer::HeldBack(const RasterNeed& need) {
    return DrawnArea(need) < smallPixels_ && !textures_.Serves(need);
}

float Renderer::DrawnArea(const RasterNeed& need) {
    if (need.w > 0 && need.h > 0) return static_cast<float>(need.w) * static_cast<float>(need.h);
    // A stretched panel counts as large; a turned piece as large as its raster.
    if (!need.sprite || need.sprite->sliced()) return std::numeric_limits<float>::infinity();
    return need.sprite->widthUnits * need.scale * need.sprite->heightUnits * need.scale;
}

void Renderer::DrawItems(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView) {
    for (const DrawItem& item : list.world) DrawItemOf(item, worldView);
    for (const DrawItem& item : list.ui) DrawItemOf(item, uiView);
}

void Renderer::DrawItemOf(const DrawItem& item, const ViewMapping& view) {
    switch (item.kind) {
    case DrawItem::Kind::Sprite: DrawSprite(item, view); break;
    case DrawItem::Kind::Text: DrawText(item, view); break;
    case DrawItem::Kind::Rect: DrawRect(item, view); break;
    }
}

void Renderer::DrawRect(const DrawItem& item, const ViewMapping& view) {
    if (item.color.a <= 0 || softwarePath_.pass() == SoftwarePath::Pass::Gather) return;
    const float hw = item.size.x / 2, hh = item.size.y / 2;
    patches_.assign(1, Patch{-hw, -hh, hw, hh, 0, 1, 1, 0});
    ++stats_.rects;
    if (softwarePath_.DrawRect(item, view, view_)) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND); // what untextured triangles blend with
    DrawTriangles(item, view, nullptr);
}

void Renderer::DrawText(const DrawItem& item, const ViewMapping& view) {
    TextRequest& request = textRequest_; // its text's buffer kept from item to item
    if (!TextRequestFor(item, view, request)) return;
    const Vec2 scale = ItemPixelScale(item, view);
    TextTexture t = texts_.Get(request);
    if (!t.premultiplied) {
        ++stats_.skipped;
        return;
    }
    // The text keeps its rendered size; it is placed in the item's rectangle by its alignment
    // and centred vertically, its edges on whole pixels so that it is copied texel for texel.
    const float halfW = std::fabs(item.size.x) * scale.x / 2;
    const float leftPx = std::round(item.align == TextAlign::Left    ? -halfW
                                    : item.align == TextAlign::Right ? halfW - t.width
                                                                     : -t.width / 2.0f);
    const float bottomPx = -std::floor(t.height / 2.0f);
    DrawItem& placed = placedText_; // copied into the buffers of the one before
    placed = item;
    placed.flipX = placed.flipY = false;
    const float left = leftPx / scale.x, bottom = bottomPx / scale.y;
    patches_.assign(1, Patch{left, bottom, left + t.width / scale.x, bottom + t.height / scale.y, 0, 1, 1, 0});
    ++stats_.texts;
    if (composing_) {
        PictureKey key{kTextSource | t.id, 0, 0, 0, 0, static_cast<int32_t>(leftPx), static_cast<int32_t>(bottomPx), 0, 0, 0, false};
        if (softwarePath_.Draw(key, [&]() -> const SDL_Surface* { return t.premultiplied; }, patches_, placed, view)) return;
    }
    if (SDL_Texture* texture = texts_.Texture(t)) DrawTriangles(placed, view, texture);
}

void Renderer::ComposeAside(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView) {
    softwarePath_.ComposeAside([&] { DrawItems(list, worldView, uiView); });
}

void Renderer::DrawTriangles(const DrawItem& item, const ViewMapping& view, SDL_Texture* texture) {
    if (softwarePath_.pass() == SoftwarePath::Pass::Gather) return;
    if (softwarePath_.pass() == SoftwarePath::Pass::Record) {
        softwarePath_.NoteTriangles();
        return;
    }
    batch_.clear();
    AppendPatches(item, patches_, view, batch_);
    // SDL's software renderer cannot take triangles far larger than its target.
    ClipTriangles(batch_, view_);
    if (software_ && texture) SplitLargeTriangles(batch_, kMaxSoftwareTriangleEdge);
    if (batch_.indices.empty()) return;
    SDL_RenderGeometry(renderer_, texture, batch_.vertices.data(), static_cast<int>(batch_.vertices.size()), batch_.indices.data(),
                       static_cast<int>(batch_.indices.size()));
    stats_.triangles += static_cast<int>(batch_.indices.size() / 3);
    if (direct_) {
        // Later pictures are blitted straight onto the surface: the triangles go first.
        SDL_Rect clip;
        SDL_GetClipRect(target_, &clip);
        SDL_RenderFlush(renderer_);
        SDL_SetClipRect(target_, &clip);
    }
}

} // namespace cp::sdl
