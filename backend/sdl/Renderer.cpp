#include "backend/sdl/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/SceneAhead.h"
#include "backend/sdl/WorkerPool.h"
#include "platform/Runtime.h"
#include "platform/SpriteInfo.h"

namespace cp::sdl {
namespace {

// An item covering more than this many times the target's pixels is drawn as triangles (a
// sprite zoomed far past the view would make a huge picture).
constexpr long long kMaxPictureAreaPerTarget = 4;
// Pictures at least this large, new in a scene's first frame, are made at once on the worker pool.
constexpr long long kComposeAsideFromPixels = 64 * 64;
// SDL's software renderer sums texture coordinates times twice a triangle's area in 32 bits.
constexpr float kMaxSoftwareTriangleEdge = 128;
// A label line this many pixels high is far larger than any screen.
constexpr float kMaxTextPixels = 1 << 16;
// Text sources live in another range of ids than sprite rasters.
constexpr uint64_t kTextSource = 1ull << 63;

// Small turned items: at most this many pixels on each side, turned in steps of this many
// degrees (a 40-pixel item rounded by at most 2.5 degrees moves its tips by under a pixel and a
// half; a child sees a spinning star, not its steps).
constexpr float kSnapMaxPixels = 40;
constexpr float kSnapDegrees = 5;

// Farther than this from the target, in pixels, an item is no picture's business.
constexpr float kMaxPicturePixels = 1 << 20;

// Whether the patches under `map` stay within a picture's size, reckoned in floats so that no
// giant reaches integer pixel arithmetic.
bool FitsPicture(const std::vector<Patch>& patches, const PixelMap& m, Vec2 origin) {
    for (const Patch& p : patches)
        for (float x : {p.x0, p.x1})
            for (float y : {p.y0, p.y1}) {
                const float px = m.a * x + m.b * y, py = m.c * x + m.d * y;
                if (!(std::fabs(px) <= TextureCache::kMaxTextureSide) || !(std::fabs(py) <= TextureCache::kMaxTextureSide))
                    return false;
            }
    return std::isfinite(origin.x) && std::isfinite(origin.y);
}

int32_t Quantise(float v, float steps) { return static_cast<int32_t>(std::lround(std::clamp(v * steps, -2e9f, 2e9f))); }

// Local units of the item to target pixels, relative to its origin pixel `o`.
PixelMap MapOf(const DrawItem& item, const ViewMapping& view, Vec2& o) {
    o = ItemPointToTarget(item, {0, 0}, view);
    const Vec2 ax = ItemPointToTarget(item, {1, 0}, view) - o, ay = ItemPointToTarget(item, {0, 1}, view) - o;
    return PixelMap{ax.x, ay.x, ax.y, ay.y};
}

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

Renderer::Renderer(SDL_Renderer* renderer, SDL_Surface* softwareTarget, std::shared_ptr<RasterDiskCache> disk)
    : renderer_(renderer), target_(softwareTarget), textures_(renderer, disk), texts_(renderer, disk) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) || (info.name && std::strcmp(info.name, "software") == 0);
    ahead_ = std::make_shared<SceneAhead>(*this, disk);
    // Room for a busy frame's lists, so that steady frames do not grow them.
    commands_.reserve(512);
    lastCommands_.reserve(512);
    changed_.reserve(64);
    framePictures_.reserve(64);
    frameRuns_.reserve(1 << 13);
}

Renderer::~Renderer() { ahead_->Detach(); }

void Renderer::Draw(Runtime& rt) {
    // A new scene: the rasters and texts of everything it may show are made before its first
    // frame (aside, while the scene before was drawn: see SceneAhead; what that missed is made
    // now), rather than in the middle of play when a hidden object appears. The very first frame
    // of a start is left alone (it is on screen sooner); the rest of that scene is made aside.
    if (rt.scenesLoaded() != preparedScene_ && framesDrawn_ > 0) {
        ahead_->HandOver();
        if (preparedScene_ == kNoScene) {
            ahead_->Begin(lists_.BuildScene(rt));
        } else {
            PrepareScene(lists_.BuildScene(rt));
            composeAsideNext_ = true;
        }
        preparedScene_ = rt.scenesLoaded();
    } else if (ahead_->Ready()) {
        ahead_->HandOver(); // nothing when nothing is on its way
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
}

void Renderer::Draw(const DrawList& list) {
    stats_ = {};
    ++framesDrawn_;
    SetModes();
    int w = 0, h = 0;
    if (direct_) {
        SDL_RenderFlush(renderer_);
        w = target_->w;
        h = target_->h;
    } else {
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    }
    outputHeight_ = h;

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
    drewEverything_ = true;
    changed_.clear();

    PrefetchRasters(list, h);
    // A scene's first frame makes many pictures: the large ones are made at once, aside.
    if (composing_ && (framesDrawn_ == 1 || std::exchange(composeAsideNext_, false))) {
        if (direct_) pictures_.ReserveSnapped(); // a scene's start, not one of its steady frames
        ComposeAside(list, worldView, uiView);
    }

    if (direct_) {
        // What the frame draws, in order, without drawing it.
        commands_.clear();
        framePixels_.clear();
        frameRuns_.clear();
        framePictures_.clear();
        recording_ = true;
        immediate_ = false;
        clip_ = view;
        DrawItems(list, worldView, uiView);
        recording_ = false;

        const bool sameGround = haveLast_ && target_ == lastTarget_ && w == lastW_ && h == lastH_ && SDL_RectEquals(&view, &lastView_) &&
                                bg.r == lastBackground_.r && bg.g == lastBackground_.g && bg.b == lastBackground_.b;
        const Uint32 background = SDL_MapRGB(target_->format, bg.r, bg.g, bg.b);
        if (!immediate_ && sameGround && FindChanges(view)) {
            drewEverything_ = false;
            for (const SDL_Rect& r : changed_) {
                SDL_SetClipRect(target_, &r);
                SDL_FillRect(target_, &r, background);
                Replay(r);
            }
        } else {
            changed_.clear();
            SDL_SetClipRect(target_, nullptr);
            // Only the bars themselves are filled black: each pixel of the target is written once.
            const Uint32 black = SDL_MapRGB(target_->format, 0, 0, 0);
            const int vx0 = std::clamp(view.x, 0, w), vx1 = std::clamp(view.x + view.w, vx0, w);
            const int vy0 = std::clamp(view.y, 0, h), vy1 = std::clamp(view.y + view.h, vy0, h);
            const SDL_Rect bars[4] = {{0, 0, w, vy0}, {0, vy1, w, h - vy1}, {0, vy0, vx0, vy1 - vy0}, {vx1, vy0, w - vx1, vy1 - vy0}};
            for (const SDL_Rect& bar : bars)
                if (bar.w > 0 && bar.h > 0) SDL_FillRect(target_, &bar, black);
            SDL_FillRect(target_, &view, background);
            SDL_SetClipRect(target_, &view);
            clip_ = view;
            if (!immediate_) {
                Replay(view);
            } else {
                // Some item is drawn as triangles, in its place among the blits: the frame is
                // drawn item by item (its pictures were made by the pass above).
                const int made = stats_.picturesMade;
                stats_ = {};
                stats_.picturesMade = made;
                SDL_RenderSetClipRect(renderer_, &view);
                DrawItems(list, worldView, uiView);
            }
        }
        haveLast_ = !immediate_;
        lastCommands_.swap(commands_);
        lastTarget_ = target_;
        lastW_ = w;
        lastH_ = h;
        lastView_ = view;
        lastBackground_ = bg;
        SDL_SetClipRect(target_, nullptr);
    } else {
        haveLast_ = false;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, 255);
        SDL_RenderFillRect(renderer_, &view);
        SDL_RenderSetClipRect(renderer_, &view);
        DrawItems(list, worldView, uiView);
    }

    SDL_RenderSetClipRect(renderer_, nullptr);
    textures_.EndFrame();
    texts_.EndFrame();
    pictures_.EndFrame();
}

bool Renderer::Command::Same(const Command& o) const {
    if (kind != o.kind || fade != o.fade || !SDL_RectEquals(&box, &o.box)) return false;
    if (kind == Kind::Fill)
        return SDL_RectEquals(&fill, &o.fill) && colour.r == o.colour.r && colour.g == o.colour.g && colour.b == o.colour.b &&
               colour.a == o.colour.a;
    return x == o.x && y == o.y && key == o.key;
}

void Renderer::Record(const Command& c) { commands_.push_back(c); }

const Renderer::FramePicture* Renderer::RecordedScratch(const PictureKey& key) const {
    for (const FramePicture& f : framePictures_)
        if (f.key == key) return &f;
    return nullptr;
}

void Renderer::RecordScratch(const SDL_Surface& scratch, const PictureKey& key, int x, int y, Uint8 fade) {
    Command c;
    c.fade = fade;
    c.x = x;
    c.y = y;
    c.key = key;
    const SDL_Rect at{x, y, scratch.w, scratch.h};
    if (!SDL_IntersectRect(&at, &clip_, &c.box)) return;
    c.frame = static_cast<int>(framePictures_.size());
    framePictures_.push_back({key, framePixels_.size(), frameRuns_.size(), scratch.w, scratch.h, x, y});
    for (int row = 0; row < scratch.h; ++row) {
        const Uint32* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(scratch.pixels) + row * scratch.pitch);
        framePixels_.insert(framePixels_.end(), from, from + scratch.w);
    }
    frameRuns_.insert(frameRuns_.end(), scratchRuns_.begin(), scratchRuns_.end());
    Record(c);
}

void Renderer::Replay(const SDL_Rect& clip) {
    clip_ = clip;
    for (const Command& c : commands_) {
        if (!SDL_HasIntersection(&c.box, &clip)) continue;
        if (c.kind == Command::Kind::Fill) {
            FillOver(target_, c.fill, clip, c.colour);
        } else if (c.frame >= 0) {
            const FramePicture& f = framePictures_[static_cast<std::size_t>(c.frame)];
            BlitOver(PixelView{framePixels_.data() + f.pixels, f.w, f.h, f.w * 4}, frameRuns_.data() + f.runs, target_, c.x, c.y, clip, c.fade);
        } else {
            BlitOver(c.picture->surface, c.picture->runs, target_, c.x, c.y, clip, c.fade);
        }
    }
}

bool Renderer::FindChanges(const SDL_Rect& view) {
    // The two frames' commands are walked side by side; a command of either that has no equal
    // in the other, in the same order, is a change: its pixels are drawn again. (Where all the
    // commands over a pixel are equal and in the same order, the pixel is what it was.)
    constexpr std::size_t kLookAhead = 16;
    const std::vector<Command>& was = lastCommands_;
    const std::vector<Command>& now = commands_;
    std::vector<SDL_Rect>& boxes = changed_;
    boxes.clear();
    std::size_t i = 0, j = 0;
    while (i < was.size() || j < now.size()) {
        if (i < was.size() && j < now.size() && was[i].Same(now[j])) {
            ++i;
            ++j;
            continue;
        }
        std::size_t skipWas = 0, skipNow = 0;
        for (std::size_t k = 1; k <= kLookAhead && j < now.size() && i + k < was.size() && !skipWas; ++k)
            if (was[i + k].Same(now[j])) skipWas = k;
        for (std::size_t k = 1; k <= kLookAhead && i < was.size() && j + k < now.size() && !skipNow; ++k)
            if (was[i].Same(now[j + k])) skipNow = k;
        if (skipWas && (!skipNow || skipWas <= skipNow)) {
            for (std::size_t k = 0; k < skipWas; ++k) boxes.push_back(was[i + k].box);
            i += skipWas;
        } else if (skipNow) {
            for (std::size_t k = 0; k < skipNow; ++k) boxes.push_back(now[j + k].box);
            j += skipNow;
        } else {
            if (i < was.size()) boxes.push_back(was[i++].box);
            if (j < now.size()) boxes.push_back(now[j++].box);
        }
    }
    // Boxes that touch or lie close are drawn as one; many scattered ones as their union.
    constexpr std::size_t kMostRects = 24, kMostBoxesToMerge = 96;
    auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
    for (bool merged = boxes.size() <= kMostBoxesToMerge; merged;) {
        merged = false;
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                SDL_Rect u;
                SDL_UnionRect(&boxes[a], &boxes[b], &u);
                if (SDL_HasIntersection(&boxes[a], &boxes[b]) || area(u) <= (area(boxes[a]) + area(boxes[b])) * 5 / 4 + 64 * 64) {
                    boxes[a] = u;
                    boxes[b] = boxes.back();
                    boxes.pop_back();
                    merged = true;
                    --b;
                }
            }
    }
    if (boxes.size() > kMostRects) {
        SDL_Rect u = boxes[0];
        for (const SDL_Rect& r : boxes) SDL_UnionRect(&u, &r, &u);
        boxes.assign(1, u);
    }
    long long changed = 0;
    for (SDL_Rect& r : boxes) {
        if (!SDL_IntersectRect(&r, &view, &r)) r.w = r.h = 0;
        changed += area(r);
    }
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }), boxes.end());
    // Past about half the view, one pass over everything costs less than many over parts.
    return changed * 2 <= area(view);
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
                    RasterNeed need{item.info, needed, 0, 0};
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
    SpriteRaster* raster = textures_.Get(*info, needed, drawnW, drawnH);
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
        PictureKey key{raster->id,           0, 0, 0, 0, Quantise(item.size.x, 4096), Quantise(item.size.y, 4096),
                       Quantise(wrapX, 65536), Quantise(wrapY, 65536), 0, item.sliced};
        if (DrawComposed(key, textures_.Premultiplied(*raster), item, view)) return;
    }
    if (SDL_Texture* texture = textures_.Texture(*raster)) DrawTriangles(item, view, texture);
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
    if (item.color.a <= 0 || gathering_) return;
    const float hw = item.size.x / 2, hh = item.size.y / 2;
    patches_.assign(1, Patch{-hw, -hh, hw, hh, 0, 1, 1, 0});
    ++stats_.rects;
    if (direct_) {
        // Upright: blended straight onto the surface, each pixel once.
        const Vec2 a = ItemPointToTarget(item, {-hw, -hh}, view), b = ItemPointToTarget(item, {hw, hh}, view);
        const Vec2 c = ItemPointToTarget(item, {-hw, hh}, view);
        if (std::fabs(a.x - c.x) < 1e-3f || std::fabs(a.y - c.y) < 1e-3f) {
            // Kept to the view before rounding, so that no size overflows a pixel coordinate.
            auto px = [](float v, float lo, float hi) { return static_cast<int>(std::lround(std::clamp(v, lo, hi))); };
            const float vx0 = view_.x - 1, vx1 = view_.x + view_.w + 1, vy0 = view_.y - 1, vy1 = view_.y + view_.h + 1;
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
            const int x0 = px(std::min(a.x, b.x), vx0, vx1), x1 = px(std::max(a.x, b.x), vx0, vx1);
            const int y0 = px(std::min(a.y, b.y), vy0, vy1), y1 = px(std::max(a.y, b.y), vy0, vy1);
            const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
            if (recording_) {
                Command c;
                c.kind = Command::Kind::Fill;
                c.fill = rect;
                c.colour = ToSdlColor(item.color);
                if (SDL_IntersectRect(&rect, &clip_, &c.box)) Record(c);
            } else {
                FillOver(target_, rect, clip_, ToSdlColor(item.color));
            }
            return;
        }
    }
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
        if (DrawComposed(key, t.premultiplied, placed, view)) return;
    }
    if (SDL_Texture* texture = texts_.Texture(t)) DrawTriangles(placed, view, texture);
}

bool Renderer::DrawComposed(PictureKey key, const SDL_Surface* source, const DrawItem& item, const ViewMapping& view) {
    Vec2 o;
    PixelMap map = MapOf(item, view, o);
    const SDL_Color colour = ToSdlColor(item.color);
    if (!item.sliced && key.ox == 0 && key.oy == 0 && SnapSmallTurned(map)) {
        const Patch& p = patches_[0];
        key.snapped = true;
        key.w = Quantise(p.x0, 64);
        key.h = Quantise(p.y0, 64);
        key.ox = Quantise(p.x1, 64);
        key.oy = Quantise(p.y1, 64);
        // Composed from the key's own corners, so that equal keys give equal pixels even when
        // the picture is not kept and is made again.
        patches_[0].x0 = key.w / 64.0f;
        patches_[0].y0 = key.h / 64.0f;
        patches_[0].x1 = key.ox / 64.0f;
        patches_[0].y1 = key.oy / 64.0f;
    }
    key.a = Quantise(map.a, 1024);
    key.b = Quantise(map.b, 1024);
    key.c = Quantise(map.c, 1024);
    key.d = Quantise(map.d, 1024);
    key.premultiplied = direct_;
    key.colour = static_cast<uint32_t>(colour.r) << 24 | static_cast<uint32_t>(colour.g) << 16 | static_cast<uint32_t>(colour.b) << 8 | colour.a;
    // A translucent small turned item whose picture was not asked for last frame (a fading
    // particle: a new alpha every frame) shares the picture of its opaque self, faded as it is
    // blitted; asked for again the next frame (it keeps its alpha), it gets its own picture.
    Uint8 fade = 255;
    SDL_Color tint = colour;
    if (key.snapped && direct_ && colour.a < 255 && !pictures_.Contains(key)) {
        pictures_.NoteFaded(key);
        if (!pictures_.FadedLastFrame(key)) {
            std::swap(fade, tint.a);
            key.colour |= 0xffu;
        }
    }
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || std::fabs(o.x) > kMaxPicturePixels || std::fabs(o.y) > kMaxPicturePixels)
        return false; // drawn as triangles, cut to the view
    const int ox = static_cast<int>(std::lround(o.x)), oy = static_cast<int>(std::lround(o.y));

    Picture* picture = pictures_.Use(key);
    if (gathering_ && (picture || key.snapped)) return true; // nothing to make aside
    if (!picture) {
        if (!FitsPicture(patches_, map, o)) return false;
        int bx0, by0, bx1, by1;
        SpriteComposer::Box(patches_, map, bx0, by0, bx1, by1);
        const long long area = static_cast<long long>(bx1 - bx0) * (by1 - by0);
        int tw = 0, th = 0;
        if (direct_) {
            tw = target_->w;
            th = target_->h;
        } else {
            SDL_GetRendererOutputSize(renderer_, &tw, &th);
        }
        if (area > kMaxPictureAreaPerTarget * tw * th || bx1 - bx0 > TextureCache::kMaxTextureSide ||
            by1 - by0 > TextureCache::kMaxTextureSide)
            return false;
        // Wholly outside the target: nothing to make or draw this frame.
        if (ox + bx1 <= 0 || oy + by1 <= 0 || ox + bx0 >= tw || oy + by0 >= th) return true;
        const bool raster = direct_ && RasterIsThePicture(source, map, tint, bx0, by0, bx1, by1);
        if (gathering_) {
            // Made with the frame's other new pictures at once, before it is drawn.
            if (!raster && area >= kComposeAsideFromPixels &&
                std::none_of(aside_.begin(), aside_.end(), [&](const Aside& a) { return a.key == key; }))
                aside_.push_back({key, source, patches_, map, tint});
            return true;
        }
        Picture p;
        if (raster) {
            p.runs = pictures_.TakeRuns();
            // Made at the size it is drawn, upright and untinted: the raster is blitted as it is,
            // shared with the raster cache (each lets go of it on its own).
            p.surface = const_cast<SDL_Surface*>(source);
            ++p.surface->refcount;
            p.dx = bx0;
            p.dy = by0;
            PictureRuns(p.surface, p.runs);
        } else if (const FramePicture* f = direct_ && !recording_ ? RecordedScratch(key) : nullptr) {
            // Drawn item by item after the frame was recorded: the scratch picture made then.
            BlitOver(PixelView{framePixels_.data() + f->pixels, f->w, f->h, f->w * 4}, frameRuns_.data() + f->runs, target_, f->x, f->y,
                     clip_, fade);
            ++stats_.pictures;
            return true;
        } else {
            // Blitted straight onto the target, a picture that no kept surface fits is drawn from
            // the compositor's scratch instead of a new surface, unless it was asked for in the
            // frame before as well (an item that stays) or by another item this frame: so moving
            // items ask the heap for nothing. Small turned items take the surfaces kept for them
            // (PictureCache::ReadyForSnapped), or else the scratch too.
            const int unkept = direct_ ? pictures_.UnkeptFrames(key) : 0;
            const bool mayMake = !direct_ || (!key.snapped && (unkept >= 1 || pictures_.UnkeptThisFrame(key)));
            if (key.snapped && direct_) pictures_.ReadyForSnapped();
            p = MakePicture(composer_, source, patches_, map, tint, direct_, &pictures_.pool(),
                            mayMake ? PictureOut::NewSurface : PictureOut::KeptOrScratch, key.snapped ? PictureCache::kSnappedRoom : 0);
            if (p.scratch) {
                pictures_.NoteUnkept(key, unkept + 1);
                PictureRuns(p.surface, scratchRuns_);
                if (recording_) RecordScratch(*p.surface, key, ox + p.dx, oy + p.dy, fade);
                else BlitOver(p.surface, scratchRuns_, target_, ox + p.dx, oy + p.dy, clip_, fade);
                ++stats_.picturesMade;
                ++stats_.pictures;
                return true;
            }
        }
        picture = &pictures_.Add(key, std::move(p));
        ++stats_.picturesMade;
    }
    if (picture->surface) {
        const int x = ox + picture->dx, y = oy + picture->dy;
        if (recording_) {
            Command c;
            c.fade = fade;
            c.x = x;
            c.y = y;
            c.key = key;
            c.picture = picture;
            const SDL_Rect at{x, y, picture->surface->w, picture->surface->h};
            if (SDL_IntersectRect(&at, &clip_, &c.box)) Record(c);
        } else {
            Blit(*picture, x, y, fade);
        }
    }
    ++stats_.pictures;
    return true;
}

Picture Renderer::MakePicture(SpriteComposer& composer, const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map,
                              SDL_Color tint, bool direct, SurfacePool* pool, PictureOut out, std::size_t roomAtLeast) {
    ComposedPicture made = composer.Compose(source, patches, map, tint, direct, pool, out, roomAtLeast);
    Picture p;
    p.runs = std::move(made.runs);
    p.surface = made.surface;
    p.dx = made.dx;
    p.dy = made.dy;
    p.scratch = made.scratch;
    if (p.scratch) return p; // the caller draws it at once
    if (p.surface) {
        p.bytes = static_cast<std::size_t>(p.surface->w) * p.surface->h * 4;
        SDL_SetSurfaceBlendMode(p.surface, made.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        if (direct) PictureRuns(p.surface, p.runs);
    }
    return p;
}

void Renderer::ComposeAside(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView) {
    gathering_ = true;
    aside_.clear();
    DrawItems(list, worldView, uiView);
    gathering_ = false;
    stats_ = {};
    if (aside_.empty()) return;
    std::vector<Picture> made(aside_.size());
    WorkerPool::Shared().ForEach(aside_.size(), [&](std::size_t i) {
        thread_local SpriteComposer composer; // its scratch pixels stay with the thread
        const Aside& a = aside_[i];
        made[i] = MakePicture(composer, a.source, a.patches, a.map, a.tint, direct_, &pictures_.pool());
    });
    for (std::size_t i = 0; i < aside_.size(); ++i) pictures_.Add(aside_[i].key, std::move(made[i]));
    stats_.picturesMade = static_cast<int>(aside_.size());
    aside_.clear();
}

bool Renderer::RasterIsThePicture(const SDL_Surface* source, const PixelMap& map, SDL_Color tint, int bx0, int by0, int bx1, int by1) const {
    if (!source || patches_.size() != 1 || !map.upright() || !(map.a > 0) || !(map.d < 0)) return false;
    if (tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255) return false;
    const Patch& p = patches_[0];
    return p.u0 == 0 && p.u1 == 1 && p.v0 == 1 && p.v1 == 0 && bx1 - bx0 == source->w && by1 - by0 == source->h;
}

bool Renderer::SnapSmallTurned(PixelMap& map) {
    if (patches_.size() != 1 || map.upright()) return false;
    Patch& p = patches_[0];
    // Only turns and uniform scales, mirrored or not: the y axis square to the x axis.
    const float sx = std::sqrt(map.a * map.a + map.c * map.c), sy = std::sqrt(map.b * map.b + map.d * map.d);
    if (!(sx > 0) || !(sy > 0) || std::fabs(sx - sy) > 1e-3f * sx || std::fabs(map.a * map.b + map.c * map.d) > 1e-3f * sx * sy) return false;
    const float width = (p.x1 - p.x0) * sx, height = (p.y1 - p.y0) * sy;
    if (!(width > 0) || !(height > 0) || width > kSnapMaxPixels || height > kSnapMaxPixels) return false;
    const float q = std::max(1.0f, std::round(height)) / height; // whole pixels high, same shape
    constexpr float kPi = 3.14159265358979f;
    const float turn = std::atan2(map.c, map.a) * 180 / kPi;
    const float snapped = std::round(turn / kSnapDegrees) * kSnapDegrees * kPi / 180;
    const float mirror = map.a * map.d - map.b * map.c < 0 ? -1.0f : 1.0f; // y axis: x axis turned by +-90 degrees
    const float cs = std::cos(snapped), sn = std::sin(snapped);
    map = PixelMap{cs, -mirror * sn, sn, mirror * cs};
    p.x0 *= sx * q;
    p.x1 *= sx * q;
    p.y0 *= sy * q;
    p.y1 *= sy * q;
    return true;
}

void Renderer::Blit(Picture& picture, int x, int y, Uint8 fade) {
    SDL_Rect at{x, y, picture.surface->w, picture.surface->h};
    if (direct_) {
        BlitOver(picture.surface, picture.runs, target_, x, y, clip_, fade);
        return;
    }
    if (!picture.texture) {
        picture.texture = SDL_CreateTextureFromSurface(renderer_, picture.surface);
        if (!picture.texture) return;
        SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
        SDL_GetSurfaceBlendMode(picture.surface, &mode);
        SDL_SetTextureBlendMode(picture.texture, mode);
    }
    SDL_RenderCopy(renderer_, picture.texture, nullptr, &at);
}

void Renderer::DrawTriangles(const DrawItem& item, const ViewMapping& view, SDL_Texture* texture) {
    if (gathering_) return;
    if (recording_) {
        immediate_ = true;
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
