#pragma once
// Draws what one frame shows (the runtime's draw list) with an SDL renderer: black bars around
// the letterboxed view, the view's background, world items, then UI items.
//
// Two ways of drawing an item:
// - triangles (SDL_RenderGeometry), tinted by vertex colour: what a GPU renderer does best;
// - composed pictures (software renderer): the item is drawn once on the CPU, turned, scaled and
//   tinted, into a picture of exactly the pixels it covers (SpriteComposer), kept while it is
//   drawn the same way and copied 1:1 every frame. Given the ARGB8888 surface the software
//   renderer draws into, the pictures are kept premultiplied with their runs of transparent,
//   translucent and opaque pixels and drawn straight onto it (BlitOver, PixelKernels.h). PictureCache keeps them;
//   a new one that no kept surface fits is drawn from the compositor's scratch instead, and kept
//   only once its item shows it again (see DrawComposed).
// Before drawing, the rasters that the frame's sprites lack are made all at once, in parallel
// (TextureCache::Prefetch), exactly those that drawing them one by one would have made; the
// new texts are rendered meanwhile (TextCache::Prepare), both on the WorkerPool.
#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/sdl/PictureCache.h"
#include "backend/sdl/SpriteComposer.h"
#include "backend/sdl/SpriteGeometry.h"
#include "backend/sdl/TextCache.h"
#include "backend/sdl/TextureCache.h"
#include "platform/DrawList.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace cp {
class Runtime;
}

namespace cp::sdl {

class RasterDiskCache;
class SceneAhead;

struct RenderStats {
    int sprites = 0, texts = 0, rects = 0, skipped = 0, triangles = 0;
    int pictures = 0, picturesMade = 0; // composed items drawn, and made anew, this frame
};

enum class DrawPath : int {
    Automatic,      // composed pictures on the software renderer (blitted onto its surface when
                    // known, copied as textures otherwise), triangles on any other
    PictureTextures, // composed pictures copied as textures by the software renderer
    Triangles,      // triangles whatever the renderer
};

class Renderer {
public:
    // `softwareTarget`: the surface the (software) renderer draws into, when the caller has it.
    // `disk`: where rasterised sprites are kept between runs (none when null). `ahead`: the
    // preparer that began the first scene's pictures before this renderer existed (a new one
    // when null).
    explicit Renderer(SDL_Renderer* renderer, SDL_Surface* softwareTarget = nullptr, std::shared_ptr<RasterDiskCache> disk = nullptr,
                      std::shared_ptr<SceneAhead> ahead = nullptr);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws into the renderer's current target; does not present. On a surface drawn straight
    // onto (a window's), what the frame before left there is kept and only the parts that
    // changed are drawn again.
    void Draw(const DrawList& list);
    void Draw(Runtime& rt);
    void SetDrawPath(DrawPath path) { path_ = path; }
    // What drawing `list` on a target `outputHeight` pixels high takes: sprite rasters (each
    // sprite with the pixels per unit it needs) and texts.
    static void Needs(const DrawList& list, int outputHeight, std::vector<RasterNeed>& sprites, std::vector<TextRequest>& texts);
    // Makes the missing `sprites` rasters (TextureCache::Prefetch) while a worker renders the
    // texts (TextCache::Prepare).
    static void MakeTogether(TextureCache& rasters, const std::vector<RasterNeed>& sprites, TextCache& texts,
                             const std::vector<TextRequest>& textNeeds);
    // Takes over the rasters and texts made for the first frame (see TextureCache::Adopt).
    void Adopt(TextureCache& rasters, TextCache& texts);
    // Takes over a scene's rasters and texts made aside, all kept until they go unused.
    void AdoptScene(TextureCache& rasters, TextCache& texts);
    // What makes the next scene's pictures while this one is drawn (Runtime::SetScenePreparer).
    std::shared_ptr<SceneAhead> sceneAhead() const { return ahead_; }
    // The height of the target last drawn (0 before the first frame), and whether its items were
    // composed into pictures.
    int outputHeight() const { return outputHeight_; }
    bool composesPictures() const { return composing_; }
    // The surface a software renderer draws into (a window's surface changes with its size).
    void SetSoftwareTarget(SDL_Surface* target) { target_ = target; }
    bool software() const { return software_; }
    // After a Draw: whether every pixel was drawn anew; when not, the rectangles that changed
    // (none when the frame shows just what the one before showed), for a present of those only.
    bool drewEverything() const { return drewEverything_; }
    const std::vector<SDL_Rect>& changedRects() const { return changed_; }
    // The target no longer holds what this renderer last drew there (a window uncovered or made
    // anew): the next frame draws every pixel.
    void InvalidateTarget() { haveLast_ = false; }
    const RenderStats& stats() const { return stats_; }
    TextureCache& textures() { return textures_; }
    TextCache& texts() { return texts_; }
    SDL_Renderer* sdl() const { return renderer_; }
    std::size_t pictureCount() const { return pictures_.size(); }

private:
    // Pixels per SVG unit the item's raster needs; 0 when it is not drawn.
    static float NeededScale(const DrawItem& item, const ViewMapping& view);
    // Makes the rasters of every sprite of `list` that has none yet, all at once.
    void PrefetchRasters(const DrawList& list, int outputHeight);
    // How a text item is to be rendered here; false when it shows nothing.
    static bool TextRequestFor(const DrawItem& item, const ViewMapping& view, TextRequest& request);
    // Makes the rasters and texts of every item of `everything` (BuildSceneDrawList).
    void PrepareScene(const DrawList& everything);
    void SetModes(); // composing_, direct_ and the caches' forms, from the path and the target
    // The world's items, then the UI's, each in its view.
    void DrawItems(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView);
    void DrawItemOf(const DrawItem& item, const ViewMapping& view);
    void DrawSprite(const DrawItem& item, const ViewMapping& view);
    void DrawRect(const DrawItem& item, const ViewMapping& view);
    void DrawText(const DrawItem& item, const ViewMapping& view);
    // Draws `patches_` of `item` composed from `source` (premultiplied) (the key's source, size and offset filled
    // in by the caller); false when too big to compose.
    bool DrawComposed(PictureKey key, const SDL_Surface* source, const DrawItem& item, const ViewMapping& view);
    // A small turned item (a particle, typically: a new turn every frame) is drawn with its turn
    // rounded to kSnapDegrees and its height to whole pixels, so that its pictures are shared
    // between items and frames; rewrites `map` and `patches_` to pixel units; false when the item
    // is not such an item.
    bool SnapSmallTurned(PixelMap& map);
    // Whether `source` (premultiplied) already is the picture of the item `patches_` and `map`
    // describe, covering the box (bx0, by0)-(bx1, by1): made at that size, upright, unmirrored,
    // untinted.
    bool RasterIsThePicture(const SDL_Surface* source, const PixelMap& map, SDL_Color tint, int bx0, int by0, int bx1, int by1) const;
    void DrawTriangles(const DrawItem& item, const ViewMapping& view, SDL_Texture* texture);
    void Blit(Picture& picture, int x, int y, Uint8 fade = 255); // fade: see BlitOver
    // With `pool` (any thread) the surface and run list come from gone pictures; with
    // PictureOut::KeptOrScratch and no kept surface that fits, the picture is the composer's
    // scratch (`scratch`), to be drawn at once and never kept.
    static Picture MakePicture(SpriteComposer& composer, const SDL_Surface* source, const std::vector<Patch>& patches, const PixelMap& map,
                               SDL_Color tint, bool direct, SurfacePool* pool, PictureOut out = PictureOut::NewSurface,
                               std::size_t roomAtLeast = 0);
    // Goes through the frame without drawing, gathering the large pictures it lacks, and makes
    // them all at once on the worker pool (a scene's first frame has dozens).
    void ComposeAside(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView);
    struct Aside {
        PictureKey key;
        const SDL_Surface* source;
        std::vector<Patch> patches;
        PixelMap map;
        SDL_Color tint;
    };
    // A frame drawn straight onto its surface is first gone through without drawing, as a list
    // of blits and fills; set beside the list of the frame before, the blits and fills that
    // differ tell which pixels changed, and only those are drawn again.
    struct Command {
        enum class Kind : uint8_t { Picture, Fill } kind = Kind::Picture;
        Uint8 fade = 255;
        SDL_Rect box{};            // the pixels it may touch, inside the view
        int x = 0, y = 0;          // Picture: where its top-left pixel goes
        PictureKey key{};          // Picture: what it shows
        Picture* picture = nullptr; // Picture: valid in the frame that made the command only
        int frame = -1;             // Picture: else one of framePictures_ (drawn from the scratch)
        SDL_Rect fill{};           // Fill: the rectangle, and its colour
        SDL_Color colour{};
        bool Same(const Command& o) const;
    };
    void Record(const Command& c);
    // A picture from the compositor's scratch, kept until the frame is replayed.
    void RecordScratch(const SDL_Surface& scratch, const PictureKey& key, int x, int y, Uint8 fade);
    struct FramePicture {
        PictureKey key;
        std::size_t pixels, runs; // where in framePixels_ and frameRuns_
        int w, h, x, y;           // its size and where its top-left pixel goes
    };
    // The frame picture of `key` recorded this frame (for a frame then drawn item by item).
    const FramePicture* RecordedScratch(const PictureKey& key) const;
    // Kept from frame to frame: as large as the most a frame has needed.
    std::vector<Uint32> framePixels_;
    std::vector<int> frameRuns_;
    std::vector<FramePicture> framePictures_;
    // Draws the frame's commands that reach into `clip`, cut to it.
    void Replay(const SDL_Rect& clip);
    // Sets changed_ from the commands of this frame and the one before; false when so much
    // changed that drawing everything is cheaper.
    bool FindChanges(const SDL_Rect& view);
    bool recording_ = false, immediate_ = false; // immediate_: an item recorded needs triangles
    std::vector<Command> commands_, lastCommands_;
    std::vector<SDL_Rect> changed_;
    bool haveLast_ = false, drewEverything_ = true;
    SDL_Surface* lastTarget_ = nullptr;
    int lastW_ = 0, lastH_ = 0;
    SDL_Rect lastView_{};
    SDL_Color lastBackground_{};

    bool gathering_ = false;       // ComposeAside's pass: nothing drawn
    bool composeAsideNext_ = false; // a new scene was prepared: its first frame composes aside
    std::vector<Aside> aside_;

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    bool software_ = false;
    DrawPath path_ = DrawPath::Automatic;
    bool composing_ = false, direct_ = false;
    SDL_Rect clip_{};
    SDL_FRect view_{}; // this frame's view in target pixels: nothing drawn reaches beyond it
    TextureCache textures_;
    TextCache texts_;
    SpriteComposer composer_;
    std::vector<Patch> patches_;
    std::vector<RasterNeed> needs_;
    std::vector<TextRequest> textNeeds_;
    TextRequest textRequest_; // DrawText's, kept for their buffers
    DrawItem placedText_;
    Triangles batch_;
    PictureCache pictures_;
    std::vector<int> scratchRuns_; // runs of pictures drawn from the compositor's scratch
    RenderStats stats_;
    static constexpr uint64_t kNoScene = ~uint64_t{0};
    uint64_t preparedScene_ = kNoScene; // Runtime::scenesLoaded() when the scene was prepared
    DrawListBuilder lists_; // kept from frame to frame
    uint64_t framesDrawn_ = 0;
    int outputHeight_ = 0;
    std::shared_ptr<SceneAhead> ahead_;
};

} // namespace cp::sdl
