#pragma once
// The compositor's pixel arithmetic on ARGB8888 pixels: bilinear sampling of premultiplied
// texels, "over" blending, fades, runs of a picture, premultiplying and back. SSE2 where the CPU
// has it (every x86-64), plain C++ elsewhere (Android's ARM among them); both give the same bits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <SDL_pixels.h>
#include <SDL_rect.h>

struct SDL_Surface;

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define CP_SSE2 1
#include <emmintrin.h>
#else
#define CP_SSE2 0
#endif

namespace cp::sdl {

// An ARGB8888 surface whose pixels are not cleared first (they are about to be overwritten);
// SDL_FreeSurface frees it. `room`: bytes for its pixels when more than w x h x 4 (a surface kept
// for larger pictures later).
SDL_Surface* NewArgbSurface(int w, int h, std::size_t room = 0);

// Tint factors in 256ths, for premultiplied colour: the colour channels carry the alpha too.
struct Tint {
    Uint32 r, g, b, a;
};

inline Uint32 Weight(float f) { return static_cast<Uint32>(f * 256.0f + 0.5f); }

namespace detail {
// Four 8-bit channels spread over 16-bit lanes, so that one multiply weighs all of them.
inline uint64_t Expand(Uint32 p) {
    const uint64_t v = p;
    return (v & 0xffu) | (v & 0xff00u) << 8 | (v & 0xff0000u) << 16 | (v & 0xff000000u) << 24;
}
inline uint64_t Lerp(uint64_t a, uint64_t b, Uint32 f) { // f in 256ths
    return ((a * (256 - f) + b * f + 0x0080008000800080ull) >> 8) & 0x00ff00ff00ff00ffull;
}
} // namespace detail

// Bilinear sample of premultiplied ARGB texels (columns x0, x1 weighed by fx/256, rows y0, y1 by
// fy/256), tinted; premultiplied ARGB out.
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
    using detail::Expand;
    using detail::Lerp;
    const uint64_t v = Lerp(Lerp(Expand(p00), Expand(p01), fx), Lerp(Expand(p10), Expand(p11), fx), fy);
    const Uint32 a = (static_cast<Uint32>(v >> 48) * t.a + 128) >> 8;
    auto channel = [a](Uint32 c, Uint32 f) { return std::min((c * f + 128) >> 8, a); };
    return a << 24 | channel(static_cast<Uint32>(v >> 32) & 255, t.r) << 16 | channel(static_cast<Uint32>(v >> 16) & 255, t.g) << 8 |
           channel(static_cast<Uint32>(v) & 255, t.b);
#endif
}

// "Over" on premultiplied colour, all four channels: d = s + d * (255 - a) / 255, for n pixels.
void BlendOver(const Uint32* src, Uint32* dst, int n);
// The same, the n source pixels faded by f/255 first.
void BlendOverFaded(const Uint32* src, Uint32* dst, int n, Uint32 f);
// Premultiplied colour back to straight colour, n pixels in place (opaque and clear ones unchanged).
void ToStraight(Uint32* row, int n);

// A premultiplied ARGB8888 copy of a straight-alpha ARGB8888 surface; the caller owns it.
SDL_Surface* Premultiplied(const SDL_Surface* straight);
// The same in place.
void PremultiplyInPlace(SDL_Surface* straight);

// The runs of a premultiplied picture, row by row: for each row its number of runs, then
// start, length and kind (opaque or translucent) of each; transparent pixels are in none.
void PictureRuns(const SDL_Surface* picture, std::vector<int>& runs);
// Draws a premultiplied picture over an ARGB8888 surface at (x, y), inside `clip`: transparent
// runs skipped, opaque ones copied, translucent ones blended; the whole picture faded by
// fade/255 first when `fade` is below 255.
void BlitOver(const SDL_Surface* picture, const std::vector<int>& runs, SDL_Surface* target, int x, int y, const SDL_Rect& clip,
              Uint8 fade = 255);
// The same for a picture that lies in a larger buffer (not a surface of its own), its runs
// starting at `runs`.
struct PixelView {
    const void* pixels;
    int w, h, pitch;
};
void BlitOver(const PixelView& picture, const int* runs, SDL_Surface* target, int x, int y, const SDL_Rect& clip, Uint8 fade = 255);
// Blends `colour` (straight alpha) over the pixels of `rect` inside `clip` of an ARGB8888 surface.
void FillOver(SDL_Surface* target, SDL_Rect rect, const SDL_Rect& clip, SDL_Color colour);

} // namespace cp::sdl
