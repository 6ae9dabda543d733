#pragma once
// What the player does this frame, as the back end reports it. Pointer positions are in window
// pixels with the origin at the bottom-left corner, y going up (the same way as world y).
#include "platform/Math.h"

namespace cp {

struct InputState {
    Vec2 pointer;         // pixels
    bool held = false;    // the pointer (mouse button or finger) is down
    bool backHeld = false; // the back key (Escape, Android back) is down
};

// The frame's input snapshot. Game code reads the back key and the cursor here; the pointer
// reaches it only as a PointerEvent (platform/PointerRouter.h), so nothing converts it twice.
class Input {
public:
    // The back key is down, unless what was on top took this press of it (platform/BackKey.h).
    bool BackHeld() const { return now_.backHeld && !backTaken_; }
    // The back key went down this frame.
    bool BackPressed() const { return now_.backHeld && !before_.backHeld; }
    // This press belongs to what was on top: BackHeld is false until the key is let go.
    void TakeBack() { backTaken_ = true; }
    bool cursorVisible() const { return cursorVisible_; }
    void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

    void BeginFrame(const InputState& state) {
        before_ = now_;
        now_ = state;
        if (!now_.backHeld) backTaken_ = false;
    }
    const InputState& state() const { return now_; }
    bool wasHeld() const { return before_.held; } // the pointer was down in the frame before

private:
    InputState now_, before_;
    bool cursorVisible_ = true;
    bool backTaken_ = false;
};

} // namespace cp
