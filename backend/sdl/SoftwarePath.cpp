#include "backend/sdl/SoftwarePath.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/Renderer.h"
#include "backend/sdl/TextureCache.h"
#include "backend/sdl/WorkerPool.h"

namespace cp::sdl {
namespace {

// An item covering more than this many times the target's pixels is drawn as triangles (a
// sprite zoomed far past the view would make a huge picture).
constexpr long long kMaxPictureAreaPerTarget = 4;
// Pictures at least this large, new in a scene's first frame, are made at once on the worker pool.
constexpr long long kComposeAsideFromPixels = 64 * 64;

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


// The runs of a picture that is kept, into a list with just the room they need: counted in this
// thread's list first, then copied into `runs`, which, when it has too little room, is swapped for
// a roomier one the pool keeps (so that a steady frame's new picture asks the heap for nothing).
void KeptPictureRuns(const SDL_Surface* picture, std::vector<int>& runs, SurfacePool& pool) {
    thread_local std::vector<int> counted;
    PictureRuns(picture, counted);
    pool.SwapInRoomyRuns(runs, counted.size());
    // When none has room, a new list with some to spare: an item that grows frame by frame then
    // fits the lists its last pictures leave.
    if (runs.capacity() < counted.size()) runs.reserve(counted.size() + counted.size() / 2);
    runs.assign(counted.begin(), counted.end());
}

} // namespace

int32_t Quantise(float v, float steps) { return static_cast<int32_t>(std::lround(std::clamp(v * steps, -2e9f, 2e9f))); }

PixelMap MapOf(const DrawItem& item, const ViewMapping& view, Vec2& o) {
    o = ItemPointToTarget(item, {0, 0}, view);
    const Vec2 ax = ItemPointToTarget(item, {1, 0}, view) - o, ay = ItemPointToTarget(item, {0, 1}, view) - o;
    return PixelMap{ax.x, ay.x, ax.y, ay.y};
}

bool SoftwarePath::Draw(PictureKey key, Source source, std::vector<Patch>& patches, const DrawItem& item, const ViewMapping& view) {
    Placing at;
    Settle(key, patches, item, view, at);
    if (!std::isfinite(at.o.x) || !std::isfinite(at.o.y) || std::fabs(at.o.x) > kMaxPicturePixels || std::fabs(at.o.y) > kMaxPicturePixels)
        return false; // drawn as triangles, cut to the view
    at.ox = static_cast<int>(std::lround(at.o.x));
    at.oy = static_cast<int>(std::lround(at.o.y));

    Picture* picture = pictures_.Use(key);
    if (pass_ == Pass::Gather && (picture || key.snapped)) return true; // nothing to make aside
    if (!picture) {
        const Outcome made = MakeNew(key, source, patches, at, picture);
        if (made != Outcome::Place) return made == Outcome::Done;
    }
    if (picture->surface) Place(*picture, key, at);
    ++stats_.pictures;
    return true;
}

void SoftwarePath::Settle(PictureKey& key, std::vector<Patch>& patches, const DrawItem& item, const ViewMapping& view, Placing& at) {
    at.map = MapOf(item, view, at.o);
    const SDL_Color colour = ToSdlColor(item.color);
    if (!item.sliced && key.ox == 0 && key.oy == 0 && SnapSmallTurned(patches, at.map)) {
        Patch& p = patches[0];
        key.snapped = true;
        key.w = Quantise(p.x0, 64);
        key.h = Quantise(p.y0, 64);
        key.ox = Quantise(p.x1, 64);
        key.oy = Quantise(p.y1, 64);
        // Composed from the key's own corners, so that equal keys give equal pixels even when
        // the picture is not kept and is made again.
        p.x0 = key.w / 64.0f;
        p.y0 = key.h / 64.0f;
        p.x1 = key.ox / 64.0f;
        p.y1 = key.oy / 64.0f;
    }
    key.a = Quantise(at.map.a, 1024);
    key.b = Quantise(at.map.b, 1024);
    key.c = Quantise(at.map.c, 1024);
    key.d = Quantise(at.map.d, 1024);
    key.premultiplied = direct_;
    key.colour = static_cast<uint32_t>(colour.r) << 24 | static_cast<uint32_t>(colour.g) << 16 | static_cast<uint32_t>(colour.b) << 8 | colour.a;
    // A translucent small turned item whose picture was not asked for last frame (a fading
    // particle: a new alpha every frame) shares the picture of its opaque self, faded as it is
    // blitted; asked for again the next frame (it keeps its alpha), it gets its own picture.
    at.fade = 255;
    at.tint = colour;
    if (key.snapped && direct_ && colour.a < 255 && !pictures_.Contains(key)) {
        pictures_.NoteFaded(key);
        if (!pictures_.FadedLastFrame(key)) {
            std::swap(at.fade, at.tint.a);
            key.colour |= 0xffu;
        }
    }
}

void TargetSize(SDL_Renderer* renderer, const SDL_Surface* direct, int& w, int& h) {
    if (direct) {
        w = direct->w;
        h = direct->h;
    } else {
        SDL_GetRendererOutputSize(renderer, &w, &h);
    }
}

SoftwarePath::Outcome SoftwarePath::MakeNew(const PictureKey& key, Source sourceOf, const std::vector<Patch>& patches, const Placing& at,
                                            Picture*& picture) {
    if (!FitsPicture(patches, at.map, at.o)) return Outcome::Unfit;
    Box box;
    SpriteComposer::Box(patches, at.map, box.x0, box.y0, box.x1, box.y1);
    const long long area = static_cast<long long>(box.x1 - box.x0) * (box.y1 - box.y0);
    int tw = 0, th = 0;
    TargetSize(renderer_, direct_ ? target_ : nullptr, tw, th);
    if (area > kMaxPictureAreaPerTarget * tw * th || box.x1 - box.x0 > TextureCache::kMaxTextureSide ||
        box.y1 - box.y0 > TextureCache::kMaxTextureSide)
        return Outcome::Unfit;
    // Wholly outside the target: nothing to make or draw this frame.
    if (at.ox + box.x1 <= 0 || at.oy + box.y1 <= 0 || at.ox + box.x0 >= tw || at.oy + box.y0 >= th) return Outcome::Done;
    const SDL_Surface* source = sourceOf();
    const bool raster = direct_ && RasterIsThePicture(source, patches, at.map, at.tint, box);
    if (pass_ == Pass::Gather) {
        // Made with the frame's other new pictures at once, before it is drawn.
        if (!raster && area >= kComposeAsideFromPixels &&
            std::none_of(aside_.begin(), aside_.end(), [&](const Aside& a) { return a.key == key; }))
            aside_.push_back({key, source, patches, at.map, at.tint});
        return Outcome::Done;
    }
    Picture p;
    if (raster) {
        p.runs = pictures_.TakeRuns();
        // Made at the size it is drawn, upright and untinted: the raster is blitted as it is,
        // shared with the raster cache (each lets go of it on its own).
        p.surface = const_cast<SDL_Surface*>(source);
        ++p.surface->refcount;
        p.dx = box.x0;
        p.dy = box.y0;
        KeptPictureRuns(p.surface, p.runs, pictures_.pool());
    } else if (direct_ && pass_ == Pass::Draw && diff_.BlitRecorded(key, target_, clip_, at.fade)) {
        // Drawn item by item after the frame was recorded: the scratch picture made then.
        ++stats_.pictures;
        return Outcome::Done;
    } else if (Compose(key, source, patches, at, p) == Outcome::Done) {
        return Outcome::Done;
    }
    picture = &pictures_.Add(key, std::move(p));
    ++stats_.picturesMade;
    return Outcome::Place;
}

SoftwarePath::Outcome SoftwarePath::Compose(const PictureKey& key, const SDL_Surface* source, const std::vector<Patch>& patches,
                                            const Placing& at, Picture& p) {
    // Blitted straight onto the target, a picture that no kept surface fits is drawn from the
    // compositor's scratch instead of a new surface, unless it was asked for in the frame before
    // as well (an item that stays) or by another item this frame: so moving items ask the heap
    // for nothing. Small turned items take the surfaces kept for them
    // (PictureCache::ReadyForSnapped), or else the scratch too.
    const int unkept = direct_ ? pictures_.UnkeptFrames(key) : 0;
    const bool mayMake = !direct_ || (!key.snapped && (unkept >= 1 || pictures_.UnkeptThisFrame(key)));
    if (key.snapped && direct_) pictures_.ReadyForSnapped();
    p = MakePicture(composer_, source, patches, at.map, at.tint, direct_, &pictures_.pool(),
                    mayMake ? PictureOut::NewSurface : PictureOut::KeptOrScratch, key.snapped ? PictureCache::kSnappedRoom : 0);
    if (!p.scratch) return Outcome::Place;
    pictures_.NoteUnkept(key, unkept + 1);
    PictureRuns(p.surface, scratchRuns_);
    if (pass_ == Pass::Record) diff_.RecordScratch(*p.surface, scratchRuns_, key, at.ox + p.dx, at.oy + p.dy, at.fade, clip_);
    else BlitOver(p.surface, scratchRuns_, target_, at.ox + p.dx, at.oy + p.dy, clip_, at.fade);
    ++stats_.picturesMade;
    ++stats_.pictures;
    return Outcome::Done;
}

void SoftwarePath::Place(Picture& picture, const PictureKey& key, const Placing& at) {
    const int x = at.ox + picture.dx, y = at.oy + picture.dy;
    if (pass_ != Pass::Record) {
        Blit(picture, x, y, at.fade);
        return;
    }
    FrameDiff::Command c;
    c.fade = at.fade;
    c.x = x;
    c.y = y;
    c.key = key;
    c.picture = &picture;
    const SDL_Rect box{x, y, picture.surface->w, picture.surface->h};
    if (SDL_IntersectRect(&box, &clip_, &c.box)) diff_.Record(c);
}

Picture SoftwarePath::MakePicture(SpriteComposer& composer, const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map,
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
        if (direct && pool) KeptPictureRuns(p.surface, p.runs, *pool);
        else if (direct) PictureRuns(p.surface, p.runs);
    }
    return p;
}

void SoftwarePath::ComposeAside(FunctionRef<void()> drawItems) {
    pass_ = Pass::Gather;
    aside_.clear();
    drawItems();
    pass_ = Pass::Draw;
    stats_ = {};
    if (aside_.empty()) return;
    std::vector<Picture> made(aside_.size());
    WorkerPool::Shared().ForEach(aside_.size(), [&](std::size_t i) {
        // A composer of the task's own: its scratch (as large as the picture) goes with it, not
        // kept by the worker for the rest of the run.
        SpriteComposer composer;
        const Aside& a = aside_[i];
        made[i] = MakePicture(composer, a.source, a.patches, a.map, a.tint, direct_, &pictures_.pool());
    });
    for (std::size_t i = 0; i < aside_.size(); ++i) pictures_.Add(aside_[i].key, std::move(made[i]));
    stats_.picturesMade = static_cast<int>(aside_.size());
    aside_.clear();
}

bool SoftwarePath::RasterIsThePicture(const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map, SDL_Color tint,
                                      const Box& box) {
    if (!source || patches.size() != 1 || !map.upright() || !(map.a > 0) || !(map.d < 0)) return false;
    if (tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255) return false;
    const Patch& p = patches[0];
    return p.u0 == 0 && p.u1 == 1 && p.v0 == 1 && p.v1 == 0 && box.x1 - box.x0 == source->w && box.y1 - box.y0 == source->h;
}

bool SoftwarePath::SnapSmallTurned(std::vector<Patch>& patches, PixelMap& map) {
    if (patches.size() != 1 || map.upright()) return false;
    Patch& p = patches[0];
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

void SoftwarePath::Blit(Picture& picture, int x, int y, Uint8 fade) {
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

bool SoftwarePath::DrawRect(const DrawItem& item, const ViewMapping& mapping, const SDL_FRect& view) {
    if (!direct_) return false;
    // Upright: blended straight onto the surface, each pixel once.
    const float hw = item.size.x / 2, hh = item.size.y / 2;
    const Vec2 a = ItemPointToTarget(item, {-hw, -hh}, mapping), b = ItemPointToTarget(item, {hw, hh}, mapping);
    const Vec2 c = ItemPointToTarget(item, {-hw, hh}, mapping);
    if (!(std::fabs(a.x - c.x) < 1e-3f || std::fabs(a.y - c.y) < 1e-3f)) return false;
    // Kept to the view before rounding, so that no size overflows a pixel coordinate.
    auto px = [](float v, float lo, float hi) { return static_cast<int>(std::lround(std::clamp(v, lo, hi))); };
    const float vx0 = view.x - 1, vx1 = view.x + view.w + 1, vy0 = view.y - 1, vy1 = view.y + view.h + 1;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return true;
    const int x0 = px(std::min(a.x, b.x), vx0, vx1), x1 = px(std::max(a.x, b.x), vx0, vx1);
    const int y0 = px(std::min(a.y, b.y), vy0, vy1), y1 = px(std::max(a.y, b.y), vy0, vy1);
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    if (pass_ != Pass::Record) {
        FillOver(target_, rect, clip_, ToSdlColor(item.color));
        return true;
    }
    FrameDiff::Command fill;
    fill.kind = FrameDiff::Command::Kind::Fill;
    fill.fill = rect;
    fill.colour = ToSdlColor(item.color);
    if (SDL_IntersectRect(&rect, &clip_, &fill.box)) diff_.Record(fill);
    return true;
}

void SoftwarePath::DrawOnTarget(const SDL_Rect& view, SDL_Color background, int w, int h, FunctionRef<void()> drawItems) {
    // What the frame draws, in order, without drawing it.
    diff_.Begin();
    pass_ = Pass::Record;
    triangles_ = false;
    clip_ = view;
    drawItems();
    pass_ = Pass::Draw;

    const FrameGround ground{target_, w, h, view, background};
    const Uint32 fill = SDL_MapRGB(target_->format, background.r, background.g, background.b);
    if (!triangles_ && diff_.FindChanges(ground)) {
        drewEverything_ = false;
        for (const SDL_Rect& r : diff_.changed()) {
            SDL_SetClipRect(target_, &r);
            SDL_FillRect(target_, &r, fill);
            diff_.Replay(target_, r);
        }
    } else {
        DrawWhole(view, fill, w, h, drawItems);
    }
    diff_.End(ground, !triangles_);
    SDL_SetClipRect(target_, nullptr);
}

void SoftwarePath::DrawWhole(const SDL_Rect& view, Uint32 background, int w, int h, FunctionRef<void()> drawItems) {
    drewEverything_ = true;
    diff_.ClearChanges();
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
    if (!triangles_) {
        diff_.Replay(target_, view);
        return;
    }
    // Some item is drawn as triangles, in its place among the blits: the frame is drawn item by
    // item (its pictures were made by the pass above).
    const int made = stats_.picturesMade;
    stats_ = {};
    stats_.picturesMade = made;
    SDL_RenderSetClipRect(renderer_, &view);
    drawItems();
}

void SoftwarePath::DrawnElsewhere() {
    diff_.Forget();
    diff_.ClearChanges();
    drewEverything_ = true;
}

} // namespace cp::sdl
