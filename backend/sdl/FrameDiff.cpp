/*
 * Works out which rectangles of a kept surface differ from the frame before, and redraws only what
 * reaches into them. A frame runs from Begin through Record or RecordScratch to FindChanges, then
 * one Replay for each changed box, and last End, which swaps the command lists and so has to
 * follow the comparing and the drawing. Scratch pictures share two growing pools, one of pixels
 * and one of runs, and commands find them by index.
 */
#include "backend/sdl/FrameDiff.h"

#include <SDL.h>

#include <algorithm>

#include "backend/sdl/PixelKernels.h"

namespace cp::sdl {

bool FrameGround::Same(const FrameGround& o) const {
    return target == o.target && w == o.w && h == o.h && SDL_RectEquals(&view, &o.view) && background.r == o.background.r &&
           background.g == o.background.g && background.b == o.background.b;
}

// The picture pointer and scratch index are left out because they have meaning only within their
// own frame; the key stands for the content across frames.
bool FrameDiff::Command::Same(const Command& o) const {
    if (kind != o.kind || fade != o.fade || !SDL_RectEquals(&box, &o.box)) return false;
    if (kind == Kind::Fill)
        return SDL_RectEquals(&fill, &o.fill) && colour.r == o.colour.r && colour.g == o.colour.g && colour.b == o.colour.b &&
               colour.a == o.colour.a;
    return x == o.x && y == o.y && key == o.key;
}

FrameDiff::FrameDiff() {
    // Room for a busy frame's lists, so that steady frames do not grow them.
    commands_.reserve(512);
    lastCommands_.reserve(512);
    changed_.reserve(64);
    scratch_.reserve(64);
    runs_.reserve(1 << 13);
}

void FrameDiff::Begin() {
    commands_.clear();
    pixels_.clear();
    runs_.clear();
    scratch_.clear();
}

void FrameDiff::RecordScratch(const SDL_Surface& scratch, const std::vector<int>& runs, const PictureKey& key, int x, int y, Uint8 fade,
                              const SDL_Rect& clip) {
    Command c;
    c.fade = fade;
    c.x = x;
    c.y = y;
    c.key = key;
    const SDL_Rect at{x, y, scratch.w, scratch.h};
    if (!SDL_IntersectRect(&at, &clip, &c.box)) return;
    c.frame = static_cast<int>(scratch_.size());
    // Both offsets are taken before the appends below, so they mark where this picture's data
    // starts. Offsets stay right when the pools reallocate, where pointers would not.
    scratch_.push_back({key, pixels_.size(), runs_.size(), scratch.w, scratch.h, x, y});
    // Copied row by row because a surface's pitch can exceed its width; the copy is packed, hence
    // the pitch of w * 4 when it is drawn.
    for (int row = 0; row < scratch.h; ++row) {
        const Uint32* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(scratch.pixels) + row * scratch.pitch);
        pixels_.insert(pixels_.end(), from, from + scratch.w);
    }
    runs_.insert(runs_.end(), runs.begin(), runs.end());
    Record(c);
}

bool FrameDiff::BlitRecorded(const PictureKey& key, SDL_Surface* target, const SDL_Rect& clip, Uint8 fade) const {
    for (const ScratchPicture& f : scratch_)
        if (f.key == key) {
            BlitOver(PixelView{pixels_.data() + f.pixels, f.w, f.h, f.w * 4}, runs_.data() + f.runs, target, f.x, f.y, clip, fade);
            return true;
        }
    return false;
}

void FrameDiff::Replay(SDL_Surface* target, const SDL_Rect& clip) const {
    for (const Command& c : commands_) {
        if (!SDL_HasIntersection(&c.box, &clip)) continue;
        if (c.kind == Command::Kind::Fill) {
            FillOver(target, c.fill, clip, c.colour);
        } else if (c.frame >= 0) {
            const ScratchPicture& f = scratch_[static_cast<std::size_t>(c.frame)];
            BlitOver(PixelView{pixels_.data() + f.pixels, f.w, f.h, f.w * 4}, runs_.data() + f.runs, target, c.x, c.y, clip, c.fade);
        } else {
            BlitOver(c.picture->surface, c.picture->runs, target, c.x, c.y, clip, c.fade);
        }
    }
}

void FrameDiff::End(const FrameGround& ground, bool kept) {
    haveLast_ = kept;
    lastCommands_.swap(commands_);
    last_ = ground;
}

void FrameDiff::Reserve(std::size_t items, std::size_t scratchPixels) {
    pixels_.reserve(scratchPixels);
    commands_.reserve(items);
    lastCommands_.reserve(items);
    // Twice the items, since with nothing equal both the old and the new command of each give a
    // box.
    changed_.reserve(2 * items);
    scratch_.reserve(std::min<std::size_t>(items, 64));
}

bool FrameDiff::FindChanges(const FrameGround& ground) {
    if (!haveLast_ || !ground.Same(last_)) return false;
    ChangedBoxes();
    MergeBoxes();
    auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
    // Boxes left by MergeBoxes do not overlap, so this sum counts no pixel twice. For an 800 by
    // 600 view, 240000 changed pixels still pass and one more means a whole redraw.
    long long changed = 0;
    for (SDL_Rect& r : changed_) {
        if (!SDL_IntersectRect(&r, &ground.view, &r)) r.w = r.h = 0;
        changed += area(r);
    }
    std::erase_if(changed_, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    return changed * 2 <= area(ground.view);
}

void FrameDiff::ChangedBoxes() {
    constexpr std::size_t kLookAhead = 16;
    const std::vector<Command>& was = lastCommands_;
    const std::vector<Command>& now = commands_;
    std::vector<SDL_Rect>& boxes = changed_;
    boxes.clear();
    std::size_t i = 0, j = 0;
    while (i < was.size() || j < now.size()) {
        if (i < was.size() && j < now.size() && was[i].Same(now[j])) {
            ++i;
            ++j;
            continue;
        }
        std::size_t skipWas = 0, skipNow = 0;
        for (std::size_t k = 1; k <= kLookAhead && j < now.size() && i + k < was.size() && !skipWas; ++k)
            if (was[i + k].Same(now[j])) skipWas = k;
        for (std::size_t k = 1; k <= kLookAhead && i < was.size() && j + k < now.size() && !skipNow; ++k)
            if (was[i].Same(now[j + k])) skipNow = k;
        // The shorter skip wins and a tie drops from the old list. With A B before and B A now,
        // both skips are 1: A's old box is noted, B matches B, and A's new box follows, so a mere
        // change of order is still redrawn.
        if (skipWas && (!skipNow || skipWas <= skipNow)) {
            for (std::size_t k = 0; k < skipWas; ++k) boxes.push_back(was[i + k].box);
            i += skipWas;
        } else if (skipNow) {
            for (std::size_t k = 0; k < skipNow; ++k) boxes.push_back(now[j + k].box);
            j += skipNow;
        } else {
            // Also drains the longer list once the other has ended, as neither search runs then.
            if (i < was.size()) boxes.push_back(was[i++].box);
            if (j < now.size()) boxes.push_back(now[j++].box);
        }
    }
}

void FrameDiff::MergeBoxes() {
    constexpr std::size_t kMostRects = 24, kMostBoxesToMerge = 96;
    std::vector<SDL_Rect>& boxes = changed_;
    auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
    // Passes repeat until none merges, as a grown box may now reach one already tested. Above the
    // limit this costly pairing is skipped and the union below takes over.
    for (bool merged = boxes.size() <= kMostBoxesToMerge; merged;) {
        merged = false;
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                SDL_Rect u;
                SDL_UnionRect(&boxes[a], &boxes[b], &u);
                // Two 10 by 10 boxes with a gap of 50 pixels have a union of 700, under 200 * 5 /
                // 4 + 4096 = 4346, so they merge.
                if (SDL_HasIntersection(&boxes[a], &boxes[b]) || area(u) <= (area(boxes[a]) + area(boxes[b])) * 5 / 4 + 64 * 64) {
                    boxes[a] = u;
                    boxes[b] = boxes.back();
                    boxes.pop_back();
                    merged = true;
                    // The last box has moved into slot b and must be tested too.
                    --b;
                }
            }
    }
    if (boxes.size() > kMostRects) {
        SDL_Rect u = boxes[0];
        for (const SDL_Rect& r : boxes) SDL_UnionRect(&u, &r, &u);
        boxes.assign(1, u);
    }
}

} // namespace cp::sdl
