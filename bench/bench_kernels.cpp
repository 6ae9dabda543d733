// The compositor's kernels beside pixman's (SSE2 / NEON) on the same pixels: a translucent
// picture blitted over a window-sized target, a rectangle blended over it, and a turned, tinted
// sprite composed with bilinear sampling. Built only where pixman is installed.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <SDL.h>

#include <cmath>
#include <vector>

#include "backend/sdl/PixelKernels.h"
#include "backend/sdl/SpriteComposer.h"

namespace {

using namespace cp::sdl;

// A disc with a soft edge: opaque middle, translucent rim, clear corners (premultiplied).
SDL_Surface* Disc(int size) {
    SDL_Surface* s = NewArgbSurface(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Distance from the centre in units of the radius, taken at pixel middles (+0.5) so
            // that the disc is symmetric for an even size.
            const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f) / (size / 2.0f);
            // Alpha is full up to 0.8 of the radius and falls to zero at the edge: d = 0.9 gives
            // 0.1 / 0.2 * 255, about 127.
            const Uint32 a = d >= 1 ? 0 : d < 0.8f ? 255 : static_cast<Uint32>((1 - d) / 0.2f * 255);
            // Each channel is scaled by alpha, as premultiplied pixels need: a = 127 stores 99, 59
            // and 19 for 200, 120 and 40. Indexing by y * size holds only while rows have no
            // padding.
            static_cast<Uint32*>(s->pixels)[y * size + x] = a << 24 | (a * 200 / 255) << 16 | (a * 120 / 255) << 8 | (a * 40 / 255);
        }
    return s;
}

// Owns both surfaces, so it must not be copied: two destructors would free the same pixels. The
// member initialisers have made the surfaces before the constructor body fills one and reads the
// other.
struct Scene {
    SDL_Surface* target = NewArgbSurface(1280, 723);
    SDL_Surface* picture = Disc(160);
    std::vector<int> runs;
    SDL_Rect clip{0, 0, 1280, 723};
    Scene() {
        SDL_FillRect(target, nullptr, 0xff336699u);
        PictureRuns(picture, runs);
    }
    ~Scene() {
        SDL_FreeSurface(target);
        SDL_FreeSurface(picture);
    }
};

// The image borrows the surface's pixels without copying them, so the surface must outlive it;
// callers unref the image first.
pixman_image_t* Wrap(SDL_Surface* s) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, s->w, s->h, static_cast<uint32_t*>(s->pixels), s->pitch);
}

constexpr int kBlits = 200;

void BlitOurs(benchmark::State& state) {
    Scene sc;
    const Uint8 fade = static_cast<Uint8>(state.range(0));
    // Positions start at -40 in both directions, so some copies cross an edge: i = 0 is cut at the
    // left and top, and i = 12 lands at x = 1124, where 160 pixels reach 4 past the right edge.
    for (auto _ : state)
        for (int i = 0; i < kBlits; ++i) BlitOver(sc.picture, sc.runs, sc.target, (i * 97) % 1200 - 40, (i * 61) % 700 - 40, sc.clip, fade);
    state.SetItemsProcessed(state.iterations() * kBlits);
}

void BlitPixman(benchmark::State& state) {
    Scene sc;
    pixman_image_t* dst = Wrap(sc.target);
    pixman_image_t* src = Wrap(sc.picture);
    // Multiplying by 257 widens 8 bits to pixman's 16 exactly: 255 becomes 65535, 128 becomes
    // 32896.
    const pixman_color_t c{0, 0, 0, static_cast<uint16_t>(state.range(0) * 257)};
    // A fade of 255 passes no mask, so the full-strength case doesn't pay for multiplying by one.
    pixman_image_t* mask = state.range(0) == 255 ? nullptr : pixman_image_create_solid_fill(&c);
    for (auto _ : state)
        for (int i = 0; i < kBlits; ++i)
            pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, (i * 97) % 1200 - 40, (i * 61) % 700 - 40, sc.picture->w,
                                     sc.picture->h);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kBlits);
}

void FillOurs(benchmark::State& state) {
    Scene sc;
    for (auto _ : state) FillOver(sc.target, SDL_Rect{0, 0, 1280, 723}, sc.clip, SDL_Color{0, 0, 0, 128});
}

void FillPixman(benchmark::State& state) {
    Scene sc;
    pixman_image_t* dst = Wrap(sc.target);
    // Pixman expects premultiplied colours; black needs no scaling by its alpha.
    const pixman_color_t c{0, 0, 0, 128 * 257};
    pixman_image_t* colour = pixman_image_create_solid_fill(&c);
    for (auto _ : state) pixman_image_composite32(PIXMAN_OP_OVER, colour, nullptr, dst, 0, 0, 0, 0, 0, 0, 1280, 723);
    pixman_image_unref(colour);
    pixman_image_unref(dst);
}

// A 256-texel sprite drawn `range(0)` pixels wide, turned by 30 degrees and tinted (from about
// 360 pixels wide, ours is made by several threads: wall time counts).
constexpr float kTurn = 0.5235988f;

void ComposeOurs(benchmark::State& state) {
    const float kScale = state.range(0) / 256.0f;
    SDL_Surface* source = Disc(256);
    SpriteComposer composer;
    const std::vector<Patch> patches{{-128, -128, 128, 128, 0, 0, 1, 1}};
    // The determinant is -kScale², so the map mirrors one axis as well as turning and scaling.
    const PixelMap map{kScale * std::cos(kTurn), kScale * std::sin(kTurn), kScale * std::sin(kTurn), -kScale * std::cos(kTurn)};
    for (auto _ : state) {
        ComposedPicture p = composer.Compose(source, patches, map, SDL_Color{255, 230, 230, 230}, true);
        // The caller owns the composed surface. Freeing it is timed, as it is in the pixman case.
        SDL_FreeSurface(p.surface);
    }
    SDL_FreeSurface(source);
}

void ComposePixman(benchmark::State& state) {
    const float kScale = state.range(0) / 256.0f;
    SDL_Surface* source = Disc(256);
    pixman_image_t* src = Wrap(source);
    // Target pixels to texels: the inverse of turn and scale, about the picture's centre.
    const int side = static_cast<int>(std::ceil(state.range(0) * (std::cos(kTurn) + std::sin(kTurn))));
    pixman_f_transform_t f;
    // Each call appends a step applied after the earlier ones: the target's centre goes to the
    // origin, is turned back, scaled by 1 / kScale (about 1.71 for width 150), then moved to texel
    // (128, 128).
    pixman_f_transform_init_translate(&f, -side / 2.0, -side / 2.0);
    pixman_f_transform_rotate(&f, nullptr, std::cos(-kTurn), std::sin(-kTurn));
    pixman_f_transform_scale(&f, nullptr, 1 / kScale, 1 / kScale);
    pixman_f_transform_translate(&f, nullptr, 128, 128);
    pixman_transform_t t;
    pixman_transform_from_pixman_f_transform(&t, &f);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const pixman_color_t tint{65535, 230 * 257, 230 * 257, 230 * 257};
    pixman_image_t* mask = pixman_image_create_solid_fill(&tint);
    // With component alpha each mask channel multiplies its own source channel; otherwise the
    // mask's alpha alone would scale all four.
    pixman_image_set_component_alpha(mask, 1);
    for (auto _ : state) {
        // The side holds the whole turned square: width 150 needs 150 * 1.366, rounded up to 205.
        SDL_Surface* out = NewArgbSurface(side, side);
        pixman_image_t* dst = Wrap(out);
        // SRC replaces the target's pixels, so the new surface's contents don't matter.
        pixman_image_composite32(PIXMAN_OP_SRC, src, mask, dst, 0, 0, 0, 0, 0, 0, side, side);
        pixman_image_unref(dst);
        SDL_FreeSurface(out);
    }
    pixman_image_unref(mask);
    pixman_image_unref(src);
    SDL_FreeSurface(source);
}

// Both sides of each pair need the same arguments, or their times can't be compared.
BENCHMARK(BlitOurs)->Name("Kernel/Blit200/ours")->ArgName("fade")->Arg(255)->Arg(128);
BENCHMARK(BlitPixman)->Name("Kernel/Blit200/pixman")->ArgName("fade")->Arg(255)->Arg(128);
BENCHMARK(FillOurs)->Name("Kernel/FillHalfBlack/ours");
BENCHMARK(FillPixman)->Name("Kernel/FillHalfBlack/pixman");
BENCHMARK(ComposeOurs)->Name("Kernel/ComposeTurnedTinted/ours")->ArgName("width")->Arg(150)->Arg(300)->UseRealTime();
BENCHMARK(ComposePixman)->Name("Kernel/ComposeTurnedTinted/pixman")->ArgName("width")->Arg(150)->Arg(300)->UseRealTime();

} // namespace
