#include "backend/sdl/SpriteComposer.h"

#include "backend/sdl/SurfacePool.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <vector>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/WorkerPool.h"

namespace cp::sdl {
namespace {

int Round(float v) { return static_cast<int>(std::lround(v)); }

// The texel rectangle a patch shows, and the range its sample points are kept in so that a
// slice never picks up its neighbour's pixels.
struct TexelSpan {
    float s0, s1; // patch edges in texels (s0 at the patch's x0 or y0 edge)
    float lo, hi; // sample positions (texel centres are whole numbers)
    int last;     // last texel index
};

// For t 0.25 to 0.5 of 64 texels the edges are 16 and 32 and samples stay within 16 to 31. A
// mirrored patch has s0 above s1, hence the min and max. A span narrower than a texel collapses to
// lo. The size must be at least 1 for the clamps to be valid.
TexelSpan Span(float t0, float t1, int size) {
    TexelSpan s{t0 * size, t1 * size, 0, 0, size - 1};
    s.lo = std::clamp(std::min(s.s0, s.s1), 0.0f, static_cast<float>(size - 1));
    s.hi = std::clamp(std::max(s.s0, s.s1) - 1, s.lo, static_cast<float>(size - 1));
    return s;
}

// Pictures this large are made in bands of rows on the worker pool (handing out work costs a
// few microseconds, so small ones stay on the caller).
constexpr long long kParallelPixels = 1 << 17;

// Runs f(from, to) over bands of the rows [y0, y1), in parallel when there are many pixels.
template <class F>
void ForRows(int y0, int y1, int rowPixels, const F& f) {
    const long long pixels = static_cast<long long>(y1 - y0) * std::max(rowPixels, 0);
    WorkerPool& pool = WorkerPool::Shared();
    const unsigned most = pool.lanes();
    const unsigned n = pixels < kParallelPixels ? 1 : std::min<unsigned>(most, static_cast<unsigned>(std::min<long long>(y1 - y0, pixels / (kParallelPixels / 4))));
    if (n <= 1) {
        if (y1 > y0) f(y0, y1);
        return;
    }
    // The bands handed over as one pointer, which std::function holds in place (a lambda
    // holding more would be copied to the heap at every call).
    struct Bands {
        int y0, y1, band;
        const F* f;
    };
    const Bands bands{y0, y1, (y1 - y0 + static_cast<int>(n) - 1) / static_cast<int>(n), &f};
    pool.ForEach(n, [b = &bands](std::size_t i) {
        const int from = b->y0 + static_cast<int>(i) * b->band, to = std::min(b->y1, from + b->band);
        if (from < to) (*b->f)(from, to);
    });
}

} // namespace

// The tolerance grows with the scale: with a = 2 and d = -2, b and c may reach 4e-5. A quarter
// turn has a and d near zero, so it fails the test and takes the general path.
bool PixelMap::upright() const {
    const float scale = std::fabs(a) + std::fabs(d);
    return std::fabs(b) <= 1e-5f * scale && std::fabs(c) <= 1e-5f * scale;
}

// Must round as Compose does for both kinds of map, since Compose uses this box to size and index
// its buffer; an edge rounded differently there could write outside it.
void SpriteComposer::Box(const std::vector<Patch>& patches, PixelMap m, int& x0, int& y0, int& x1, int& y1) {
    x0 = y0 = INT32_MAX;
    x1 = y1 = INT32_MIN;
    const bool upright = m.upright();
    for (const Patch& p : patches) {
        if (upright) {
            const int ex0 = Round(m.a * p.x0), ex1 = Round(m.a * p.x1), ey0 = Round(m.d * p.y0), ey1 = Round(m.d * p.y1);
            x0 = std::min({x0, ex0, ex1});
            x1 = std::max({x1, ex0, ex1});
            y0 = std::min({y0, ey0, ey1});
            y1 = std::max({y1, ey0, ey1});
            continue;
        }
        const float xs[2] = {p.x0, p.x1}, ys[2] = {p.y0, p.y1};
        for (float x : xs)
            for (float y : ys) {
                const float px = m.a * x + m.b * y, py = m.c * x + m.d * y;
                x0 = std::min(x0, static_cast<int>(std::floor(px)));
                x1 = std::max(x1, static_cast<int>(std::ceil(px)));
                y0 = std::min(y0, static_cast<int>(std::floor(py)));
                y1 = std::max(y1, static_cast<int>(std::ceil(py)));
            }
    }
    // Without patches the inverted start values remain; they become an empty box, which Compose
    // rejects.
    if (x1 < x0 || y1 < y0) x0 = y0 = x1 = y1 = 0;
}

SpriteComposer::~SpriteComposer() {
    // The surface was made over pixels_, so freeing it leaves those pixels to the vector.
    if (scratchView_) SDL_FreeSurface(scratchView_);
}

namespace {

// The scratch pixels a composition draws into: its box's top-left pixel and width.
struct ScratchBox {
    Uint32* pixels;
    int w, bx0, by0;
};
struct Texels {
    const Uint8* base;
    int pitch, w, h;
};

// One patch of an upright item: whole pixels, its samples reckoned once per column and row.
void DrawUpright(const Texels& src, const Patch& p, const PixelMap& m, const Tint& t, const ScratchBox& out, std::vector<int>& ix,
                 std::vector<float>& fx, std::vector<int>& iy, std::vector<float>& fy) {
    const TexelSpan su = Span(p.u0, p.u1, src.w), sv = Span(p.v0, p.v1, src.h);
    // Whole-pixel edges, shared exactly by neighbouring slices; a patch as wide in pixels
    // as in texels is copied texel for texel.
    const int ex0 = Round(m.a * p.x0), ex1 = Round(m.a * p.x1), ey0 = Round(m.d * p.y0), ey1 = Round(m.d * p.y1);
    if (ex0 == ex1 || ey0 == ey1) return;
    const int cx0 = std::min(ex0, ex1), cx1 = std::max(ex0, ex1), cy0 = std::min(ey0, ey1), cy1 = std::max(ey0, ey1);
    ix.resize(cx1 - cx0);
    fx.resize(cx1 - cx0);
    for (int x = cx0; x < cx1; ++x) {
        const float f = (x + 0.5f - ex0) / static_cast<float>(ex1 - ex0);
        const float s = std::clamp(su.s0 + f * (su.s1 - su.s0) - 0.5f, su.lo, su.hi);
        const int i = static_cast<int>(s);
        ix[x - cx0] = i;
        fx[x - cx0] = Weight(s - i);
    }
    iy.resize(cy1 - cy0);
    fy.resize(cy1 - cy0);
    for (int y = cy0; y < cy1; ++y) {
        const float g = (y + 0.5f - ey0) / static_cast<float>(ey1 - ey0);
        const float s = std::clamp(sv.s0 + g * (sv.s1 - sv.s0) - 0.5f, sv.lo, sv.hi);
        const int i = static_cast<int>(s);
        iy[y - cy0] = i;
        fy[y - cy0] = Weight(s - i);
    }
    ForRows(cy0, cy1, cx1 - cx0, [&](int from, int to) {
        for (int y = from; y < to; ++y) {
            const int ty = iy[y - cy0], ty1 = std::min(ty + 1, sv.last);
            const Uint32 wy = fy[y - cy0];
            Uint32* row = out.pixels + static_cast<std::size_t>(y - out.by0) * out.w + (cx0 - out.bx0);
            for (int x = cx0; x < cx1; ++x) {
                const int tx = ix[x - cx0];
                row[x - cx0] = Sample(src.base, src.pitch, tx, std::min(tx + 1, su.last), fx[x - cx0], ty, ty1, wy, t);
            }
        }
    });
}

// One patch of a turned or skewed item: each pixel centre inside it mapped back to the raster.
void DrawTurned(const Texels& src, const Patch& p, const PixelMap& m, const Tint& t, const ScratchBox& out) {
    const TexelSpan su = Span(p.u0, p.u1, src.w), sv = Span(p.v0, p.v1, src.h);
    const float det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < 1e-12f || p.x1 <= p.x0 || p.y1 <= p.y0) return;
    const float ia = m.d / det, ib = -m.b / det, ic = -m.c / det, id = m.a / det; // pixels to local
    int px0 = INT32_MAX, py0 = INT32_MAX, px1 = INT32_MIN, py1 = INT32_MIN;
    for (float x : {p.x0, p.x1})
        for (float y : {p.y0, p.y1}) {
            const float px = m.a * x + m.b * y, py = m.c * x + m.d * y;
            px0 = std::min(px0, static_cast<int>(std::floor(px)));
            px1 = std::max(px1, static_cast<int>(std::ceil(px)));
            py0 = std::min(py0, static_cast<int>(std::floor(py)));
            py1 = std::max(py1, static_cast<int>(std::ceil(py)));
        }
    const float kx = (su.s1 - su.s0) / (p.x1 - p.x0), ky = (sv.s1 - sv.s0) / (p.y1 - p.y0);
    ForRows(py0, py1, px1 - px0, [&](int rowFrom, int rowTo) {
        for (int y = rowFrom; y < rowTo; ++y) {
            Uint32* row = out.pixels + static_cast<std::size_t>(y - out.by0) * out.w; // row[x - out.bx0] is pixel x
            const float cy = y + 0.5f;
            // The pixel centres of this row inside the patch: local x and y are linear in the
            // pixel's x, each bounds an interval.
            float from = static_cast<float>(px0), to = static_cast<float>(px1);
            auto narrow = [&](float slope, float at0, float lo, float hi) { // value = at0 + slope * cx
                if (std::fabs(slope) < 1e-12f) {
                    if (at0 < lo || at0 >= hi) to = from;
                    return;
                }
                float e0 = (lo - at0) / slope - 0.5f, e1 = (hi - at0) / slope - 0.5f;
                if (e0 > e1) std::swap(e0, e1);
                from = std::max(from, std::floor(e0) - 1);
                to = std::min(to, std::ceil(e1) + 2);
            };
            narrow(ia, ib * cy, p.x0, p.x1);
            narrow(ic, id * cy, p.y0, p.y1);
            const int xs = static_cast<int>(from), xe = static_cast<int>(to);
            float lx = ia * (xs + 0.5f) + ib * cy, ly = ic * (xs + 0.5f) + id * cy;
            for (int x = xs; x < xe; ++x, lx += ia, ly += ic) {
                if (lx < p.x0 || lx >= p.x1 || ly < p.y0 || ly >= p.y1) continue;
                const float s = std::clamp(su.s0 + (lx - p.x0) * kx - 0.5f, su.lo, su.hi);
                const float r = std::clamp(sv.s0 + (ly - p.y0) * ky - 0.5f, sv.lo, sv.hi);
                const int tx = static_cast<int>(s), ty = static_cast<int>(r);
                row[x - out.bx0] = Sample(src.base, src.pitch, tx, std::min(tx + 1, su.last), Weight(s - tx), ty, std::min(ty + 1, sv.last), Weight(r - ty), t);
            }
        }
    });
}

} // namespace

ComposedPicture SpriteComposer::Compose(const SDL_Surface* source, const std::vector<Patch>& patches, PixelMap m, SDL_Color tint,
                                        bool premultiplied, SurfacePool* pool, PictureOut to, std::size_t roomAtLeast) {
    if (!source || source->format->format != SDL_PIXELFORMAT_ARGB8888 || source->w <= 0 || source->h <= 0) return {};
    int bx0, by0, bx1, by1;
    Box(patches, m, bx0, by0, bx1, by1);
    const int w = bx1 - bx0, h = by1 - by0;
    if (w <= 0 || h <= 0) return {};
    const std::size_t area = static_cast<std::size_t>(w) * h;
    if (area > pixels_.capacity()) pixels_.reserve(std::max(area, pixels_.capacity() + pixels_.capacity() / 2));
    pixels_.assign(area, 0);
    const float ta = tint.a / 255.0f;
    const Tint t{Weight(tint.r / 255.0f * ta), Weight(tint.g / 255.0f * ta), Weight(tint.b / 255.0f * ta), Weight(ta)};
    const Texels src{static_cast<const Uint8*>(source->pixels), source->pitch, source->w, source->h};
    const ScratchBox out{pixels_.data(), w, bx0, by0};
    const bool upright = m.upright();
    for (const Patch& p : patches) {
        if (upright) DrawUpright(src, p, m, t, out, ix_, fx_, iy_, fy_);
        else DrawTurned(src, p, m, t, out);
    }
    // Trim the transparent margin (a turned sprite's corners, an SVG's empty border).
    Trimmed trimmed;
    if (!Trim(w, h, trimmed)) return {};
    if (!premultiplied && !trimmed.opaque) {
        ForRows(trimmed.y0, trimmed.y1 + 1, trimmed.x1 - trimmed.x0 + 1, [&](int from, int to) {
            for (int y = from; y < to; ++y)
                ToStraight(pixels_.data() + static_cast<std::size_t>(y) * w + trimmed.x0, trimmed.x1 - trimmed.x0 + 1);
        });
    }
    return Output(trimmed, w, bx0, by0, pool, to, roomAtLeast);
}

void SpriteComposer::Reserve(int side, std::size_t pixels) {
    pixels_.reserve(pixels);
    const auto n = static_cast<std::size_t>(std::max(side, 0));
    for (auto* v : {&ix_, &iy_, &rowFirst_, &rowLast_}) v->reserve(n);
    for (auto* v : {&fx_, &fy_}) v->reserve(n);
}

bool SpriteComposer::Trim(int w, int h, Trimmed& t) {
    rowFirst_.resize(h);
    rowLast_.resize(h);
    std::atomic<bool> allOpaque{true};
    ForRows(0, h, w, [&](int from, int to) {
        bool opaqueRows = true;
        for (int y = from; y < to; ++y) {
            const Uint32* row = pixels_.data() + static_cast<std::size_t>(y) * w;
            int first = -1, last = -1;
            for (int x = 0; x < w; ++x) {
                const Uint32 a = row[x] >> 24;
                if (a != 255) opaqueRows = false;
                if (a) {
                    if (first < 0) first = x;
                    last = x;
                }
            }
            rowFirst_[y] = first;
            rowLast_[y] = last;
        }
        if (!opaqueRows) allOpaque = false;
    });
    t.opaque = allOpaque;
    int tx0 = w, ty0 = h, tx1 = -1, ty1 = -1;
    for (int y = 0; y < h; ++y) {
        if (rowFirst_[y] < 0) continue;
        tx0 = std::min(tx0, rowFirst_[y]);
        tx1 = std::max(tx1, rowLast_[y]);
        ty0 = std::min(ty0, y);
        ty1 = y;
    }
    t.x0 = tx0;
    t.y0 = ty0;
    t.x1 = tx1;
    t.y1 = ty1;
    return tx1 >= 0;
}

ComposedPicture SpriteComposer::Output(const Trimmed& t, int w, int bx0, int by0, SurfacePool* pool, PictureOut to, std::size_t roomAtLeast) {
    const int tx0 = t.x0, ty0 = t.y0, ow = t.x1 - t.x0 + 1, oh = t.y1 - t.y0 + 1;
    ComposedPicture made;
    made.dx = bx0 + tx0;
    made.dy = by0 + ty0;
    made.opaque = t.opaque;
    if (pool) {
        SurfacePool::Taken taken = pool->Take(ow, oh, to == PictureOut::NewSurface, roomAtLeast);
        made.surface = taken.surface;
        made.runs = std::move(taken.runs);
    } else {
        made.surface = NewArgbSurface(ow, oh);
    }
    if (!made.surface && to == PictureOut::KeptOrScratch) {
        // No kept surface fits: the trimmed picture is shown where it was composed.
        if (!scratchView_) scratchView_ = SDL_CreateRGBSurfaceWithFormatFrom(pixels_.data(), 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888);
        if (!scratchView_) return {};
        scratchView_->pixels = pixels_.data() + static_cast<std::size_t>(ty0) * w + tx0;
        scratchView_->w = ow;
        scratchView_->h = oh;
        scratchView_->pitch = w * 4;
        SDL_SetClipRect(scratchView_, nullptr);
        made.surface = scratchView_;
        made.scratch = true;
        return made;
    }
    SDL_Surface* out = made.surface;
    if (!out) return {};
    ForRows(0, oh, ow, [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::memcpy(static_cast<Uint8*>(out->pixels) + y * out->pitch, pixels_.data() + static_cast<std::size_t>(y + ty0) * w + tx0,
                        static_cast<std::size_t>(ow) * 4);
    });
    return made;
}

} // namespace cp::sdl
