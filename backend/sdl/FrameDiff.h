#pragma once
// Changed parts only. A frame drawn straight onto a surface that keeps its pixels is first gone
// through as a list of blits and fills (commands), without drawing. Set beside the list of the
// frame before (walked side by side, with a short look-ahead for items that came or went), the
// commands without an equal in the same order give the boxes that changed; close boxes are
// merged, and only they are filled with the background and drawn again (Replay), cut to them.
// Where all the commands over a pixel are equal and in the same order, the pixel is what it was.
#include <SDL_pixels.h>
#include <SDL_rect.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backend/sdl/PictureCache.h"

struct SDL_Surface;

namespace cp::sdl {

// What a frame is drawn on: a frame on other ground than the one before is drawn whole.
struct FrameGround {
    SDL_Surface* target = nullptr;
    int w = 0, h = 0;
    SDL_Rect view{};
    SDL_Color background{};
    bool Same(const FrameGround& o) const;
};

class FrameDiff {
public:
    struct Command {
        enum class Kind : uint8_t { Picture, Fill } kind = Kind::Picture;
        Uint8 fade = 255;
        SDL_Rect box{};             // the pixels it may touch, inside the view
        int x = 0, y = 0;           // Picture: where its top-left pixel goes
        PictureKey key{};           // Picture: what it shows
        Picture* picture = nullptr; // Picture: valid in the frame that made the command only
        int frame = -1;             // Picture: else one of the frame's scratch pictures
        SDL_Rect fill{};            // Fill: the rectangle, and its colour
        SDL_Color colour{};
        bool Same(const Command& o) const;
    };

    FrameDiff();

    // A new frame's commands; the last frame's are kept to set them beside.
    void Begin();
    // Room made beforehand (as a scene starts) for frames of up to `items` drawn items and
    // pictures drawn from the compositor's scratch covering `scratchPixels` pixels.
    void Reserve(std::size_t items, std::size_t scratchPixels);
    void Record(const Command& c) { commands_.push_back(c); }
    // A picture from the compositor's scratch (`runs` its run list), copied until the frame is
    // replayed; nothing when it lies outside `clip`.
    void RecordScratch(const SDL_Surface& scratch, const std::vector<int>& runs, const PictureKey& key, int x, int y, Uint8 fade,
                       const SDL_Rect& clip);
    // Draws the scratch picture of `key` recorded this frame (for a frame then drawn item by
    // item); false when none was.
    bool BlitRecorded(const PictureKey& key, SDL_Surface* target, const SDL_Rect& clip, Uint8 fade) const;

    // Sets changed() from this frame's commands and the last's; false when the frame is to be
    // drawn whole: nothing kept of the last, other ground, or so much changed (past about half
    // the view) that one pass over everything costs less than many over parts.
    bool FindChanges(const FrameGround& ground);
    const std::vector<SDL_Rect>& changed() const { return changed_; }
    void ClearChanges() { changed_.clear(); }
    // Draws this frame's commands that reach into `clip`, cut to it.
    void Replay(SDL_Surface* target, const SDL_Rect& clip) const;
    // This frame's commands become the ones the next is set beside; `kept`: false when the
    // target does not hold exactly what they draw.
    void End(const FrameGround& ground, bool kept);
    // The target no longer holds what was drawn there: the next frame is drawn whole.
    void Forget() { haveLast_ = false; }

private:
    // The boxes of the commands of either frame without an equal in the other, in order.
    void ChangedBoxes();
    // Boxes that touch or lie close become one; many scattered ones their union.
    void MergeBoxes();

    struct ScratchPicture {
        PictureKey key;
        std::size_t pixels, runs; // where in pixels_ and runs_
        int w, h, x, y;           // its size and where its top-left pixel goes
    };
    std::vector<Command> commands_, lastCommands_;
    std::vector<SDL_Rect> changed_;
    // Kept from frame to frame: as large as the most a frame has needed.
    std::vector<Uint32> pixels_;
    std::vector<int> runs_;
    std::vector<ScratchPicture> scratch_;
    bool haveLast_ = false;
    FrameGround last_;
};

} // namespace cp::sdl
