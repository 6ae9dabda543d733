/*
 * Draws and converts 32-bit ARGB pixels whose colour is already multiplied by alpha. PictureRuns
 * scans a picture into a flat list of runs, and BlitOver walks that list beside the pixels, clips
 * each run and hands it to a plain copy, BlendOver or BlendOverFaded. The list must therefore come
 * from the same pixels and size that are drawn. Premultiplied and PremultiplyInPlace bring
 * straight colour into this form, and ToStraight takes it back. Where SSE2 is present the row
 * loops take four pixels a step and leave the rest to the plain code.
 */
#include "backend/sdl/PixelKernels.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace cp::sdl {
namespace {

// Straight colour from premultiplied: v[a][c] = round(c * 255 / a), at most 255.
struct StraightTable {
    // With a = 128 and c = 64 the entry is (16320 + 64) / 128 = 128. The cap matters where c
    // exceeds a: 200 at alpha 100 would give 510, which does not fit a byte. Row 0 is all zeros,
    // which avoids a division by zero.
    uint8_t v[256][256];
    StraightTable() {
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned c = 0; c < 256; ++c) v[a][c] = a ? static_cast<uint8_t>(std::min((c * 255 + a / 2) / a, 255u)) : 0;
    }
};
// Filled on the first call; C++ makes the initialisation of a local static wait for one thread, so
// callers may race here.
const StraightTable& Straight() {
    static const StraightTable table;
    return table;
}

// BlitOver asks for the target's pixels this many rows ahead of the row it draws.
constexpr int kPrefetchRowsAhead = 2;

inline void BlendOverPlain(const Uint32* src, Uint32* dst, int n) {
    for (int i = 0; i < n; ++i) {
        // Two channels share one 32-bit word, each with 16 bits of room, so one multiply serves
        // both. With t = c * ia + 128, (t + (t >> 8)) >> 8 is c * ia / 255 rounded: for c = 200
        // and ia = 127, t is 25528, and 25528 + 99 shifted down gives 100 (exactly 99.6).
        const Uint32 sv = src[i], dv = dst[i], ia = 255 - (sv >> 24);
        Uint32 rb = (dv & 0x00ff00ffu) * ia + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        Uint32 ag = ((dv >> 8) & 0x00ff00ffu) * ia + 0x00800080u;
        // Alpha and green belong in the high byte of each half, so the result is masked where it
        // stands instead of shifted down.
        ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
        // Plain addition cannot carry into the next channel as long as each source channel is at
        // most its alpha: the target's share is at most 255 - a. A source in straight colour would
        // break this and spill into the neighbouring channel.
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
    // Adding whole pixels relies on the same no-carry rule as the plain loop.
    return _mm_add_epi32(s, _mm_packus_epi16(lo, hi));
}
#endif

// Premultiplied colour times f/255, all four channels, rounded as BlendOverPlain rounds.
inline Uint32 Fade(Uint32 v, Uint32 f) {
    // f must be 0 to 255, or a product outgrows its 16 bits. Alpha shrinks with the colour, so the
    // result is still premultiplied; f = 255 gives v back unchanged.
    Uint32 rb = (v & 0x00ff00ffu) * f + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    Uint32 ag = ((v >> 8) & 0x00ff00ffu) * f + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// One colour over n pixels.
inline void BlendColourOver(Uint32 colour, Uint32* dst, int n) {
    int i = 0;
#if CP_SSE2
    const __m128i s = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), BlendFour(s, d));
    }
#endif
    // Takes the last one to three pixels, or the whole row without SSE2. The count is 1 because
    // BlendOverPlain steps through its source too, and there is only one colour to read.
    for (; i < n; ++i) BlendOverPlain(&colour, dst + i, 1);
}

} // namespace

SDL_Surface* NewArgbSurface(int w, int h, std::size_t room) {
    // The limit keeps the pitch within an int and the pixels within 2^30 bytes.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
    void* pixels = SDL_malloc(std::max(room, static_cast<std::size_t>(w) * h * 4));
    if (!pixels) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        // Until the flag below is cleared the surface does not own the buffer, so a failure has to
        // free it here.
        SDL_free(pixels);
        return nullptr;
    }
    s->flags &= ~SDL_PREALLOC; // SDL_FreeSurface frees the pixels (with SDL_free)
    return s;
}

void BlendOver(const Uint32* src, Uint32* dst, int n) {
#if CP_SSE2
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        // Unaligned loads, because a run can start at any column.
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), BlendFour(s, d));
    }
    BlendOverPlain(src + i, dst + i, n - i);
#else
    BlendOverPlain(src, dst, n);
#endif
}

void BlendOverFaded(const Uint32* src, Uint32* dst, int n, Uint32 f) {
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
        // The fade comes before the blend because the faded alpha decides how much target shows:
        // an opaque pixel at f = 128 gets alpha 128 and leaves 127/255 of the target.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), BlendFour(_mm_packus_epi16(lo, hi), d));
    }
#endif
    for (; i < n; ++i) {
        const Uint32 faded = Fade(src[i], f);
        BlendOverPlain(&faded, dst + i, 1);
    }
}

void ToStraight(Uint32* row, int n) {
    const StraightTable& table = Straight();
    for (int x = 0; x < n; ++x) {
        const Uint32 v = row[x], a = v >> 24;
        // Opaque colour is the same in both forms. At low alpha the way back is coarse: straight
        // 100 at alpha 2 is stored as 1 and returns as 128.
        if (a == 255 || a == 0) continue;
        const uint8_t* s = table.v[a];
        row[x] = a << 24 | Uint32{s[(v >> 16) & 255]} << 16 | Uint32{s[(v >> 8) & 255]} << 8 | s[v & 255];
    }
}

namespace {
// `in` and `row` may be the same row, since each pixel is read before its own place is written.
// Clear pixels become 0 whatever colour they held.
void PremultiplyRow(const Uint32* in, Uint32* row, int n) {
    for (int x = 0; x < n; ++x) {
        const Uint32 v = in[x], a = v >> 24;
        auto mul = [a](Uint32 c) { const Uint32 t = c * a + 128; return (t + (t >> 8)) >> 8; };
        row[x] = a == 255 ? v : a << 24 | mul((v >> 16) & 255) << 16 | mul((v >> 8) & 255) << 8 | mul(v & 255);
    }
}
} // namespace

SDL_Surface* Premultiplied(const SDL_Surface* straight) {
    SDL_Surface* out = NewArgbSurface(straight->w, straight->h);
    if (!out) return nullptr;
    // Each surface steps by its own pitch, as the source may have padding after its rows.
    for (int y = 0; y < straight->h; ++y)
        PremultiplyRow(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(straight->pixels) + y * straight->pitch),
                       reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch), straight->w);
    return out;
}

// Nothing on the surface records that this was done, and a second pass would darken it again: 100
// at alpha 128 becomes 50, then 25.
void PremultiplyInPlace(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        PremultiplyRow(row, row, s->w);
    }
}

// A row with alphas 0, 255, 255, 128 is written as 2, then 1 2 1, then 3 1 0. A row with nothing
// visible is a single 0.
void PictureRuns(const SDL_Surface* picture, std::vector<int>& runs) {
    runs.clear();
    // Room for rows of a translucent edge, an opaque middle and an edge: the list grows once.
    runs.reserve(static_cast<std::size_t>(picture->h) * 10);
    for (int y = 0; y < picture->h; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(picture->pixels) + y * picture->pitch);
        // The count's place is held as an index, which stays valid when push_back moves the list.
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

void BlitOver(const SDL_Surface* picture, const std::vector<int>& runs, SDL_Surface* target, int x, int y, const SDL_Rect& clip,
              Uint8 fade) {
    BlitOver(PixelView{picture->pixels, picture->w, picture->h, picture->pitch}, runs.data(), target, x, y, clip, fade);
}

void BlitOver(const PixelView& view, const int* runs, SDL_Surface* target, int x, int y, const SDL_Rect& clip, Uint8 fade) {
    const PixelView* picture = &view;
    // The clip is cut to the target here, so the column and row limits below also keep writes
    // inside its pixels.
    const int cx0 = std::max(clip.x, 0), cy0 = std::max(clip.y, 0);
    const int cx1 = std::min(clip.x + clip.w, target->w), cy1 = std::min(clip.y + clip.h, target->h);
    // The first rows, which the look-ahead below never reaches.
    if (x < cx1 && x + picture->w > cx0) {
        const int bytes = (std::min(x + picture->w, cx1) - std::max(x, cx0)) * 4;
        for (int ty = std::max(y, cy0); ty < std::min(y + kPrefetchRowsAhead, cy1); ++ty) {
            const Uint8* first = static_cast<const Uint8*>(target->pixels) + ty * target->pitch + std::max(x, cx0) * 4;
            // The extra 63 bytes reach the last 64-byte step when the row starts in the middle of
            // one.
            for (int b = 0; b < bytes + 63; b += 64) __builtin_prefetch(first + b, 1);
        }
    }
    std::size_t at = 0;
    for (int row = 0; row < picture->h; ++row) {
        const int n = runs[at++];
        const int ty = y + row;
        if (ty < cy0 || ty >= cy1) {
            // A row outside the clip must still step over its three numbers a run, or the next
            // count would be read from the wrong place.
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
            // Clipping is done in picture columns. With x = -5, a clip from 0 and a run at 3 of
            // length 10, s0 becomes 5 and s1 stays 13, so eight pixels land on target columns 0 to
            // 7.
            s0 = std::max(s0, cx0 - x);
            s1 = std::min(s1, cx1 - x);
            if (s0 >= s1) continue;
            // Tested before the kind of run, because a faded opaque run is translucent and must
            // not be copied.
            if (fade != 255) {
                BlendOverFaded(src + s0, dst + x + s0, s1 - s0, fade);
                continue;
            }
            // Blending alpha 255 would leave nothing of the target, so a copy gives the same
            // pixels.
            if (runs[at + 2]) {
                std::memcpy(dst + x + s0, src + s0, static_cast<std::size_t>(s1 - s0) * 4);
                continue;
            }
            BlendOver(src + s0, dst + x + s0, s1 - s0);
        }
    }
}

void FillOver(SDL_Surface* target, SDL_Rect rect, const SDL_Rect& clip, SDL_Color colour) {
    const int x0 = std::max({rect.x, clip.x, 0}), y0 = std::max({rect.y, clip.y, 0});
    const int x1 = std::min({rect.x + rect.w, clip.x + clip.w, target->w}), y1 = std::min({rect.y + rect.h, clip.y + clip.h, target->h});
    // An empty overlap and a fully clear colour both leave the target as it is.
    if (x0 >= x1 || y0 >= y1 || colour.a == 0) return;
    const Uint32 a = colour.a;
    auto mul = [a](Uint32 c) { const Uint32 t = c * a + 128; return (t + (t >> 8)) >> 8; };
    // The colour is multiplied by alpha once, outside the loop: white at alpha 128 becomes 128 in
    // all four channels.
    const Uint32 pixel = a << 24 | mul(colour.r) << 16 | mul(colour.g) << 8 | mul(colour.b);
    for (int y = y0; y < y1; ++y) {
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + y * target->pitch) + x0;
        if (a == 255)
            std::fill(dst, dst + (x1 - x0), pixel);
        else
            BlendColourOver(pixel, dst, x1 - x0);
    }
}

} // namespace cp::sdl
