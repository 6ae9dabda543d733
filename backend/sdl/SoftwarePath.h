#pragma once
// The software renderer's way of drawing, which is slow at scaling, turning and tinting: each
// item is drawn once on the CPU into a picture of exactly the pixels it covers (SpriteComposer),
// kept in a PictureCache by everything that changes its look, and copied 1:1 every frame. On the
// ARGB8888 surface the software renderer draws into ("direct"), the pictures are kept
// premultiplied with their runs of transparent, translucent and opaque pixels and blitted
// straight onto it (BlitOver, PixelKernels.h), and a frame draws only its changed parts
// (FrameDiff); elsewhere they are copied as textures through the renderer.
#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstdint>
#include <vector>

#include "backend/sdl/FrameDiff.h"
#include "backend/sdl/PictureCache.h"
#include "backend/sdl/SpriteComposer.h"
#include "backend/sdl/SpriteGeometry.h"
#include "platform/DrawList.h"
#include "platform/FunctionRef.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace cp::sdl {

struct RenderStats;

// Local units of the item to target pixels, relative to its origin pixel `o`.
PixelMap MapOf(const DrawItem& item, const ViewMapping& view, Vec2& o);
// `v` in steps of 1/steps, as a picture key keeps it.
int32_t Quantise(float v, float steps);
// The size in pixels of what is drawn on: `direct`, a surface drawn straight onto, or else the
// renderer's output.
void TargetSize(SDL_Renderer* renderer, const SDL_Surface* direct, int& w, int& h);

class SoftwarePath {
public:
    SoftwarePath(SDL_Renderer* renderer, RenderStats& stats) : renderer_(renderer), stats_(stats) {}

    // Where this frame's pictures go: blitted onto `target` (direct) or copied as textures.
    void SetTarget(SDL_Surface* target, bool direct) {
        target_ = target;
        direct_ = direct;
    }
    // What a pass over the items does: draws them, records the blits and fills they make (for
    // FrameDiff), or gathers the large new pictures they lack (ComposeAside), drawing nothing.
    enum class Pass { Draw, Record, Gather };
    Pass pass() const { return pass_; }
    // An item is drawn as triangles: in a recorded frame, the frame is then drawn item by item.
    void NoteTriangles() { triangles_ = true; }

    // Draws `patches` of `item` composed from `source` (premultiplied; asked for only when a
    // picture is to be made, so a raster whose pictures are all kept need not be held), `key`
    // with its source, size and offset filled in by the caller; false when too big to compose.
    // Rewrites `patches` of a small turned item to pixel units.
    using Source = FunctionRef<const SDL_Surface*()>;
    bool Draw(PictureKey key, Source source, std::vector<Patch>& patches, const DrawItem& item, const ViewMapping& view);
    // An upright plain rectangle `item`, blended straight onto a direct target; false when it is
    // to be drawn as triangles. `view`: this frame's view in target pixels.
    bool DrawRect(const DrawItem& item, const ViewMapping& mapping, const SDL_FRect& view);
    // Goes through the frame (`drawItems`) without drawing, gathering the large pictures it
    // lacks, and makes them all at once on the worker pool (a scene's first frame has dozens).
    void ComposeAside(FunctionRef<void()> drawItems);
    // Draws a frame onto the direct target (`w` x `h`): recorded first, then only its changed
    // parts, or else whole (bars, background, items).
    void DrawOnTarget(const SDL_Rect& view, SDL_Color background, int w, int h, FunctionRef<void()> drawItems);
    // A frame drawn through the renderer instead: the target keeps nothing of it.
    void DrawnElsewhere();

    // After a frame: whether every pixel was drawn anew, and when not, the rectangles that changed.
    bool drewEverything() const { return drewEverything_; }
    const std::vector<SDL_Rect>& changedRects() const { return diff_.changed(); }
    void InvalidateTarget() { diff_.Forget(); }
    PictureCache& pictures() { return pictures_; }
    const PictureCache& pictures() const { return pictures_; }
    // Room made as a scene starts, for its steady frames in a view of w x h pixels: compositions
    // up to twice its larger side a side and a sixteenth of the view, frames of up to `items`
    // drawn items whose moving ones (drawn from the compositor's scratch) cover a sixteenth of
    // the view, their run lists included.
    void ReserveForScene(int w, int h, std::size_t items) {
        const int side = 2 * std::max(w, h);
        const std::size_t sixteenth = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)) / 16;
        composer_.Reserve(side, sixteenth);
        scratchRuns_.reserve(static_cast<std::size_t>(side) * 10); // as PictureRuns reserves for a picture that tall
        diff_.Reserve(items, sixteenth);
    }

    // With `pool` (any thread) the surface and run list come from gone pictures; with
    // PictureOut::KeptOrScratch and no kept surface that fits, the picture is the composer's
    // scratch (`scratch`), to be drawn at once and never kept.
    static Picture MakePicture(SpriteComposer& composer, const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map,
                               SDL_Color tint, bool direct, SurfacePool* pool, PictureOut out = PictureOut::NewSurface,
                               std::size_t roomAtLeast = 0);

private:
    // Where and how an item's picture goes this frame.
    struct Placing {
        PixelMap map;
        Vec2 o;             // the item's origin, in target pixels
        int ox = 0, oy = 0; // the same, rounded
        SDL_Color tint{};
        Uint8 fade = 255;   // see BlitOver
    };
    struct Box {
        int x0, y0, x1, y1;
    };
    enum class Outcome { Unfit, Done, Place };
    // Fills in the rest of `key` and `at` from the item and the view.
    void Settle(PictureKey& key, std::vector<Patch>& patches, const DrawItem& item, const ViewMapping& view, Placing& at);
    // A picture the cache lacks: made (Place, `picture` set), drawn at once or not needed (Done),
    // or too big to compose (Unfit).
    Outcome MakeNew(const PictureKey& key, Source source, const std::vector<Patch>& patches, const Placing& at, Picture*& picture);
    // Composes the picture into `p`; Done when it was the compositor's scratch, drawn at once.
    Outcome Compose(const PictureKey& key, const SDL_Surface* source, const std::vector<Patch>& patches, const Placing& at, Picture& p);
    void Place(Picture& picture, const PictureKey& key, const Placing& at);
    // The frame drawn whole onto the direct target.
    void DrawWhole(const SDL_Rect& view, Uint32 background, int w, int h, FunctionRef<void()> drawItems);
    // A small turned item (a particle, typically: a new turn every frame) is drawn with its turn
    // rounded to kSnapDegrees and its height to whole pixels, so that its pictures are shared
    // between items and frames; rewrites `map` and `patches` to pixel units; false when the item
    // is not such an item.
    static bool SnapSmallTurned(std::vector<Patch>& patches, PixelMap& map);
    // Whether `source` (premultiplied) already is the picture of the item `patches` and `map`
    // describe, covering `box`: made at that size, upright, unmirrored, untinted.
    static bool RasterIsThePicture(const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map, SDL_Color tint,
                                   const Box& box);
    void Blit(Picture& picture, int x, int y, Uint8 fade = 255); // fade: see BlitOver

    struct Aside {
        PictureKey key;
        const SDL_Surface* source;
        std::vector<Patch> patches;
        PixelMap map;
        SDL_Color tint;
    };

    SDL_Renderer* renderer_;
    RenderStats& stats_;
    SDL_Surface* target_ = nullptr;
    bool direct_ = false;
    Pass pass_ = Pass::Draw;
    bool triangles_ = false; // an item recorded needs triangles
    bool drewEverything_ = true;
    SDL_Rect clip_{};
    SpriteComposer composer_;
    PictureCache pictures_;
    std::vector<int> scratchRuns_; // runs of pictures drawn from the compositor's scratch
    FrameDiff diff_;
    std::vector<Aside> aside_;
};

} // namespace cp::sdl
