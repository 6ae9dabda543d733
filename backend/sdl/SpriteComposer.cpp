#include "backend/sdl/SpriteComposer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// x86-64 always has SSE2; other processors (Android's ARM among them) take the plain loop.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define CP_SSE2 1
#include <emmintrin.h>
#else
#define CP_SSE2 0
#endif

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

TexelSpan Span(float t0, float t1, int size) {
    TexelSpan s{t0 * size, t1 * size, 0, 0, size - 1};
    s.lo = std::clamp(std::min(s.s0, s.s1), 0.0f, static_cast<float>(size - 1));
    s.hi = std::clamp(std::max(s.s0, s.s1) - 1, s.lo, static_cast<float>(size - 1));
    return s;
}

// Tint factors in 256ths, for premultiplied colour: the colour channels carry the alpha too.
struct Tint {
    Uint32 r, g, b, a;
};

// Four 8-bit channels spread over 16-bit lanes, so that one multiply weighs all of them.
inline uint64_t Expand(Uint32 p) {
    const uint64_t v = p;
    return (v & 0xffu) | (v & 0xff00u) << 8 | (v & 0xff0000u) << 16 | (v & 0xff000000u) << 24;
}
inline uint64_t Lerp(uint64_t a, uint64_t b, Uint32 f) { // f in 256ths
    return ((a * (256 - f) + b * f + 0x0080008000800080ull) >> 8) & 0x00ff00ff00ff00ffull;
}
inline Uint32 Weight(float f) { return static_cast<Uint32>(f * 256.0f + 0.5f); }

// Bilinear sample of premultiplied ARGB texels, tinted; premultiplied ARGB out.
inline Uint32 Sample(const Uint8* base, int pitch, int x0, int x1, Uint32 fx, int y0, int y1, Uint32 fy, const Tint& t) {
    const Uint32* r0 = reinterpret_cast<const Uint32*>(base + y0 * pitch);
    const Uint32* r1 = reinterpret_cast<const Uint32*>(base + y1 * pitch);
    const Uint32 p00 = r0[x0], p01 = r0[x1], p10 = r1[x0], p11 = r1[x1];
    if ((p00 | p01 | p10 | p11) == 0) return 0;
#if CP_SSE2
    // The same sums in 16-bit lanes (a * (256 - f) + b * f + 128 is at most 65408): both rows
    // across at once, then down, then the tint.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    const __m128i left = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p00)), _mm_cvtsi32_si128(static_cast<int>(p10))), zero);
    const __m128i right = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p01)), _mm_cvtsi32_si128(static_cast<int>(p11))), zero);
    const __m128i across = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(left, _mm_set1_epi16(static_cast<short>(256 - fx))),
                                                                      _mm_mullo_epi16(right, _mm_set1_epi16(static_cast<short>(fx)))), half), 8);
    const __m128i down = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(across, _mm_set1_epi16(static_cast<short>(256 - fy))),
                                                                    _mm_mullo_epi16(_mm_srli_si128(across, 8), _mm_set1_epi16(static_cast<short>(fy)))), half), 8);
    const __m128i factors = _mm_setr_epi16(static_cast<short>(t.b), static_cast<short>(t.g), static_cast<short>(t.r), static_cast<short>(t.a), 0, 0, 0, 0);
    const __m128i tinted = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(down, factors), half), 8);
    const __m128i capped = _mm_min_epi16(tinted, _mm_shufflelo_epi16(tinted, _MM_SHUFFLE(3, 3, 3, 3))); // colour at most alpha
    return static_cast<Uint32>(_mm_cvtsi128_si32(_mm_packus_epi16(capped, capped)));
#else
    const uint64_t v = Lerp(Lerp(Expand(p00), Expand(p01), fx), Lerp(Expand(p10), Expand(p11), fx), fy);
    const Uint32 a = (static_cast<Uint32>(v >> 48) * t.a + 128) >> 8;
    auto channel = [a](Uint32 c, Uint32 f) { return std::min((c * f + 128) >> 8, a); };
    return a << 24 | channel(static_cast<Uint32>(v >> 32) & 255, t.r) << 16 | channel(static_cast<Uint32>(v >> 16) & 255, t.g) << 8 |
           channel(static_cast<Uint32>(v) & 255, t.b);
#endif
}

// Straight colour from premultiplied: kStraight[a][c] = round(c * 255 / a), at most 255.
struct StraightTable {
    uint8_t v[256][256];
    StraightTable() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) v[a][c] = a ? static_cast<uint8_t>(std::min((c * 255 + a / 2) / a, 255u)) : 0;
    }
};
const StraightTable& Straight() {
    static const StraightTable table;
    return table;
}

// BlitOver asks for the target's pixels this many rows ahead of the row it draws.
constexpr int kPrefetchRowsAhead = 2;

// Pictures this large are made by several threads, each a band of rows (thread start-up costs
// tens of microseconds, so small ones stay on one).
constexpr long long kParallelPixels = 1 << 17;
constexpr unsigned kMaxThreads = 8;

// Runs f(from, to) over bands of the rows [y0, y1), in parallel when there are many pixels.
template <class F>
void ForRows(int y0, int y1, int rowPixels, const F& f) {
    const long long pixels = static_cast<long long>(y1 - y0) * std::max(rowPixels, 0);
    static const unsigned hw = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
    const unsigned n = pixels < kParallelPixels ? 1 : std::min<unsigned>(hw, static_cast<unsigned>(std::min<long long>(y1 - y0, pixels / (kParallelPixels / 4))));
    if (n <= 1) {
        if (y1 > y0) f(y0, y1);
        return;
    }
    const int band = (y1 - y0 + static_cast<int>(n) - 1) / static_cast<int>(n);
    std::vector<std::thread> threads;
    threads.reserve(n - 1);
    for (unsigned i = 1; i < n; ++i) {
        const int from = y0 + static_cast<int>(i) * band, to = std::min(y1, from + band);
        if (from < to) threads.emplace_back([&f, from, to] { f(from, to); });
    }
    f(y0, std::min(y1, y0 + band));
    for (auto& t : threads) t.join();
}

// "Over" on premultiplied colour, all four channels: d = s + d * (255 - a) / 255, for n pixels.
inline void BlendOverPlain(const Uint32* src, Uint32* dst, int n) {
    for (int i = 0; i < n; ++i) {
        const Uint32 sv = src[i], dv = dst[i], ia = 255 - (sv >> 24);
        Uint32 rb = (dv & 0x00ff00ffu) * ia + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        Uint32 ag = ((dv >> 8) & 0x00ff00ffu) * ia + 0x00800080u;
        ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
        dst[i] = sv + rb + ag;
    }
}

#if CP_SSE2
// The same arithmetic four pixels at a time, each channel in a 16-bit lane (c * ia + 128 is at
// most 65153, and adding its high byte stays below 65536): the same bits as the plain loop.
inline __m128i BlendFour(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    __m128i ia = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));   // each pixel's factor in both its 16-bit halves
    const __m128i ia01 = _mm_unpacklo_epi32(ia, ia); // pixels 0 and 1, four lanes each
    const __m128i ia23 = _mm_unpackhi_epi32(ia, ia);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia01), half);
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia23), half);
    lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
    return _mm_add_epi32(s, _mm_packus_epi16(lo, hi));
}
#endif

// Premultiplied colour times f/255, all four channels, rounded as BlendOverPlain rounds.
inline Uint32 Fade(Uint32 v, Uint32 f) {
    Uint32 rb = (v & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    Uint32 ag = ((v >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// The same, n pixels of the picture faded by f/255 first.
inline void BlendOverFaded(const Uint32* src, Uint32* dst, int n, Uint32 f) {
    int i = 0;
#if CP_SSE2
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), factor = _mm_set1_epi16(static_cast<short>(f));
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), factor), half);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), factor), half);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), BlendFour(_mm_packus_epi16(lo, hi), d));
    }
#endif
    for (; i < n; ++i) {
        const Uint32 faded = Fade(src[i], f);
        BlendOverPlain(&faded, dst + i, 1);
    }
}

inline void BlendOver(const Uint32* src, Uint32* dst, int n) {
#if CP_SSE2
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), BlendFour(s, d));
    }
    BlendOverPlain(src + i, dst + i, n - i);
#else
    BlendOverPlain(src, dst, n);
#endif
}

} // namespace

SDL_Surface* NewArgbSurface(int w, int h) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    void* pixels = SDL_malloc(static_cast<std::size_t>(w) * h * 4);
    if (!pixels) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~SDL_PREALLOC; // SDL_FreeSurface frees the pixels (with SDL_free)
    return s;
}

bool PixelMap::upright() const {
    const float scale = std::fabs(a) + std::fabs(d);
    return std::fabs(b) <= 1e-5f * scale && std::fabs(c) <= 1e-5f * scale;
}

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
    if (x1 < x0 || y1 < y0) x0 = y0 = x1 = y1 = 0;
}

ComposedPicture SpriteComposer::Compose(const SDL_Surface* source, const std::vector<Patch>& patches, PixelMap m, SDL_Color tint,
                                        bool premultiplied) {
    if (!source || source->format->format != SDL_PIXELFORMAT_ARGB8888 || source->w <= 0 || source->h <= 0) return {};
    int bx0, by0, bx1, by1;
    Box(patches, m, bx0, by0, bx1, by1);
    const int w = bx1 - bx0, h = by1 - by0;
    if (w <= 0 || h <= 0) return {};
    pixels_.assign(static_cast<std::size_t>(w) * h, 0);
    const float ta = tint.a / 255.0f;
    const Tint t{Weight(tint.r / 255.0f * ta), Weight(tint.g / 255.0f * ta), Weight(tint.b / 255.0f * ta), Weight(ta)};
    const Uint8* base = static_cast<const Uint8*>(source->pixels);
    const int pitch = source->pitch;
    const bool upright = m.upright();

    for (const Patch& p : patches) {
        const TexelSpan su = Span(p.u0, p.u1, source->w), sv = Span(p.v0, p.v1, source->h);
        if (upright) {
            // Whole-pixel edges, shared exactly by neighbouring slices; a patch as wide in pixels
            // as in texels is copied texel for texel.
            const int ex0 = Round(m.a * p.x0), ex1 = Round(m.a * p.x1), ey0 = Round(m.d * p.y0), ey1 = Round(m.d * p.y1);
            if (ex0 == ex1 || ey0 == ey1) continue;
            const int cx0 = std::min(ex0, ex1), cx1 = std::max(ex0, ex1), cy0 = std::min(ey0, ey1), cy1 = std::max(ey0, ey1);
            ix_.resize(cx1 - cx0);
            fx_.resize(cx1 - cx0);
            for (int x = cx0; x < cx1; ++x) {
                const float f = (x + 0.5f - ex0) / static_cast<float>(ex1 - ex0);
                const float s = std::clamp(su.s0 + f * (su.s1 - su.s0) - 0.5f, su.lo, su.hi);
                const int i = static_cast<int>(s);
                ix_[x - cx0] = i;
                fx_[x - cx0] = Weight(s - i);
            }
            iy_.resize(cy1 - cy0);
            fy_.resize(cy1 - cy0);
            for (int y = cy0; y < cy1; ++y) {
                const float g = (y + 0.5f - ey0) / static_cast<float>(ey1 - ey0);
                const float s = std::clamp(sv.s0 + g * (sv.s1 - sv.s0) - 0.5f, sv.lo, sv.hi);
                const int i = static_cast<int>(s);
                iy_[y - cy0] = i;
                fy_[y - cy0] = Weight(s - i);
            }
            ForRows(cy0, cy1, cx1 - cx0, [&](int from, int to) {
                for (int y = from; y < to; ++y) {
                    const int ty = iy_[y - cy0], ty1 = std::min(ty + 1, sv.last);
                    const Uint32 fy = fy_[y - cy0];
                    Uint32* row = pixels_.data() + static_cast<std::size_t>(y - by0) * w + (cx0 - bx0);
                    for (int x = cx0; x < cx1; ++x) {
                        const int tx = ix_[x - cx0];
                        row[x - cx0] = Sample(base, pitch, tx, std::min(tx + 1, su.last), fx_[x - cx0], ty, ty1, fy, t);
                    }
                }
            });
            continue;
        }
        const float det = m.a * m.d - m.b * m.c;
        if (std::fabs(det) < 1e-12f || p.x1 <= p.x0 || p.y1 <= p.y0) continue;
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
                Uint32* row = pixels_.data() + static_cast<std::size_t>(y - by0) * w; // row[x - bx0] is pixel x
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
                    row[x - bx0] = Sample(base, pitch, tx, std::min(tx + 1, su.last), Weight(s - tx), ty, std::min(ty + 1, sv.last), Weight(r - ty), t);
                }
            }
        });
    }

    // Trim the transparent margin (a turned sprite's corners, an SVG's empty border).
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
    const bool opaque = allOpaque;
    int tx0 = w, ty0 = h, tx1 = -1, ty1 = -1;
    for (int y = 0; y < h; ++y) {
        if (rowFirst_[y] < 0) continue;
        tx0 = std::min(tx0, rowFirst_[y]);
        tx1 = std::max(tx1, rowLast_[y]);
        ty0 = std::min(ty0, y);
        ty1 = y;
    }
    if (tx1 < 0) return {};
    if (!premultiplied && !opaque) {
        const StraightTable& table = Straight();
        ForRows(ty0, ty1 + 1, tx1 - tx0 + 1, [&](int from, int to) {
            for (int y = from; y < to; ++y) {
                Uint32* row = pixels_.data() + static_cast<std::size_t>(y) * w;
                for (int x = tx0; x <= tx1; ++x) {
                    const Uint32 v = row[x], a = v >> 24;
                    if (a == 255 || a == 0) continue;
                    const uint8_t* s = table.v[a];
                    row[x] = a << 24 | Uint32{s[(v >> 16) & 255]} << 16 | Uint32{s[(v >> 8) & 255]} << 8 | s[v & 255];
                }
            }
        });
    }
    const int ow = tx1 - tx0 + 1, oh = ty1 - ty0 + 1;
    SDL_Surface* out = NewArgbSurface(ow, oh);
    if (!out) return {};
    ForRows(0, oh, ow, [&](int from, int to) {
        for (int y = from; y < to; ++y)
            std::memcpy(static_cast<Uint8*>(out->pixels) + y * out->pitch, pixels_.data() + static_cast<std::size_t>(y + ty0) * w + tx0,
                        static_cast<std::size_t>(ow) * 4);
    });
    return {out, bx0 + tx0, by0 + ty0, opaque};
}

SDL_Surface* SpriteComposer::Premultiplied(const SDL_Surface* straight) {
    SDL_Surface* out = NewArgbSurface(straight->w, straight->h);
    if (!out) return nullptr;
    for (int y = 0; y < straight->h; ++y) {
        const Uint32* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(straight->pixels) + y * straight->pitch);
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
        for (int x = 0; x < straight->w; ++x) {
            const Uint32 v = in[x], a = v >> 24;
            auto mul = [a](Uint32 c) { const Uint32 t = c * a + 128; return (t + (t >> 8)) >> 8; };
            row[x] = a == 255 ? v : a << 24 | mul((v >> 16) & 255) << 16 | mul((v >> 8) & 255) << 8 | mul(v & 255);
        }
    }
    return out;
}

void SpriteComposer::Runs(const SDL_Surface* picture, std::vector<int>& runs) {
    runs.clear();
    for (int y = 0; y < picture->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        const std::size_t countAt = runs.size();
        runs.push_back(0);
        for (int x = 0; x < picture->w;) {
            const Uint32 a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            const bool opaque = a == 255;
            int end = x + 1;
            while (end < picture->w && (row[end] >> 24) != 0 && ((row[end] >> 24) == 255) == opaque) ++end;
            runs.push_back(x);
            runs.push_back(end - x);
            runs.push_back(opaque ? 1 : 0);
            ++runs[countAt];
            x = end;
        }
    }
}

void SpriteComposer::BlitOver(const SDL_Surface* picture, const std::vector<int>& runs, SDL_Surface* target, int x, int y,
                              const SDL_Rect& clip, Uint8 fade) {
    const int cx0 = std::max(clip.x, 0), cy0 = std::max(clip.y, 0);
    const int cx1 = std::min(clip.x + clip.w, target->w), cy1 = std::min(clip.y + clip.h, target->h);
    // The first rows, which the look-ahead below never reaches.
    if (x < cx1 && x + picture->w > cx0) {
        const int bytes = (std::min(x + picture->w, cx1) - std::max(x, cx0)) * 4;
        for (int ty = std::max(y, cy0); ty < std::min(y + kPrefetchRowsAhead, cy1); ++ty) {
            const Uint8* first = static_cast<const Uint8*>(target->pixels) + ty * target->pitch + std::max(x, cx0) * 4;
            for (int b = 0; b < bytes + 63; b += 64) __builtin_prefetch(first + b, 1);
        }
    }
    std::size_t at = 0;
    for (int row = 0; row < picture->h; ++row) {
        const int n = runs[at++];
        const int ty = y + row;
        if (ty < cy0 || ty >= cy1) {
            at += static_cast<std::size_t>(n) * 3;
            continue;
        }
        const Uint32* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + row * picture->pitch);
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + ty * target->pitch);
        // The target's rows are far apart: ask for the next few rows' pixels ahead of time.
        if (ty + kPrefetchRowsAhead < cy1) {
            const Uint8* ahead = static_cast<const Uint8*>(target->pixels) + (ty + kPrefetchRowsAhead) * target->pitch + std::max(x, cx0) * 4;
            const int bytes = std::min(picture->w, cx1 - std::max(x, cx0)) * 4;
            for (int b = 0; b < bytes + 63; b += 64) __builtin_prefetch(ahead + b, 1);
        }
        for (int r = 0; r < n; ++r, at += 3) {
            int s0 = runs[at], s1 = s0 + runs[at + 1];
            s0 = std::max(s0, cx0 - x);
            s1 = std::min(s1, cx1 - x);
            if (s0 >= s1) continue;
            if (fade != 255) {
                BlendOverFaded(src + s0, dst + x + s0, s1 - s0, fade);
                continue;
            }
            if (runs[at + 2]) {
                std::memcpy(dst + x + s0, src + s0, static_cast<std::size_t>(s1 - s0) * 4);
                continue;
            }
            BlendOver(src + s0, dst + x + s0, s1 - s0);
        }
    }
}

void SpriteComposer::FillOver(SDL_Surface* target, SDL_Rect rect, const SDL_Rect& clip, SDL_Color colour) {
    const int x0 = std::max({rect.x, clip.x, 0}), y0 = std::max({rect.y, clip.y, 0});
    const int x1 = std::min({rect.x + rect.w, clip.x + clip.w, target->w}), y1 = std::min({rect.y + rect.h, clip.y + clip.h, target->h});
    if (x0 >= x1 || y0 >= y1 || colour.a == 0) return;
    const Uint32 a = colour.a;
    auto mul = [a](Uint32 c) { const Uint32 t = c * a + 128; return (t + (t >> 8)) >> 8; };
    const Uint32 pixel = a << 24 | mul(colour.r) << 16 | mul(colour.g) << 8 | mul(colour.b);
    const std::vector<Uint32> row(static_cast<std::size_t>(x1 - x0), pixel);
    for (int y = y0; y < y1; ++y) {
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) + x0;
        if (a == 255)
            std::memcpy(dst, row.data(), row.size() * 4);
        else
            BlendOver(row.data(), dst, x1 - x0);
    }
}

} // namespace cp::sdl
