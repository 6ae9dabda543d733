#pragma once
// Draws what one frame shows (the runtime's draw list) with an SDL renderer: black bars around
// the letterboxed view, the view's background, world items, then UI items.
//
// Two ways of drawing an item:
// - triangles (SDL_RenderGeometry), tinted by vertex colour: what a GPU renderer does best;
// - composed pictures (software renderer): SoftwarePath, which on the surface the software
//   renderer draws into draws only the parts of a frame that changed (FrameDiff).
// Before drawing, the rasters that the frame's sprites lack are made all at once, in parallel
// (TextureCache::Prefetch), exactly those that drawing them one by one would have made; the
// new texts are rendered meanwhile (TextCache::Prepare), both on the WorkerPool.
#include <SDL_rect.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/sdl/SoftwarePath.h"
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
    // Takes over the soft rasters made for the first frames of a first start (SceneAhead::
    // BeginFirst): while the small pieces wait, a large piece whose own raster is not made yet is
    // drawn from its soft one, and it is drawn again whole once the scene's pictures have come.
    void AdoptSoft(TextureCache& soft);
    std::size_t softRasters() const { return soft_.textureCount(); }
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
    bool drewEverything() const { return softwarePath_.drewEverything(); }
    const std::vector<SDL_Rect>& changedRects() const { return softwarePath_.changedRects(); }
    // The target no longer holds what this renderer last drew there (a window uncovered or made
    // anew): the next frame draws every pixel.
    void InvalidateTarget() { softwarePath_.InvalidateTarget(); }
    // A start's first frames: pictures drawn smaller than kSmallShare of the target that are not
    // made yet are left out (not made in the frame) until the scene's pictures made aside have
    // come (SceneAhead::BeginRest); then the whole target is drawn again with them. The large
    // pieces (the background, the big props) are there from the first frame.
    void DrawSmallOnesLater() { smallOnesLater_ = true; }
    bool holdingSmallOnes() const { return smallOnesLater_; }
    static constexpr float kSmallShare = 1.0f / 40;
    // The pixels a need covers where it is drawn (a stretched panel: endless).
    static float DrawnArea(const RasterNeed& need);
    const RenderStats& stats() const { return stats_; }
    TextureCache& textures() { return textures_; }
    TextCache& texts() { return texts_; }
    SDL_Renderer* sdl() const { return renderer_; }
    std::size_t pictureCount() const { return softwarePath_.pictures().size(); }
    const PictureCache& pictures() const { return softwarePath_.pictures(); }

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
    void DrawTriangles(const DrawItem& item, const ViewMapping& view, SDL_Texture* texture);
    // Goes through the frame without drawing, gathering the large pictures it lacks, and makes
    // them all at once on the worker pool (a scene's first frame has dozens).
    void ComposeAside(const DrawList& list, const ViewMapping& worldView, const ViewMapping& uiView);
    // A frame drawn through the renderer: black bars, the view's background, the items.
    void ReserveForScene(const DrawList& list, int w, int h);
    void DrawThroughRenderer(const SDL_Rect& view, SDL_Color background, const DrawList& list, const ViewMapping& worldView,
                             const ViewMapping& uiView);

    bool composeAsideNext_ = false; // a new scene was prepared: its first frame composes aside

    SDL_Renderer* renderer_;
    SDL_Surface* target_;
    bool software_ = false;
    DrawPath path_ = DrawPath::Automatic;
    bool composing_ = false, direct_ = false;
    SDL_FRect view_{}; // this frame's view in target pixels: nothing drawn reaches beyond it
    TextureCache textures_;
    TextCache texts_;
    std::vector<Patch> patches_;
    std::vector<RasterNeed> needs_;
    std::vector<TextRequest> textNeeds_;
    TextRequest textRequest_; // DrawText's, kept for their buffers
    DrawItem placedText_;
    Triangles batch_;
    RenderStats stats_;
    SoftwarePath softwarePath_{renderer_, stats_};
    static constexpr uint64_t kNoScene = ~uint64_t{0};
    uint64_t preparedScene_ = kNoScene; // Runtime::scenesLoaded() when the scene was prepared
    DrawListBuilder lists_; // kept from frame to frame
    uint64_t framesDrawn_ = 0;
    int outputHeight_ = 0;
    bool smallOnesLater_ = false;
    bool firstSceneRest_ = false; // the first scene's rest is on its way (SceneAhead::BeginRest)
    float smallPixels_ = 0; // kSmallShare of the target, while smallOnesLater_
    // Leaves out a picture drawn `w` by `h` pixels while small ones wait and it is not made.
    bool HeldBack(const RasterNeed& need);
    // The soft raster that stands in for `need` while small ones wait, if there is one.
    SpriteRaster* SoftFor(const RasterNeed& need);
    TextureCache soft_{nullptr}; // the first frames' soft rasters (AdoptSoft)
    std::shared_ptr<SceneAhead> ahead_;
};

} // namespace cp::sdl
